// The terminal's output: colours, the column, control output and when buffered output is sent.
// Shared by the Linux host and the OS/2 stand-in, which shows its text screen here.
#pragma once

// The colour attribute (PC colour numbers: foreground in bits 0-3, background in bits 4-6) of
// the output that follows; the colour sequence is sent only when it changes.
void TerminalSetAttribute(unsigned char attribute);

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

// Output goes from now on to the other stream (TerminalStreams::other), after all that is
// buffered for this one: so where both are one terminal, each shows in the order written.
void TerminalSwitchStream();

// The errno of the first output that was lost other than to a closed pipe (a full disk, a file
// size limit, an I/O error); 0 when none was.
int TerminalLostOutput();
