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
