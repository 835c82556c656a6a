// Output with colour sequences, visible text, keys and the modes of the terminal that gives them.
#include "host/posix/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

int outFd = 1;
int keyFd = 0;
bool keysFromTerminal = false;   // keyFd is a terminal, in the keys mode until the end
bool styled = false;             // colour and cursor sequences go out
bool plain = true;               // the output is no terminal: line ends are its only control
unsigned int lineWidth = 0;      // the column after which a line wraps; 0: lines never wrap
termios keptModes;
termios keyModes;

// The attribute the terminal is showing; -1 while it shows its own default colours.
volatile sig_atomic_t shownAttribute = -1;
int wantedAttribute = 0x07;

char outBuffer[32768];
size_t outUsed = 0;
timespec lastSend;

unsigned int column = 1;

// A UTF-8 sequence of a name that has begun but not yet ended.
unsigned char sequence[4];
unsigned int sequenceHave = 0;
unsigned int sequenceNeed = 0;

// A byte read after an Escape that began no key sequence: the start of the next key.
int pushedBack = -1;

// With the output in a file or pipe, the line that a prompt stands on is also shown on the
// terminal that answers it: the text of the current line, how much of it that terminal has, and
// whether a key was asked for on this line.
int promptFd = -1;
char line[2048];
size_t lineUsed = 0;
size_t lineShown = 0;
bool lineAsked = false;

// Writes that fail are dropped: nobody is left to show them to, and the run goes on the same.
void WriteAll(int fd, const char* bytes, size_t size)
{
    while (size > 0) {
        ssize_t done = write(fd, bytes, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return;
        bytes += done;
        size -= static_cast<size_t>(done);
    }
}

void Put(const char* bytes, size_t size)
{
    if (outUsed + size > sizeof outBuffer)
        TerminalFlush();
    memcpy(outBuffer + outUsed, bytes, size);
    outUsed += size;
}

void Put(const char* text)
{
    Put(text, strlen(text));
}

void ShowLineRest()
{
    WriteAll(promptFd, line + lineShown, lineUsed - lineShown);
    lineShown = lineUsed;
}

void EndPromptLine()
{
    if (lineAsked) {
        ShowLineRest();
        WriteAll(promptFd, "\r\n", 2);
        lineAsked = false;
    }
    lineUsed = lineShown = 0;
}

// PC colour numbers in ANSI order: the PC counts blue, green, cyan, red; ANSI red, green, blue.
const int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(char* out, size_t* at, int value)
{
    if (value >= 10)
        AppendNumber(out, at, value / 10);
    out[(*at)++] = static_cast<char>('0' + value % 10);
}

// Normal text (7) and highlighted text (15) are the terminal's own foreground, plain and bold,
// so that they read on light and dark backgrounds alike; background 0 is the terminal's own.
void ShowColours()
{
    if (!styled || shownAttribute == wantedAttribute)
        return;
    int foreground = wantedAttribute & 0x0F;
    int background = (wantedAttribute >> 4) & 0x07;
    char sgr[24] = "\x1b[";
    size_t at = 2;
    AppendNumber(sgr, &at, foreground == 15 ? 1 : 22);
    sgr[at++] = ';';
    bool own = foreground == 7 || foreground == 15;
    AppendNumber(sgr, &at, own ? 39 : (foreground < 8 ? 30 : 90) + kAnsiColour[foreground & 7]);
    sgr[at++] = ';';
    AppendNumber(sgr, &at, background == 0 ? 49 : 40 + kAnsiColour[background]);
    sgr[at++] = 'm';
    Put(sgr, at);
    shownAttribute = wantedAttribute;
}

// Control characters are shown as the PC's glyphs for them, so they stay visible and inert.
const char* const kControlGlyph[32] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
};
const char* const kDeleteGlyph = "⌂";
const char* const kNotText = "\xEF\xBF\xBD";   // U+FFFD, for bytes that form no character

struct Range {
    unsigned long first, last;
};

// East Asian wide and fullwidth characters, which terminals show in two columns.
const Range kWide[] = {
    {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
};

// Format characters that reorder text or take no room: in a name they could make it read as
// another one.
const Range kDisguising[] = {
    {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2066, 0x2069}, {0xFEFF, 0xFEFF},
};

template <size_t N>
bool InRanges(const Range (&ranges)[N], unsigned long point)
{
    for (const Range& r : ranges)
        if (point >= r.first && point <= r.last)
            return true;
    return false;
}

void LineEnd()
{
    ShowColours();   // a line that scrolls in takes the current background
    Put("\r\n");
    column = 1;
}

// One character of `width` columns. Where lines wrap, a wide character that finds one column
// left starts the next line, as terminals do; one that fills the last column moves the cursor to
// the next line at once, as the PC screen does (terminals hold it in the last column).
void Show(const char* bytes, size_t size, unsigned int width)
{
    if (lineWidth > 0 && column + width > lineWidth + 1)
        LineEnd();
    ShowColours();
    Put(bytes, size);
    if (promptFd >= 0 && lineUsed + size <= sizeof line) {
        memcpy(line + lineUsed, bytes, size);
        lineUsed += size;
    }
    column += width;
    if (lineWidth > 0 && column > lineWidth)
        LineEnd();
}

void ShowVisible(const char* glyph)
{
    Show(glyph, strlen(glyph), 1);
}

// A sequence cut short or malformed is shown as one U+FFFD.
void EndSequence()
{
    if (sequenceNeed == 0)
        return;
    sequenceHave = sequenceNeed = 0;
    ShowVisible(kNotText);
}

void ShowSequence()
{
    unsigned int size = sequenceNeed;
    sequenceHave = sequenceNeed = 0;
    unsigned long point = sequence[0] & (0x7F >> size);
    for (unsigned int i = 1; i < size; ++i)
        point = point << 6 | (sequence[i] & 0x3F);
    static const unsigned long kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    bool valid = point >= kLeast[size] && point <= 0x10FFFF && !(point >= 0xD800 && point <= 0xDFFF);
    // C1 codes (U+0080 to U+009F) are controls to many terminals.
    bool control = point >= 0x80 && point <= 0x9F;
    if (!valid || control || InRanges(kDisguising, point)) {
        ShowVisible(kNotText);
        return;
    }
    Show(reinterpret_cast<const char*>(sequence), size, InRanges(kWide, point) ? 2 : 1);
}

void SetModes(const termios& modes)
{
    while (tcsetattr(keyFd, TCSANOW, &modes) < 0 && errno == EINTR) {
    }
}

void KeysMode()
{
    if (keysFromTerminal)
        SetModes(keyModes);
}

// Puts the terminal back as it was; only async-signal-safe calls, since signals come here too.
void RestoreModes()
{
    if (shownAttribute != -1) {
        static const char reset[] = "\x1b[0m";
        WriteAll(outFd, reset, sizeof reset - 1);
        shownAttribute = -1;
    }
    if (keysFromTerminal)
        SetModes(keptModes);
}

// Ends by the signal's own default action, so that the exit status shows it. What is buffered
// goes out first: it may report entries already deleted.
void OnFatalSignal(int sig)
{
    WriteAll(outFd, outBuffer, outUsed);
    RestoreModes();
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

// Stops with the terminal as it was. The stop is taken inside raise(), or refused at once where
// nothing controls the job (its process group is orphaned); either way the run then goes on in
// its own modes.
void OnStop(int)
{
    RestoreModes();
    signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);
    signal(SIGTSTP, OnStop);
    KeysMode();
}

// A signal ignored when the program started stays ignored (nohup, background jobs without job
// control): the caller wants the run to go on through it.
void Catch(int sig, void (*handler)(int))
{
    if (signal(sig, handler) == SIG_IGN)
        signal(sig, SIG_IGN);
}

// Every signal whose default action ends the program, but KILL, which cannot be caught, and
// PIPE, which is ignored.
void CatchSignals()
{
    const int fatal[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGSEGV, SIGABRT, SIGBUS,
                         SIGFPE,  SIGILL,  SIGXCPU, SIGXFSZ,   SIGUSR1, SIGUSR2, SIGALRM,
                         SIGVTALRM, SIGPROF, SIGSYS, SIGTRAP, SIGIO,  SIGPWR,  SIGSTKFLT};
    for (int sig : fatal)
        Catch(sig, OnFatalSignal);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        Catch(sig, OnFatalSignal);
    Catch(SIGTSTP, OnStop);
}

// Takes the keys from fd when it is a terminal.
bool KeysFrom(int fd)
{
    if (tcgetattr(fd, &keptModes) < 0)
        return false;
    keyFd = fd;
    keysFromTerminal = true;
    keyModes = keptModes;
    keyModes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    keyModes.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR));   // Enter gives CR
    keyModes.c_oflag &= static_cast<tcflag_t>(~ONLCR);   // LF moves down and no more
    keyModes.c_cc[VMIN] = 1;
    keyModes.c_cc[VTIME] = 0;
    return true;
}

int OpenControllingTerminal()
{
    return open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
}

void Begin()
{
    signal(SIGPIPE, SIG_IGN);
    if (keysFromTerminal || styled)
        CatchSignals();
    KeysMode();
}

// One byte of input, or -1 at the end of input; with a timeout in milliseconds, -1 also when
// nothing comes in that time.
int ReadByte(int timeout)
{
    if (timeout >= 0) {
        pollfd p = {keyFd, POLLIN, 0};
        int ready;
        while ((ready = poll(&p, 1, timeout)) < 0 && errno == EINTR) {
        }
        if (ready <= 0)
            return -1;
    }
    unsigned char b;
    ssize_t got;
    while ((got = read(keyFd, &b, 1)) < 0 && errno == EINTR) {
    }
    return got == 1 ? b : -1;
}

// The rest of a key sequence that begins after its introducer stays within this time.
const int kSequenceWait = 50;

struct ScanCode {
    unsigned char scan;
    bool cursorBlock;
};

// Keys that end in a letter: ESC [ A or ESC O A for the arrows, ESC O P for F1, and so on.
ScanCode LetterKey(int final)
{
    switch (final) {
    case 'A': return {72, true};
    case 'B': return {80, true};
    case 'C': return {77, true};
    case 'D': return {75, true};
    case 'H': return {71, true};
    case 'F': return {79, true};
    case 'P': return {59, false};
    case 'Q': return {60, false};
    case 'R': return {61, false};
    case 'S': return {62, false};
    default: return {0, false};
    }
}

// Keys of the form ESC [ n ~.
ScanCode NumberedKey(int n)
{
    switch (n) {
    case 1: case 7: return {71, true};
    case 2: return {82, true};
    case 3: return {83, true};
    case 4: case 8: return {79, true};
    case 5: return {73, true};
    case 6: return {81, true};
    case 11: return {59, false};
    case 12: return {60, false};
    case 13: return {61, false};
    case 14: return {62, false};
    case 15: return {63, false};
    case 17: return {64, false};
    case 18: return {65, false};
    case 19: return {66, false};
    case 20: return {67, false};
    case 21: return {68, false};
    case 23: return {133, false};
    case 24: return {134, false};
    default: return {0, false};
    }
}

// The key of a sequence after ESC and its introducer '[' or 'O'; scan 0 for one we do not know
// (a modified key we do not map, or a late answer to a cursor query), which is then passed over.
ScanCode ReadSequence(int introducer)
{
    int first = 0;
    bool haveNumber = false, more = false;
    int b = ReadByte(kSequenceWait);
    if (introducer == '[' && b == '[') {
        // The Linux console sends F1 to F5 as ESC [ [ A to ESC [ [ E.
        int letter = ReadByte(kSequenceWait);
        return letter >= 'A' && letter <= 'E' ? ScanCode{static_cast<unsigned char>(59 + letter - 'A'), false}
                                              : ScanCode{0, false};
    }
    for (; b >= 0x30 && b <= 0x3F; b = ReadByte(kSequenceWait)) {
        if (b >= '0' && b <= '9' && !more) {
            first = first * 10 + (b - '0');
            haveNumber = true;
        } else {
            more = true;
        }
    }
    if (b == '~')
        return NumberedKey(first);
    if (b == 'R' && haveNumber)
        return {0, false};
    return LetterKey(b);
}

}  // namespace

bool TerminalOpenStreams()
{
    plain = !isatty(1);
    const char* noColour = getenv("NO_COLOR");
    const char* term = getenv("TERM");
    styled = !plain && !(noColour != nullptr && noColour[0] != '\0') &&
             !(term != nullptr && strcmp(term, "dumb") == 0);
    if (!KeysFrom(0)) {
        int fd = OpenControllingTerminal();
        if (fd >= 0 && !KeysFrom(fd))
            close(fd);
    }
    if (plain && keysFromTerminal)
        promptFd = keyFd;
    if (!plain) {
        unsigned int rows;
        TerminalSize(&rows, &lineWidth);
    }
    Begin();
    return !plain;
}

bool TerminalOpen()
{
    int fd = OpenControllingTerminal();
    if (fd >= 0 && KeysFrom(fd)) {
        outFd = fd;
        plain = false;
        styled = true;
    } else if (fd >= 0) {
        close(fd);
    }
    Begin();
    return !plain;
}

void TerminalRestore()
{
    EndSequence();
    TerminalFlush();
    RestoreModes();
}

void TerminalSize(unsigned int* rows, unsigned int* columns)
{
    winsize size;
    bool known = !plain && ioctl(outFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0;
    *rows = known ? size.ws_row : 25;
    *columns = known ? size.ws_col : 80;
}

bool TerminalCursor(unsigned int* row, unsigned int* column)
{
    if (!styled || !keysFromTerminal)
        return false;
    Put("\x1b[6n");
    TerminalFlush();
    // The answer is ESC [ row ; column R.
    const int kAnswerWait = 300;
    int b;
    while ((b = ReadByte(kAnswerWait)) >= 0 && b != 0x1B) {
    }
    if (b < 0 || ReadByte(kAnswerWait) != '[')
        return false;
    unsigned int numbers[2] = {0, 0};
    unsigned int at = 0;
    while ((b = ReadByte(kAnswerWait)) >= 0 && b != 'R') {
        if (b == ';' && at == 0)
            at = 1;
        else if (b >= '0' && b <= '9')
            numbers[at] = numbers[at] * 10 + static_cast<unsigned int>(b - '0');
        else
            return false;
    }
    if (b != 'R' || numbers[0] == 0 || numbers[1] == 0)
        return false;
    *row = numbers[0];
    *column = numbers[1];
    return true;
}

void TerminalSetAttribute(unsigned char attribute)
{
    wantedAttribute = attribute & 0x7F;
}

void TerminalShowByte(unsigned char b)
{
    if (sequenceNeed > 0) {
        if ((b & 0xC0) == 0x80) {
            sequence[sequenceHave++] = b;
            if (sequenceHave == sequenceNeed)
                ShowSequence();
            return;
        }
        EndSequence();
    }
    if (b < 0x20) {
        ShowVisible(kControlGlyph[b]);
    } else if (b == 0x7F) {
        ShowVisible(kDeleteGlyph);
    } else if (b < 0x80) {
        Show(reinterpret_cast<const char*>(&b), 1, 1);
    } else if (b >= 0xC2 && b <= 0xF4) {
        sequence[0] = b;
        sequenceHave = 1;
        sequenceNeed = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    } else {
        ShowVisible(kNotText);
    }
}

unsigned int TerminalColumn()
{
    return column;
}

void TerminalControl(const char* bytes)
{
    EndSequence();
    for (const char* c = bytes; *c != '\0'; ++c) {
        if (*c == '\r')
            column = 1;
        else if (*c == '\b' && column > 1)
            --column;
    }
    if (!plain) {
        ShowColours();   // a line that scrolls in takes the current background
        Put(bytes);
    } else if (strchr(bytes, '\n') != nullptr) {
        Put("\n");
        EndPromptLine();
    }
}

void TerminalFlush()
{
    // Emptied before the write, so that a signal during it does not send the same bytes again.
    size_t used = outUsed;
    outUsed = 0;
    WriteAll(outFd, outBuffer, used);
    clock_gettime(CLOCK_MONOTONIC, &lastSend);
}

void TerminalFlushSoon()
{
    const long kSoon = 100;   // milliseconds
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if ((now.tv_sec - lastSend.tv_sec) * 1000 + (now.tv_nsec - lastSend.tv_nsec) / 1000000 >= kSoon)
        TerminalFlush();
}

bool TerminalReadKey(TerminalKey* key)
{
    EndSequence();
    TerminalFlush();
    if (promptFd >= 0) {
        ShowLineRest();
        lineAsked = true;
    }
    for (;;) {
        int b = pushedBack >= 0 ? pushedBack : ReadByte(-1);
        pushedBack = -1;
        if (b < 0)
            return false;
        *key = {static_cast<unsigned char>(b), 0, false};
        if (b == 0x7F)
            key->ch = 8;   // the Backspace key sends DEL
        if (b != 0x1B)
            return true;
        int next = ReadByte(kSequenceWait);
        if (next != '[' && next != 'O') {
            pushedBack = next;   // a lone Escape, or Escape and another key
            return true;
        }
        ScanCode code = ReadSequence(next);
        if (code.scan != 0) {
            *key = {0, code.scan, code.cursorBlock};
            return true;
        }
    }
}
