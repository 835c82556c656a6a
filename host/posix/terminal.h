// Output with colour sequences, visible text and keys, and the modes of the terminal that gives the
// keys. Shared by the Linux host and the OS/2 stand-in, which shows its text screen here.
#pragma once

// The Linux host's streams. Output goes to standard output: colour sequences only when it is a
// terminal and neither NO_COLOR (set, not empty) nor TERM=dumb asks for none; plain text with line
// ends and no other control when it is no terminal. Keys come from standard input when it is a
// terminal, else from the controlling terminal, else from standard input as bytes. When the
// output is no terminal but the keys come from one, each prompt line and its echo are shown on
// that terminal too, so that whoever answers sees the question. True when the output is a
// terminal, whose lines then wrap at its width.
bool TerminalOpenStreams();

// The controlling terminal for output with colour sequences and for keys, without wrapping (the
// OS/2 stand-in places its cells itself). False when there is none: output then goes to standard
// output as plain text, and keys come from standard input.
bool TerminalOpen();

// Either way, a terminal that gives keys is set to single keys without echo (signals stay on);
// every signal that ends or stops the program puts its modes and the colours back first. SIGPIPE
// is ignored: output that nobody reads is dropped, and the run goes on as it would.

// Flushes, resets the colours and puts the kept modes back.
void TerminalRestore();

// The size in rows and columns (25 by 80 when the output is no terminal or it does not say).
void TerminalSize(unsigned int* rows, unsigned int* columns);

// The cursor's 1-based row and column as the terminal answers a position query; false when it
// gives no answer in time. Only for the controlling terminal of TerminalOpen.
bool TerminalCursor(unsigned int* row, unsigned int* column);

// The colour attribute (PC colour numbers: foreground in bits 0-3, background in bits 4-6) of
// the output that follows; the colour sequence is sent only when it changes.
void TerminalSetAttribute(unsigned char attribute);

// One byte of text shown as one visible character: control characters, DEL, C1 codes and the
// format characters that reorder or hide text are shown as substitutes, bytes of a valid UTF-8
// sequence pass together, and a byte that is not part of one is shown as U+FFFD. No byte given
// here can start a control sequence.
void TerminalShowByte(unsigned char b);

// The 1-based column where the next character goes, followed from the output: a character moves
// it by its width (2 for East Asian wide ones), CR sets it to 1, BS takes it one back.
unsigned int TerminalColumn();

// Control output of the program's own: CR, LF, BS, BEL or a sequence such as a cursor move.
void TerminalControl(const char* bytes);

// Sends what is buffered.
void TerminalFlush();

// Sends what is buffered unless the last send was less than 100 ms ago: a fast run of lines goes
// out in large writes, a slow one line by line.
void TerminalFlushSoon();

struct TerminalKey {
    unsigned char ch;     // the character; 0 for a key without one
    unsigned char scan;   // with ch 0: the PC scan code (59 for F1, 72 for the up arrow, ...)
    bool cursorBlock;     // one of the cursor-block keys (arrows, Home, End, PgUp, PgDn, Ins, Del)
};

// Waits for one key, after showing all output. Enter gives 13, Backspace 8. False at the end of
// input.
bool TerminalReadKey(TerminalKey* key);
