// Holding the signals that end the run while an entry is acted on, so that a file deleted is
// never left unreported. Shared by the Linux host and the OS/2 stand-in.
#pragma once

// From now on a signal that asks the program to end (INT, TERM, HUP, QUIT and the like; not a
// fault such as SEGV) waits for the next line end, key wait or TerminalLetSignals.
void TerminalHoldSignals();

// A line of output is complete: a signal held ends the program now, after sending it; holding
// goes on.
void TerminalLineDone();

// No more holding; a signal held ends the program now. True when signals were held, so that a
// wait can hold them again after it.
bool TerminalLetSignals();

// From now on a signal that asks the program to end calls stop from its handler (only what a
// handler may do: it tells other threads to take no more work) and waits for the main thread's
// next line end, key wait or search call, where finish puts away what the threads did before the
// program ends.
void TerminalFinishFirst(void (*stop)(), void (*finish)());

// Whether a signal is ending the program or waits to: output then waits only briefly for a stream.
bool TerminalEnding();
