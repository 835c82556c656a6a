// The controlling terminal: its modes, buffered output with colour sequences, visible text, keys.
#include "host/posix/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

int outFd = 1;   // /dev/tty, or standard output when there is no terminal
int inFd = 0;
bool haveTerminal = false;
termios keptModes;
termios keyModes;

// The attribute the terminal is showing; -1 while it shows its own default colours.
volatile sig_atomic_t shownAttribute = -1;
int wantedAttribute = 0x07;

char outBuffer[4096];
size_t outUsed = 0;

// How many characters have been shown, for callers that follow the cursor.
unsigned long shownCount = 0;

// A UTF-8 sequence of a name that has begun but not yet ended.
unsigned char sequence[4];
unsigned int sequenceHave = 0;
unsigned int sequenceNeed = 0;

// A byte read after an Escape that began no key sequence: the start of the next key.
int pushedBack = -1;

void WriteAll(const char* bytes, size_t size)
{
    while (size > 0) {
        ssize_t done = write(outFd, bytes, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return;   // the terminal is gone: there is no one left to show it to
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

// PC colour numbers in ANSI order: the PC counts blue, green, cyan, red; ANSI red, green, blue.
const int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(char* out, size_t* at, int value)
{
    if (value >= 10)
        AppendNumber(out, at, value / 10);
    out[(*at)++] = static_cast<char>('0' + value % 10);
}

void ShowColours()
{
    if (!haveTerminal || shownAttribute == wantedAttribute)
        return;
    int foreground = wantedAttribute & 0x0F;
    int background = (wantedAttribute >> 4) & 0x07;
    char sgr[16] = "\x1b[";
    size_t at = 2;
    AppendNumber(sgr, &at, (foreground < 8 ? 30 : 90) + kAnsiColour[foreground & 7]);
    sgr[at++] = ';';
    // Background 0 is left to the terminal's own background, whatever colour that is.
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

void ShowVisible(const char* glyph)
{
    ShowColours();
    Put(glyph);
    ++shownCount;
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
    if (!valid || control) {
        ShowVisible(kNotText);
        return;
    }
    ShowColours();
    Put(reinterpret_cast<const char*>(sequence), size);
    ++shownCount;
}

void SetModes(const termios& modes)
{
    while (tcsetattr(inFd, TCSANOW, &modes) < 0 && errno == EINTR) {
    }
}

// Puts the terminal back as it was; only async-signal-safe calls, since signals come here too.
void RestoreModes()
{
    if (!haveTerminal)
        return;
    if (shownAttribute != -1) {
        static const char reset[] = "\x1b[0m";
        WriteAll(reset, sizeof reset - 1);
        shownAttribute = -1;
    }
    SetModes(keptModes);
}

void OnFatalSignal(int sig)
{
    RestoreModes();
    signal(sig, SIG_DFL);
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
    SetModes(keyModes);
}

// A signal ignored when the program started stays ignored (nohup, background jobs without job
// control): the caller wants the run to go on through it.
void Catch(int sig, void (*handler)(int))
{
    if (signal(sig, handler) == SIG_IGN)
        signal(sig, SIG_IGN);
}

void CatchSignals()
{
    const int fatal[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    for (int sig : fatal)
        Catch(sig, OnFatalSignal);
    Catch(SIGTSTP, OnStop);
}

// One byte of input, or -1 at the end of input; with a timeout in milliseconds, -1 also when
// nothing comes in that time.
int ReadByte(int timeout)
{
    if (timeout >= 0) {
        pollfd p = {inFd, POLLIN, 0};
        int ready;
        while ((ready = poll(&p, 1, timeout)) < 0 && errno == EINTR) {
        }
        if (ready <= 0)
            return -1;
    }
    unsigned char b;
    ssize_t got;
    while ((got = read(inFd, &b, 1)) < 0 && errno == EINTR) {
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

bool TerminalOpen()
{
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || tcgetattr(fd, &keptModes) < 0) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    outFd = inFd = fd;
    haveTerminal = true;
    keyModes = keptModes;
    keyModes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    keyModes.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR));   // Enter gives CR
    keyModes.c_oflag &= static_cast<tcflag_t>(~ONLCR);   // LF moves down and no more
    keyModes.c_cc[VMIN] = 1;
    keyModes.c_cc[VTIME] = 0;
    CatchSignals();
    SetModes(keyModes);
    return true;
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
    bool known = haveTerminal && ioctl(outFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 &&
                 size.ws_row > 0;
    *rows = known ? size.ws_row : 25;
    *columns = known ? size.ws_col : 80;
}

bool TerminalCursor(unsigned int* row, unsigned int* column)
{
    if (!haveTerminal)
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
        char c = static_cast<char>(b);
        ShowColours();
        Put(&c, 1);
        ++shownCount;
    } else if (b >= 0xC2 && b <= 0xF4) {
        sequence[0] = b;
        sequenceHave = 1;
        sequenceNeed = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    } else {
        ShowVisible(kNotText);
    }
}

unsigned long TerminalShown()
{
    return shownCount;
}

void TerminalControl(const char* bytes)
{
    EndSequence();
    if (haveTerminal) {
        ShowColours();   // a line that scrolls in takes the current background
        Put(bytes);
    } else if (strchr(bytes, '\n') != nullptr) {
        Put("\n");   // plain output keeps its line ends and no other control
    }
}

void TerminalFlush()
{
    WriteAll(outBuffer, outUsed);
    outUsed = 0;
}

bool TerminalReadKey(TerminalKey* key)
{
    EndSequence();
    TerminalFlush();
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
