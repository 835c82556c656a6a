// Keys from the terminal: bytes and key sequences read as characters and PC scan codes. Shared by
// the Linux host and the OS/2 stand-in.
#pragma once

struct TerminalKey {
    unsigned char ch;     // the character; 0 for a key without one
    unsigned char scan;   // with ch 0: the PC scan code (59 for F1, 72 for the up arrow, ...)
    bool cursorBlock;     // one of the cursor-block keys (arrows, Home, End, PgUp, PgDn, Ins, Del)
};

// Waits for one key, after showing all output. Enter gives 13, Backspace 8. False at the end of
// input.
bool TerminalReadKey(TerminalKey* key);

// Whether the keys come from a terminal. When they do not (a file or a pipe), an answer is read
// as a line with TerminalReadLine.
bool TerminalKeysTyped();

// One line of input up to its end, at most 256 bytes with it, after showing all output: its first
// byte. 0 at the end of input with nothing read, for a line that does not end within those bytes,
// and for the rest of such a line at the next call: no part of an overlong line answers.
unsigned char TerminalReadLine();
