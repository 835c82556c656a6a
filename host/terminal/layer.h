// What the parts of the terminal layer tell each other. Its users include the part they use.
#pragma once

#include <stddef.h>

// An output stream and how it is written.
struct OutputStream {
    int fd = 1;
    bool styled = false;             // colour and cursor sequences go out
    bool plain = true;               // no terminal: line ends are its only control
    unsigned int lineWidth = 0;      // the column after which a line wraps; 0: lines never wrap
};

// The streams chosen when the layer is opened (modes.cpp), for every part.
struct TerminalStreams {
    OutputStream out;     // where output goes now
    // The stream output goes to at a TerminalSwitchStream: standard error while out is standard
    // output, and standard output during a warning (the Linux host's).
    OutputStream other;
    int keyFd = 0;
    bool keysFromTerminal = false;   // keyFd is a terminal, in the keys mode until the end
    // With the output in a file or pipe, the terminal that gives the keys, where the line that a
    // prompt stands on is shown too; -1 when there is none.
    int promptFd = -1;
};
extern TerminalStreams Streams;

// Output (output.cpp). Put adds bytes to what is buffered, as they are.
void TerminalPut(const char* bytes, size_t size);
void TerminalPut(const char* text);
// One visible character of `width` columns, in the current colours, wrapping where lines wrap.
void TerminalShow(const char* bytes, size_t size, unsigned int width);
// Shows a UTF-8 sequence begun and not ended as U+FFFD (visible.cpp).
void TerminalEndSequence();
// Ends the text and sends all of it; before a key, also the prompt line to the prompt terminal.
void TerminalEndOutput();
void TerminalShowBeforeKey();
// Async-signal-safe, for the signal handlers: sends what is buffered and leaves it there; puts
// the terminal's own colours back.
void TerminalSendBuffered();
void TerminalResetColours();

// Modes (modes.cpp), async-signal-safe: the keys mode, and the modes the terminal had before.
void TerminalKeysMode();
void TerminalRestoreModes();

// One byte of input, or -1 at the end of input; with a timeout in milliseconds, -1 also when
// nothing comes in that time (keys.cpp).
int TerminalReadByte(int timeout);

// Ignores SIGPIPE and SIGXFSZ; catches every other signal that ends or stops the program, to send
// what is buffered and put the terminal back first (signals.cpp).
void TerminalTakeSignals();
