// The break and disk-error vectors of the DOS build.
#pragma once

// Set by a Ctrl-Break (or a Ctrl-C that DOS notices); the console acts on it.
extern "C" volatile unsigned char BreakPressed;

// Takes over INT 1Bh, 23h and 24h for the run. DOS restores 23h and 24h itself when the
// program ends; RestoreBreakVector puts the old 1Bh back and must precede every ending.
void InstallHandlers();
void RestoreBreakVector();
