// The terminal's output: the buffer and its sends, colour sequences, line wrapping, the column,
// and the prompt line shown on the terminal that answers it.
#include "host/terminal/output.h"

#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "host/limits.h"
#include "host/terminal/layer.h"
#include "host/terminal/signals.h"

namespace {

// The attribute the terminal is showing; -1 while it shows its own default colours.
volatile sig_atomic_t shownAttribute = -1;
int wantedAttribute = 0x07;

char outBuffer[kOutputBytes];
size_t outUsed = 0;
timespec lastSend;

unsigned int column = 1;

// With the output in a file or pipe, the line that a prompt stands on is also shown on the
// terminal that answers it: the text of the current line, how much of it that terminal has, and
// whether a key was asked for on this line.
char line[2048];
size_t lineUsed = 0;
size_t lineShown = 0;
bool lineAsked = false;

// The errno of the first write that failed other than to a closed pipe; 0 while none has.
volatile sig_atomic_t lostError = 0;

// Once a signal asks the run to end, output waits only so long for a stream that takes none (a
// reader that stopped reading), so that the run still ends.
const int kEndingPatience = 1000;   // milliseconds

// Whether the stream takes output now; a stream set not to block is waited for, too.
bool Writable(int fd)
{
    pollfd p = {fd, POLLOUT, 0};
    int ready;
    while ((ready = poll(&p, 1, TerminalEnding() ? kEndingPatience : -1)) < 0 && errno == EINTR) {
    }
    return ready != 0;   // a failing poll leaves the write to tell why
}

// Writes that fail are dropped: the run goes on the same, and a loss that is not a closed pipe
// (nobody reading) is kept to be told at the end. Each write is small enough for a pipe that takes
// output to take at once, so that none blocks past the wait above.
void WriteAll(int fd, const char* bytes, size_t size)
{
    while (size > 0 && Writable(fd)) {
        ssize_t done = write(fd, bytes, size < PIPE_BUF ? size : PIPE_BUF);
        if (done < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (done < 0 && errno != EPIPE && lostError == 0)
            lostError = errno;
        if (done <= 0)
            return;
        bytes += done;
        size -= static_cast<size_t>(done);
    }
}

void ShowLineRest()
{
    WriteAll(Streams.promptFd, line + lineShown, lineUsed - lineShown);
    lineShown = lineUsed;
}

void EndPromptLine()
{
    if (lineAsked) {
        ShowLineRest();
        WriteAll(Streams.promptFd, "\r\n", 2);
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
    if (!Streams.out.styled || shownAttribute == wantedAttribute)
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
    TerminalPut(sgr, at);
    shownAttribute = wantedAttribute;
}

void LineEnd()
{
    ShowColours();   // a line that scrolls in takes the current background
    TerminalPut("\r\n");
    column = 1;
}

}  // namespace

void TerminalPut(const char* bytes, size_t size)
{
    if (outUsed + size > sizeof outBuffer)
        TerminalFlush();
    // What the buffer cannot hold goes out at once, after what it held.
    if (size > sizeof outBuffer) {
        WriteAll(Streams.out.fd, bytes, size);
        return;
    }
    memcpy(outBuffer + outUsed, bytes, size);
    outUsed += size;
}

void TerminalPut(const char* text)
{
    TerminalPut(text, strlen(text));
}

// Where lines wrap, a wide character that finds one column left starts the next line, as
// terminals do; one that fills the last column moves the cursor to the next line at once, as the
// PC screen does (terminals hold it in the last column).
void TerminalShow(const char* bytes, size_t size, unsigned int width)
{
    if (Streams.out.lineWidth > 0 && column + width > Streams.out.lineWidth + 1)
        LineEnd();
    ShowColours();
    TerminalPut(bytes, size);
    if (Streams.promptFd >= 0 && lineUsed + size <= sizeof line) {
        memcpy(line + lineUsed, bytes, size);
        lineUsed += size;
    }
    column += width;
    if (Streams.out.lineWidth > 0 && column > Streams.out.lineWidth)
        LineEnd();
}

void TerminalEndOutput()
{
    TerminalEndSequence();
    TerminalFlush();
}

void TerminalShowBeforeKey()
{
    TerminalEndOutput();
    if (Streams.promptFd >= 0) {
        ShowLineRest();
        lineAsked = true;
    }
}

void TerminalSendBuffered()
{
    WriteAll(Streams.out.fd, outBuffer, outUsed);
}

void TerminalResetColours()
{
    if (shownAttribute != -1) {
        static const char reset[] = "\x1b[0m";
        WriteAll(Streams.out.fd, reset, sizeof reset - 1);
        shownAttribute = -1;
    }
}

void TerminalSwitchStream()
{
    TerminalEndOutput();
    TerminalResetColours();   // the colours are set anew on the other stream when it needs them
    OutputStream now = Streams.out;
    Streams.out = Streams.other;
    Streams.other = now;
}

int TerminalLostOutput()
{
    return lostError;
}

// Bit 7, blinking on the PC, is not shown: attributes that differ only there look the same.
void TerminalSetAttribute(unsigned char attribute)
{
    wantedAttribute = attribute & 0x7F;
}

unsigned int TerminalColumn()
{
    return column;
}

void TerminalControl(const char* bytes)
{
    TerminalEndSequence();
    for (const char* c = bytes; *c != '\0'; ++c) {
        if (*c == '\r')
            column = 1;
        else if (*c == '\b' && column > 1)
            --column;
    }
    if (!Streams.out.plain) {
        ShowColours();   // a line that scrolls in takes the current background
        TerminalPut(bytes);
    } else if (strchr(bytes, '\n') != nullptr) {
        TerminalPut("\n");
        EndPromptLine();
    }
}

void TerminalFlush()
{
    // Emptied before the write, so that a signal during it does not send the same bytes again.
    size_t used = outUsed;
    outUsed = 0;
    WriteAll(Streams.out.fd, outBuffer, used);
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
