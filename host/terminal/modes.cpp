// The streams the terminal layer works on, and the modes of the terminal that gives the keys.
#include "host/terminal/modes.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "host/terminal/layer.h"
#include "host/terminal/signals.h"

TerminalStreams Streams;

namespace {

termios keptModes;
termios keyModes;

void SetModes(const termios& modes)
{
    while (tcsetattr(Streams.keyFd, TCSANOW, &modes) < 0 && errno == EINTR) {
    }
}

// Takes the keys from fd when it is a terminal.
bool KeysFrom(int fd)
{
    if (tcgetattr(fd, &keptModes) < 0)
        return false;
    Streams.keyFd = fd;
    Streams.keysFromTerminal = true;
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

void SizeOf(const OutputStream& stream, unsigned int* rows, unsigned int* columns)
{
    winsize size;
    bool known = !stream.plain && ioctl(stream.fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 &&
                 size.ws_row > 0;
    *rows = known ? size.ws_row : 25;
    *columns = known ? size.ws_col : 80;
}

// Colour sequences go to a terminal unless NO_COLOR (set, not empty) or TERM=dumb asks for none;
// a stream that is no terminal gets plain text, its lines never wrapped.
OutputStream StreamOn(int fd)
{
    const char* noColour = getenv("NO_COLOR");
    const char* term = getenv("TERM");
    OutputStream stream;
    stream.fd = fd;
    stream.plain = !isatty(fd);
    stream.styled = !stream.plain && !(noColour != nullptr && noColour[0] != '\0') &&
                    !(term != nullptr && strcmp(term, "dumb") == 0);
    if (!stream.plain) {
        unsigned int rows;
        SizeOf(stream, &rows, &stream.lineWidth);
    }
    return stream;
}

void Begin()
{
    TerminalTakeSignals();
    TerminalKeysMode();
}

}  // namespace

void TerminalKeysMode()
{
    if (Streams.keysFromTerminal)
        SetModes(keyModes);
}

// Puts the terminal back as it was; only async-signal-safe calls, since signals come here too.
void TerminalRestoreModes()
{
    TerminalResetColours();
    if (Streams.keysFromTerminal)
        SetModes(keptModes);
}

bool TerminalOpenStreams()
{
    Streams.out = StreamOn(1);
    Streams.other = StreamOn(2);
    if (!KeysFrom(0)) {
        int fd = OpenControllingTerminal();
        if (fd >= 0 && !KeysFrom(fd))
            close(fd);
    }
    if (Streams.out.plain && Streams.keysFromTerminal)
        Streams.promptFd = Streams.keyFd;
    Begin();
    return !Streams.out.plain;
}

bool TerminalOpen()
{
    int fd = OpenControllingTerminal();
    if (fd >= 0 && KeysFrom(fd)) {
        Streams.out.fd = fd;
        Streams.out.plain = false;
        Streams.out.styled = true;
    } else if (fd >= 0) {
        close(fd);
    }
    Begin();
    return !Streams.out.plain;
}

void TerminalRestore()
{
    TerminalEndOutput();
    TerminalRestoreModes();
    TerminalLetSignals();   // one held until now ends the run by itself
}

void TerminalSize(unsigned int* rows, unsigned int* columns)
{
    SizeOf(Streams.out, rows, columns);
}
