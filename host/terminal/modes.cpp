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
    Streams.plain = !isatty(1);
    const char* noColour = getenv("NO_COLOR");
    const char* term = getenv("TERM");
    Streams.styled = !Streams.plain && !(noColour != nullptr && noColour[0] != '\0') &&
                     !(term != nullptr && strcmp(term, "dumb") == 0);
    if (!KeysFrom(0)) {
        int fd = OpenControllingTerminal();
        if (fd >= 0 && !KeysFrom(fd))
            close(fd);
    }
    if (Streams.plain && Streams.keysFromTerminal)
        Streams.promptFd = Streams.keyFd;
    if (!Streams.plain) {
        unsigned int rows;
        TerminalSize(&rows, &Streams.lineWidth);
    }
    Begin();
    return !Streams.plain;
}

bool TerminalOpen()
{
    int fd = OpenControllingTerminal();
    if (fd >= 0 && KeysFrom(fd)) {
        Streams.outFd = fd;
        Streams.plain = false;
        Streams.styled = true;
    } else if (fd >= 0) {
        close(fd);
    }
    Begin();
    return !Streams.plain;
}

void TerminalRestore()
{
    TerminalEndOutput();
    TerminalRestoreModes();
}

void TerminalSize(unsigned int* rows, unsigned int* columns)
{
    winsize size;
    bool known = !Streams.plain && ioctl(Streams.outFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 &&
                 size.ws_row > 0;
    *rows = known ? size.ws_row : 25;
    *columns = known ? size.ws_col : 80;
}
