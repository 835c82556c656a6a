// The controlling terminal: its modes, buffered output in colour, and keys. Shared by the Linux
// host and the OS/2 stand-in, which shows its text screen here.
#pragma once

// Opens /dev/tty, keeps its modes and sets input to single keys without echo (signals stay on);
// fatal signals and stops put the kept modes back. False when there is no terminal: output then
// goes to standard output without colour, and keys come from standard input.
bool TerminalOpen();

// Flushes, resets the colours and puts the kept modes back.
void TerminalRestore();

// The size in rows and columns (25 by 80 without a terminal or when it does not say).
void TerminalSize(unsigned int* rows, unsigned int* columns);

// The cursor's 1-based row and column as the terminal answers a position query; false when it
// gives no answer in time.
bool TerminalCursor(unsigned int* row, unsigned int* column);

// The colour attribute (PC colour numbers: foreground in bits 0-3, background in bits 4-6) of
// the output that follows; the colour sequence is sent only when it changes.
void TerminalSetAttribute(unsigned char attribute);

// One byte of text shown as one visible character: control characters, DEL and C1 codes are
// shown as substitutes, bytes of a valid UTF-8 sequence pass together, and a byte that is not
// part of one is shown as U+FFFD. No byte given here can start a control sequence.
void TerminalShowByte(unsigned char b);

// How many characters TerminalShowByte has shown so far (a UTF-8 sequence counts once).
unsigned long TerminalShown();

// Control output of the program's own: CR, LF, BS, BEL or a sequence such as a cursor move.
void TerminalControl(const char* bytes);

// Sends what is buffered.
void TerminalFlush();

struct TerminalKey {
    unsigned char ch;     // the character; 0 for a key without one
    unsigned char scan;   // with ch 0: the PC scan code (59 for F1, 72 for the up arrow, ...)
    bool cursorBlock;     // one of the cursor-block keys (arrows, Home, End, PgUp, PgDn, Ins, Del)
};

// Waits for one key. Enter gives 13, Backspace 8. False at the end of input.
bool TerminalReadKey(TerminalKey* key);
