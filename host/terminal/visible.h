// Text for the terminal shown as visible characters only, whatever its bytes.
#pragma once

// One byte of text shown as one visible character: control characters, DEL, C1 codes and the
// format characters that reorder or hide text are shown as substitutes, bytes of a valid UTF-8
// sequence pass together, and a byte that is not part of one is shown as U+FFFD. No byte given
// here can start a control sequence.
void TerminalShowByte(unsigned char b);
