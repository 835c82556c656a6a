// Opening the terminal layer on its streams, the modes of the terminal that gives the keys, and
// putting both back. Shared by the Linux host and the OS/2 stand-in.
#pragma once

// The Linux host's streams. Output goes to standard output: colour sequences only when it is a
// terminal and neither NO_COLOR (set, not empty) nor TERM=dumb asks for none; plain text with line
// ends and no other control when it is no terminal. Keys come from standard input when it is a
// terminal, else from the controlling terminal, else from standard input as bytes. When the
// output is no terminal but the keys come from one, each prompt line and its echo are shown on
// that terminal too, so that whoever answers sees the question. True when the output is a
// terminal, whose lines then wrap at its width. Warnings can go to standard error, which is
// written by the same rules (TerminalSwitchStream).
bool TerminalOpenStreams();

// The controlling terminal for output with colour sequences and for keys, without wrapping (the
// OS/2 stand-in places its cells itself). False when there is none: output then goes to standard
// output as plain text, and keys come from standard input.
bool TerminalOpen();

// Either way, a terminal that gives keys is set to single keys without echo (signals stay on);
// every signal that ends or stops the program sends what is buffered and puts the modes and the
// colours back first, terminal or not. SIGPIPE and SIGXFSZ are ignored: output that nobody reads,
// or that a file cannot take, is dropped, and the run goes on as it would.

// Flushes, resets the colours and puts the kept modes back; a signal held (signals.h) then ends
// the program.
void TerminalRestore();

// The size in rows and columns (25 by 80 when the output is no terminal or it does not say).
void TerminalSize(unsigned int* rows, unsigned int* columns);
