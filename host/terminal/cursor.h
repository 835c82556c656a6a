// The cursor position as the terminal reports it, for the OS/2 stand-in, whose screen starts
// where the terminal's cursor stands.
#pragma once

// The cursor's 1-based row and column as the terminal answers a position query; false when it
// gives no answer in time. Only for the controlling terminal of TerminalOpen.
bool TerminalCursor(unsigned int* row, unsigned int* column);
