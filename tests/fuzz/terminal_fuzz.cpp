// Fuzz target: the colour-code writer, or the writer of text from outside (WriteShown), on
// arbitrary text, through the Linux host's screen and terminal layer into a pseudo-terminal. What arrives there
// must hold no control byte but the program's own (CR, LF, BS, BEL and colour sequences), and
// must show what a model of the colour codes, of UTF-8 and of the 80-column line says.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/common.h"
#include "host/host.h"
#include "host/disguising.h"
#include "host/linux/console.h"
#include "host/terminal/output.h"
#include "util/screen.h"

namespace {

const unsigned int kWidth = 80;
const char kMarker[] = "\x1b#end#";   // written past the layer, to know where its output ends
int master = -1;
int slave = -1;

// What the terminal shows: characters (a code point, or -1 for any visible substitute) in an
// attribute, and control bytes. The model adds line ends that must come (kWrap) and, where it
// cannot know the width of what was shown, line ends and backspaces that may come.
enum Kind { kChar, kControl, kWrap, kMayWrap, kMayControl };

struct Event {
    Kind kind;
    long value;
    int attr;
};

bool Visible(long point)
{
    return point >= 0x20 && point != 0x7F && !(point >= 0x80 && point <= 0x9F);
}

// The model of the screen: colours from the codes, the cursor column while every character of
// the line is one column wide, a UTF-8 sequence begun.
struct Model {
    std::vector<Event> events;
    int attr = 0x07;
    unsigned int column = 1;   // where the next character goes
    bool widthKnown = true;   // every character since the last CR was ASCII or a substitute
    std::vector<unsigned char> sequence;
    unsigned int need = 0;
    // A backspace where the column is not known may or may not end a UTF-8 sequence begun; what
    // follows it is then not modelled, only checked for control bytes.
    bool lost = false;

    void Show(long value)
    {
        bool narrow = value < 0x80 || value == 0xFFFD;
        if (widthKnown && !narrow)
            widthKnown = false;
        if (!widthKnown)
            events.push_back({kMayWrap, 0, -1});
        if (IsDisguising(static_cast<unsigned long>(value)))
            value = -1;
        events.push_back({kChar, value, attr});
        ++column;
        if (!widthKnown) {
            events.push_back({kMayWrap, 0, -1});
        } else if (column > kWidth) {
            events.push_back({kWrap, 0, -1});
            column = 1;
        }
    }
    void Control(char c)
    {
        bool known = widthKnown || c != '\b';
        events.push_back({known ? kControl : kMayControl, static_cast<unsigned char>(c), -1});
        if (c == '\r') {
            column = 1;
            widthKnown = true;
        } else if (c == '\b' && column > 1) {
            --column;
        }
    }
    // A sequence cut short shows one U+FFFD.
    void EndSequence()
    {
        if (need > 0)
            Show(0xFFFD);
        sequence.clear();
        need = 0;
    }
    void Sequence(unsigned char b)
    {
        sequence.push_back(b);
        if (sequence.size() < need)
            return;
        long point = sequence[0] & (0xFF >> (need + 1));
        for (size_t i = 1; i < need; ++i)
            point = point << 6 | (sequence[i] & 0x3F);
        const long least[] = {0, 0, 0x80, 0x800, 0x10000};
        bool valid = point >= least[need] && point <= 0x10FFFF && !(point >= 0xD800 && point <= 0xDFFF) &&
                     !(point >= 0x80 && point <= 0x9F);
        sequence.clear();
        need = 0;
        Show(valid ? point : 0xFFFD);
    }
    void Byte(unsigned char b)
    {
        lost = lost || (b == '\b' && !widthKnown && need > 0);
        if (lost)
            return;
        if (need > 0 && (b & 0xC0) == 0x80) {
            Sequence(b);
            return;
        }
        // A backspace in column 1 changes nothing at all. Where widths are not known, the
        // column counted is the least it can be.
        if (b == '\b' && column == 1 && widthKnown)
            return;
        if (b == '\r' || b == '\n' || b == '\a' || b == '\b') {
            EndSequence();
            Control(static_cast<char>(b));
            return;
        }
        EndSequence();
        if (b >= 0xC2 && b <= 0xF4) {
            need = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            sequence.push_back(b);
        } else if (b < 0x20 || b == 0x7F) {
            Show(-1);
        } else {
            Show(b < 0x80 ? b : 0xFFFD);
        }
    }
};

// A colour code's text read as a number: blanks first, then a sign, then decimal digits or '$'
// and hexadecimal ones, all of it; anything else is 0.
int CodeNumber(const std::string& code)
{
    size_t p = code.find_first_not_of(' ');
    if (p == std::string::npos)
        return 0;
    int sign = 1;
    if (code[p] == '+' || code[p] == '-')
        sign = code[p++] == '-' ? -1 : 1;
    int base = 10;
    if (p < code.size() && code[p] == '$') {
        base = 16;
        ++p;
    }
    if (p == code.size())
        return 0;
    int value = 0;
    for (; p < code.size(); ++p) {
        std::string digits = base == 10 ? "0123456789" : "0123456789abcdef";
        char c = code[p] >= 'A' && code[p] <= 'F' ? static_cast<char>(code[p] + 0x20) : code[p];
        size_t d = digits.find(c);
        if (c == 0 || d == std::string::npos)
            return 0;
        value = value * base + static_cast<int>(d);
    }
    return sign * value;
}

void ModelWrite(Model* m, const std::string& text)
{
    for (size_t p = 0; p < text.size(); ++p) {
        if (text[p] != '|') {
            m->Byte(static_cast<unsigned char>(text[p]));
            continue;
        }
        if (p + 1 < text.size()) {
            int v = CodeNumber(text.substr(p + 1, 2));
            if (v >= 1 && v <= 15)
                m->attr = (m->attr & 0x70) | v;
            else if (v >= 16 && v <= 23)
                m->attr = (m->attr & 0x0F) | (v - 16) << 4;
        }
        p += 2;
    }
}

[[noreturn]] void Fails(const char* what, size_t at, const std::string& shown)
{
    std::fprintf(stderr, "%s at byte %zu of the terminal's output:\n", what, at);
    for (unsigned char c : shown)
        std::fprintf(stderr, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02x", c);
    std::fprintf(stderr, "\n");
    abort();
}

// Everything the slave side was sent up to the marker.
std::string Drain()
{
    std::string got;
    char buffer[4096];
    while (got.size() < sizeof kMarker - 1 ||
           got.compare(got.size() - (sizeof kMarker - 1), std::string::npos, kMarker) != 0) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0)
            Fails("the pseudo-terminal closed", got.size(), got);
        got.append(buffer, static_cast<size_t>(n));
    }
    return got.substr(0, got.size() - (sizeof kMarker - 1));
}

// A colour sequence "ESC [ n ; ... m" applied to the attribute it acts on: ANSI colours back to
// the PC's, 39 and 49 the terminal's own (light grey, or white when bold), 0 all of that.
bool ApplySequence(const std::string& params, int* fg, int* bg, bool* bold)
{
    const int pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    size_t at = 0;
    while (at <= params.size()) {
        size_t end = params.find(';', at);
        if (end == std::string::npos)
            end = params.size();
        std::string n = params.substr(at, end - at);
        if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos)
            return false;
        int v = std::atoi(n.c_str());
        if (v == 0) {
            *fg = -1;
            *bg = 0;
            *bold = false;
        } else if (v == 1 || v == 22) {
            *bold = v == 1;
        } else if (v == 39 || v == 49) {
            (v == 39 ? *fg : *bg) = v == 39 ? -1 : 0;
        } else if (v >= 30 && v <= 37) {
            *fg = pc[v - 30];
        } else if (v >= 90 && v <= 97) {
            *fg = 8 + pc[v - 90];
        } else if (v >= 40 && v <= 47) {
            *bg = pc[v - 40];
        } else {
            return false;
        }
        at = end + 1;
    }
    return true;
}

// The terminal's state as its output leaves it.
struct Shown {
    int fg = -1, bg = 0;
    bool bold = false;
    int Attr() const { return (fg < 0 ? (bold ? 15 : 7) : fg) | bg << 4; }
};

// The terminal's output as events; a byte that is no part of them fails.
std::vector<Event> Parse(const std::string& out, Shown* shown)
{
    std::vector<Event> events;
    for (size_t i = 0; i < out.size();) {
        unsigned char b = static_cast<unsigned char>(out[i]);
        if (b == 0x1B) {
            size_t end = out.find('m', i);
            if (end == std::string::npos || i + 1 >= out.size() || out[i + 1] != '[' ||
                !ApplySequence(out.substr(i + 2, end - i - 2), &shown->fg, &shown->bg, &shown->bold))
                Fails("a control sequence other than a colour", i, out);
            i = end + 1;
        } else if (b == '\r' || b == '\n' || b == '\a' || b == '\b') {
            events.push_back({kControl, b, -1});
            ++i;
        } else if (b < 0x20 || b == 0x7F) {
            Fails("a control byte", i, out);
        } else {
            size_t size = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
            if (size == 0 || i + size > out.size())
                Fails("a byte of no UTF-8 character", i, out);
            long point = size == 1 ? b : b & (0xFF >> (size + 1));
            for (size_t k = 1; k < size; ++k) {
                if ((out[i + k] & 0xC0) != 0x80)
                    Fails("a UTF-8 character cut short", i, out);
                point = point << 6 | (out[i + k] & 0x3F);
            }
            if (!Visible(point) || IsDisguising(static_cast<unsigned long>(point)))
                Fails("a control or format character", i, out);
            events.push_back({kChar, point, shown->Attr()});
            i += size;
        }
    }
    return events;
}

bool IsControl(const std::vector<Event>& got, size_t i, char c)
{
    return i < got.size() && got[i].kind == kControl && got[i].value == c;
}

// Whether the output's events are those of the model; the model's optional events may or may not
// be there, and past a point the model lost anything may follow. From the end backwards: can[i][j]
// says whether got from i on is the model from j on.
bool Matches(const std::vector<Event>& got, const Model& model)
{
    size_t n = got.size(), m = model.events.size();
    std::vector<char> can((n + 1) * (m + 1), 0);
    auto at = [&](size_t i, size_t j) -> char& { return can[i * (m + 1) + j]; };
    for (size_t i = 0; i <= n; ++i)
        at(i, m) = i == n || model.lost;
    for (size_t j = m; j-- > 0;) {
        for (size_t i = n + 1; i-- > 0;) {
            const Event& e = model.events[j];
            bool wrapHere = IsControl(got, i, '\r') && IsControl(got, i + 1, '\n');
            bool ok = false;
            switch (e.kind) {
            case kChar:
                ok = i < n && got[i].kind == kChar && got[i].attr == e.attr &&
                     (got[i].value == e.value || e.value == -1) && at(i + 1, j + 1);
                break;
            case kControl:
                ok = IsControl(got, i, static_cast<char>(e.value)) && at(i + 1, j + 1);
                break;
            case kWrap:
                ok = wrapHere && at(i + 2, j + 1);
                break;
            case kMayWrap:
                ok = (wrapHere && at(i + 2, j + 1)) || at(i, j + 1);
                break;
            case kMayControl:
                ok = (IsControl(got, i, static_cast<char>(e.value)) && at(i + 1, j + 1)) || at(i, j + 1);
                break;
            }
            at(i, j) = ok;
        }
    }
    return at(0, 0);
}

// The host shows its output on standard output or on the controlling terminal: the process takes
// a pseudo-terminal as both, in a session of its own, from a child when it leads a process group.
void OpenTerminal()
{
    if (setsid() < 0) {
        pid_t child = fork();
        if (child > 0) {
            int status;
            waitpid(child, &status, 0);
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        }
        setsid();
    }
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) < 0 || unlockpt(master) < 0 ||
        (slave = open(ptsname(master), O_RDWR)) < 0 || ioctl(slave, TIOCSCTTY, 0) < 0) {
        std::perror("pseudo-terminal");
        abort();
    }
    winsize size = {25, kWidth, 0, 0};
    ioctl(slave, TIOCSWINSZ, &size);
    dup2(slave, 1);
    ScreenStart();
    // The host's handlers of fatal signals would hide a failing input from the fuzzer's own.
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP)
            signal(sig, SIG_DFL);
    TerminalFlush();   // FlushScreen may hold a fast run of output back a while
    write(slave, kMarker, sizeof kMarker - 1);
    Drain();   // whatever the start sends, a cursor query say
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    OpenTerminal();
    return 0;
}

// The first byte chooses PipeWrite or WriteShown of the text, with a line end after it or not;
// the rest is the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1 < 255 ? size - 1 : 255);
    bool shown = data[0] & 1, line = data[0] & 2;
    // Column 1 in light grey, whatever the last input left.
    static Shown terminal;
    TextAttribute = 0x07;
    WriteChar('\r');
    TerminalFlush();   // FlushScreen may hold a fast run of output back a while
    write(slave, kMarker, sizeof kMarker - 1);
    Parse(Drain(), &terminal);

    Text t;
    t.len = static_cast<unsigned char>(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        t.ch[i] = static_cast<unsigned char>(text[i]);
    if (shown) {
        WriteShown(t);
        if (line)
            EndLine();
    } else if (line) {
        PipeWriteLn(t);
    } else {
        PipeWrite(t);
    }
    WriteChar('\r');   // ends a UTF-8 sequence left open
    TerminalFlush();   // FlushScreen may hold a fast run of output back a while
    write(slave, kMarker, sizeof kMarker - 1);
    std::string out = Drain();

    Model model;
    if (shown) {
        // As it is, codes included; a line end is never cut off.
        for (unsigned char c : text)
            model.Byte(c < 0x20 || c == 0x7F ? '?' : c);
        if (line) {
            model.Byte('\r');
            model.Byte('\n');
        }
    } else {
        ModelWrite(&model, line ? (text + "\r\n").substr(0, 255) : text);
    }
    model.Byte('\r');
    std::vector<Event> got = Parse(out, &terminal);
    if (!Matches(got, model)) {
        std::fprintf(stderr, "the model (c: character, k: control, w: line end, ?: may come):\n");
        for (const Event& e : model.events)
            std::fprintf(stderr, "%c%lx/%x ", "ckw??"[e.kind], e.value, e.attr);
        std::fprintf(stderr, "\n");
        Fails("what is shown differs from the model", 0, out);
    }
    return 0;
}
