// The cursor position query and the terminal's answer to it.
#include "host/terminal/cursor.h"

#include "host/terminal/layer.h"
#include "host/terminal/output.h"

bool TerminalCursor(unsigned int* row, unsigned int* column)
{
    if (!Streams.out.styled || !Streams.keysFromTerminal)
        return false;
    TerminalPut("\x1b[6n");
    TerminalFlush();
    // The answer is ESC [ row ; column R.
    const int kAnswerWait = 300;
    int b;
    while ((b = TerminalReadByte(kAnswerWait)) >= 0 && b != 0x1B) {
    }
    if (b < 0 || TerminalReadByte(kAnswerWait) != '[')
        return false;
    unsigned int numbers[2] = {0, 0};
    unsigned int at = 0;
    while ((b = TerminalReadByte(kAnswerWait)) >= 0 && b != 'R') {
        if (b == ';' && at == 0)
            at = 1;
        else if (b >= '0' && b <= '9')
            numbers[at] = numbers[at] * 10 + static_cast<unsigned int>(b - '0');
        else
            return false;
    }
    if (b != 'R' || numbers[0] == 0 || numbers[1] == 0)
        return false;
    *row = numbers[0];
    *column = numbers[1];
    return true;
}
