// The Windows host's screen and keys. On a console, text goes out as UTF-16 in the PC colour
// attributes, which the console takes as they are; redirected, it is plain UTF-8 with CR LF line
// ends. Warnings go to standard error the same way. Keys are console input records, or bytes where
// no console gives them.
#include <windows.h>

#include "host/common.h"
#include "host/disguising.h"
#include "host/host.h"
#include "host/windows/console.h"
#include "host/windows/utf.h"

namespace {

// A stream the program writes to: a console, or what it was redirected to.
struct Stream {
    HANDLE handle;
    bool console;   // attributes, cursor and wrapping are the console's own
};
Stream screen, errors;   // standard output and standard error

HANDLE output;          // the stream written to now: standard error during a warning
bool toConsole;
bool warning;
HANDLE keys;
bool coloured;          // the console's colours are set: NO_COLOR is not set (or empty)
bool keysFromConsole;   // keys come as input records of a console
WORD keptAttribute;
DWORD keptOutputMode, keptKeysMode;
WORD shownAttribute;

// Taken around every write and never given back by the break handler, so that nothing is written
// after the colours and modes are put back.
CRITICAL_SECTION writing;

char16_t units[4096];   // console output not yet written
unsigned int unitsUsed;
char bytes[16384];      // redirected output not yet written
unsigned int bytesUsed;
unsigned int column = 1;   // redirected output: the column followed from what was written

// A UTF-8 sequence of a name or parameter that has begun but not yet ended.
unsigned char sequence[4];
unsigned int sequenceHave, sequenceNeed;

// With the output redirected and the keys from a console, the line a prompt stands on is shown
// on that console too: the line so far, how much of it the console has, and whether a key was
// asked for on it.
HANDLE promptConsole = INVALID_HANDLE_VALUE;
char16_t line[1024];
unsigned int lineUsed, lineShown;
bool lineAsked;

void WriteConsoleUnits(HANDLE console, const char16_t* text, unsigned int count)
{
    DWORD done;
    if (count > 0)
        WriteConsoleW(console, text, count, &done, nullptr);
}

// Writes that fail are dropped: nobody is left to show them to, and the run goes on the same.
void Flush()
{
    EnterCriticalSection(&writing);
    if (toConsole) {
        WriteConsoleUnits(output, units, unitsUsed);
    } else if (bytesUsed > 0) {
        DWORD done;
        WriteFile(output, bytes, bytesUsed, &done, nullptr);
    }
    unitsUsed = bytesUsed = 0;
    LeaveCriticalSection(&writing);
}

// Colours go to the console that standard output shows on, and to nothing redirected.
void ShowAttribute()
{
    if (!coloured || !toConsole || shownAttribute == TextAttribute)
        return;
    Flush();
    shownAttribute = TextAttribute;
    SetConsoleTextAttribute(output, shownAttribute);
}

void UseStream(const Stream& stream)
{
    Flush();
    output = stream.handle;
    toConsole = stream.console;
}

void PutUnit(char16_t u)
{
    if (unitsUsed == sizeof units / sizeof units[0])
        Flush();
    units[unitsUsed++] = u;
}

void PutByte(char b)
{
    if (bytesUsed == sizeof bytes)
        Flush();
    bytes[bytesUsed++] = b;
}

// East Asian wide and fullwidth characters, which take two columns.
bool IsWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
           (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Characters that would act instead of being seen, or could make a name read as another one:
// controls, C1 codes, surrogates that pair with nothing, and those of the table every host shares.
// They are shown as U+FFFD.
bool IsShown(char32_t c)
{
    return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F) && !(c >= 0xD800 && c <= 0xDFFF) &&
           !IsDisguising(c);
}

void Show(char32_t c)
{
    if (c == kNoCharacter || !IsShown(c))
        c = 0xFFFD;
    char16_t u[2];
    unsigned int count = Utf16Units(c, u);
    if (toConsole) {
        for (unsigned int i = 0; i < count; ++i)
            PutUnit(u[i]);
        return;
    }
    unsigned char encoded[4];
    Utf8Writer w = StartUtf8(encoded, sizeof encoded);
    for (unsigned int i = 0; i < count; ++i)
        WriteUnit(&w, u[i]);
    for (unsigned int i = 0; i < w.kept; ++i)
        PutByte(static_cast<char>(encoded[i]));
    column += IsWide(c) ? 2 : 1;
    for (unsigned int i = 0; i < count && promptConsole != INVALID_HANDLE_VALUE; ++i)
        if (lineUsed < sizeof line / sizeof line[0])
            line[lineUsed++] = u[i];
}

// A sequence cut short is shown as one U+FFFD.
void EndSequence()
{
    if (sequenceNeed == 0)
        return;
    sequenceHave = sequenceNeed = 0;
    Show(kNoCharacter);
}

void ShowLineRest()
{
    WriteConsoleUnits(promptConsole, line + lineShown, lineUsed - lineShown);
    lineShown = lineUsed;
}

// A line end ends a warning: the output goes back to standard output.
void LineEnd()
{
    if (toConsole) {
        PutUnit('\r');
        PutUnit('\n');
    } else {
        PutByte('\r');
        PutByte('\n');
        if (lineAsked) {
            ShowLineRest();
            WriteConsoleUnits(promptConsole, u"\r\n", 2);
            lineAsked = false;
        }
        lineUsed = lineShown = 0;
    }
    if (warning) {
        warning = false;
        UseStream(screen);
    }
}

// The program's own controls. Redirected, a line end is its only one.
void Control(unsigned char ch)
{
    EndSequence();
    if (ch == '\n')
        LineEnd();
    else if (toConsole)
        PutUnit(ch);
    else if (ch == '\r')
        column = 1;
    else if (ch == '\b' && column > 1)
        --column;
}

void ShowByte(unsigned char b)
{
    if (sequenceNeed > 0) {
        if ((b & 0xC0) == 0x80) {
            sequence[sequenceHave++] = b;
            if (sequenceHave == sequenceNeed) {
                unsigned int size;
                Show(ReadUtf8(sequence, sequenceHave, &size));
                sequenceHave = sequenceNeed = 0;
            }
            return;
        }
        EndSequence();
    }
    unsigned int size = Utf8Size(b);
    if (size <= 1) {
        Show(size == 1 ? b : kNoCharacter);
        return;
    }
    sequence[0] = b;
    sequenceHave = 1;
    sequenceNeed = size;
}

void RestoreModes()
{
    if (coloured)
        SetConsoleTextAttribute(screen.handle, keptAttribute);
    if (screen.console)
        SetConsoleMode(screen.handle, keptOutputMode);
    if (keysFromConsole)
        SetConsoleMode(keys, keptKeysMode);
}

// Ctrl-C, Ctrl-Break, closing the console, logging off: what is held back goes out (it may
// report files already deleted), the colours and modes go back, and the program ends with the
// status the system gives a program that Ctrl-C ended. The lock stays taken, so the run writes
// nothing more.
BOOL WINAPI OnBreak(DWORD)
{
    Flush();
    EnterCriticalSection(&writing);
    RestoreModes();
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

bool IsSet(const wchar_t* variable)
{
    wchar_t value[2];
    DWORD length = GetEnvironmentVariableW(variable, value, 2);
    return length > 0;
}

void TakeKeys()
{
    keys = GetStdHandle(STD_INPUT_HANDLE);
    if (!GetConsoleMode(keys, &keptKeysMode)) {
        HANDLE console = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &keptKeysMode))
            keys = console;
    }
    keysFromConsole = GetConsoleMode(keys, &keptKeysMode) != 0;
    if (!keysFromConsole)
        return;
    // Single keys, no echo, no mouse or window events; Ctrl-C stays a break.
    SetConsoleMode(keys, ENABLE_PROCESSED_INPUT | (keptKeysMode & ENABLE_EXTENDED_FLAGS));
    if (!screen.console)
        promptConsole = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
}

// The PC scan code of a key without a character. F11 and F12 have codes of their own on the PC
// keyboard's BIOS that differ from the keyboard's.
unsigned char ScanCode(const KEY_EVENT_RECORD& key)
{
    if (key.wVirtualKeyCode == VK_F11 || key.wVirtualKeyCode == VK_F12)
        return static_cast<unsigned char>(133 + key.wVirtualKeyCode - VK_F11);
    return static_cast<unsigned char>(key.wVirtualScanCode);
}

bool IsModifier(WORD key)
{
    return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL || key == VK_NUMLOCK ||
           key == VK_SCROLL || key == VK_LWIN || key == VK_RWIN;
}

// One key of the console, as WaitForKey gives it; false at the end of its input.
bool ReadConsoleKey(unsigned short* answer)
{
    for (;;) {
        INPUT_RECORD record;
        DWORD count;
        if (!ReadConsoleInputW(keys, &record, 1, &count) || count == 0)
            return false;
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        if (record.EventType != KEY_EVENT || !key.bKeyDown || IsModifier(key.wVirtualKeyCode))
            continue;
        wchar_t c = key.uChar.UnicodeChar;
        // A key of a character beyond ASCII answers as no Y or N would.
        if (c != 0) {
            *answer = c < 0x80 ? static_cast<unsigned short>(c) : '?';
            return true;
        }
        if (ScanCode(key) != 0) {
            *answer = static_cast<unsigned short>(kExtendedKey + ScanCode(key));
            return true;
        }
    }
}

}  // namespace

void ScreenStart()
{
    InitializeCriticalSection(&writing);
    DWORD mode;
    screen = {GetStdHandle(STD_OUTPUT_HANDLE), false};
    screen.console = GetConsoleMode(screen.handle, &keptOutputMode) != 0;
    errors = {GetStdHandle(STD_ERROR_HANDLE), false};
    errors.console = GetConsoleMode(errors.handle, &mode) != 0;
    UseStream(screen);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (toConsole && GetConsoleScreenBufferInfo(output, &info)) {
        keptAttribute = info.wAttributes;
        TakeStartAttribute(static_cast<unsigned char>(keptAttribute));
        shownAttribute = keptAttribute;
        coloured = !IsSet(L"NO_COLOR");
    }
    // No sequence of a terminal acts on this output: no byte of a name can move or recolour it.
    if (toConsole)
        SetConsoleMode(output, keptOutputMode & ~static_cast<DWORD>(ENABLE_VIRTUAL_TERMINAL_PROCESSING));
    TakeKeys();
    SetConsoleCtrlHandler(OnBreak, TRUE);
}

void ScreenRestore()
{
    EndSequence();
    Flush();
    RestoreModes();
}

unsigned int CursorColumn()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!toConsole)
        return column;
    Flush();
    return GetConsoleScreenBufferInfo(output, &info) ? static_cast<unsigned int>(info.dwCursorPosition.X) + 1 : 1;
}

void WriteChar(unsigned char ch)
{
    ShowAttribute();
    if (ch == '\r' || ch == '\n' || ch == '\b' || ch == '\a')
        Control(ch);
    else
        ShowByte(ch);
}

void FlushScreen()
{
    Flush();
}

unsigned short WaitForKey()
{
    EndSequence();
    Flush();
    if (promptConsole != INVALID_HANDLE_VALUE) {
        ShowLineRest();
        lineAsked = true;
    }
    if (keysFromConsole) {
        unsigned short key;
        return ReadConsoleKey(&key) ? key : 'N';
    }
    unsigned char ch;
    DWORD count;
    // No more keys will come: answer so that nothing more is deleted.
    return ReadFile(keys, &ch, 1, &count, nullptr) && count == 1 ? ch : 'N';
}

// Up to its line end, after all output before it.
void StartWarning()
{
    if (!warning)
        UseStream(errors);
    warning = true;
}
