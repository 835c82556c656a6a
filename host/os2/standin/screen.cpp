// Stand-in of the OS/2 screen and keyboard calls: the terminal as the VIO screen, its keys.
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "host/os2/os2calls.h"
#include "host/os2/standin/standin.h"
#include "host/terminal/cursor.h"
#include "host/terminal/keys.h"
#include "host/terminal/modes.h"
#include "host/terminal/output.h"
#include "host/terminal/visible.h"

namespace {

struct Cell {
    char ch;
    BYTE attr;
};

// The screen as VIO holds it. Cells this program never wrote are unknown here and read as a
// blank in light grey.
bool started;
bool haveTerminal;
unsigned int rows, columns;
unsigned int cursorRow, cursorColumn;
std::vector<Cell> cells;

// Where the terminal's cursor stands, so that a move is sent only when it is needed; the row is
// -1 when that is not known (after a line feed, or a character in the last column).
int terminalRow = -1;
unsigned int terminalColumn;

void Start()
{
    if (started)
        return;
    started = true;
    haveTerminal = TerminalOpen();
    TerminalSize(&rows, &columns);
    rows = std::min(rows, 0xFFFFu);
    columns = std::min(columns, 0xFFFFu);
    cells.assign(rows * columns, Cell{' ', 0x07});
    unsigned int row, column;
    if (!TerminalCursor(&row, &column))
        row = column = 1;
    cursorRow = std::min(row, rows) - 1;
    cursorColumn = std::min(column, columns) - 1;
}

void MoveTo(unsigned int row, unsigned int column)
{
    if (terminalRow == static_cast<int>(row) && terminalColumn == column)
        return;
    char move[32];
    snprintf(move, sizeof move, "\x1b[%u;%uH", row + 1, column + 1);
    TerminalControl(move);
    terminalRow = static_cast<int>(row);
    terminalColumn = column;
}

// A line feed or scroll of the terminal's own.
void TerminalLines(const char* control)
{
    TerminalControl(control);
    terminalRow = -1;
}

// Shows count cells from the index first on, each in its place.
void Paint(unsigned int first, unsigned int count)
{
    for (unsigned int i = first; i < first + count; ++i) {
        MoveTo(i / columns, i % columns);
        unsigned char ch = static_cast<unsigned char>(cells[i].ch);
        TerminalSetAttribute(cells[i].attr);
        TerminalShowByte(ch);
        // A byte above 0x7F may begin a UTF-8 sequence that the next one would join into one
        // character: the move that follows ends it, so that every cell keeps a column of its own.
        if (ch >= 0x80 || i % columns == columns - 1)
            terminalRow = -1;
        else
            ++terminalColumn;
    }
}

// The end of every call: VIO calls are immediate, so all of it is shown at once. The terminal's
// cursor is put where the VIO cursor is when the program moves it, waits for a key or ends; a
// cell written at the cursor leaves it one column on until then, so that text goes out as text.
APIRET16 Shown()
{
    TerminalFlush();
    return NO_ERROR;
}

APIRET16 ShownWithCursor()
{
    MoveTo(cursorRow, cursorColumn);
    return Shown();
}

APIRET16 CheckPosition(USHORT row, USHORT column)
{
    Start();
    return row >= rows ? ERROR_VIO_ROW : column >= columns ? ERROR_VIO_COL : NO_ERROR;
}

}  // namespace

void ScreenEnd()
{
    if (!started)
        return;
    ShownWithCursor();
    TerminalRestore();
}

APIRET16 VioGetCurPos(USHORT* pusRow, USHORT* pusColumn, HVIO)
{
    Start();
    *pusRow = static_cast<USHORT>(cursorRow);
    *pusColumn = static_cast<USHORT>(cursorColumn);
    return NO_ERROR;
}

APIRET16 VioSetCurPos(USHORT usRow, USHORT usColumn, HVIO)
{
    if (APIRET16 status = CheckPosition(usRow, usColumn))
        return status;
    if (!haveTerminal && usRow > cursorRow)
        TerminalLines("\n");   // plain output: a line end wherever the cursor goes down
    cursorRow = usRow;
    cursorColumn = usColumn;
    return ShownWithCursor();
}

APIRET16 VioReadCellStr(char* pchCellStr, USHORT* pcb, USHORT usRow, USHORT usColumn, HVIO)
{
    if (APIRET16 status = CheckPosition(usRow, usColumn))
        return status;
    unsigned int first = usRow * columns + usColumn;
    unsigned int bytes = std::min<unsigned int>(*pcb, (rows * columns - first) * 2);
    for (unsigned int i = 0; i < bytes; ++i) {
        const Cell& cell = cells[first + i / 2];
        pchCellStr[i] = i % 2 == 0 ? cell.ch : static_cast<char>(cell.attr);
    }
    *pcb = static_cast<USHORT>(bytes);
    return NO_ERROR;
}

APIRET16 VioWrtCharStrAtt(const char* pch, USHORT cb, USHORT usRow, USHORT usColumn, BYTE* pAttr,
                          HVIO)
{
    if (APIRET16 status = CheckPosition(usRow, usColumn))
        return status;
    unsigned int first = usRow * columns + usColumn;
    unsigned int count = std::min<unsigned int>(cb, rows * columns - first);
    for (unsigned int i = 0; i < count; ++i)
        cells[first + i] = Cell{pch[i], *pAttr};
    Paint(first, count);
    return Shown();
}

APIRET16 VioScrollUp(USHORT usTopRow, USHORT usLeftCol, USHORT usBotRow, USHORT usRightCol,
                     USHORT cbLines, BYTE* pCell, HVIO)
{
    if (APIRET16 status = CheckPosition(usTopRow, usLeftCol))
        return status;
    unsigned int bottom = std::min<unsigned int>(usBotRow, rows - 1);
    unsigned int right = std::min<unsigned int>(usRightCol, columns - 1);
    if (bottom < usTopRow || right < usLeftCol)
        return bottom < usTopRow ? ERROR_VIO_ROW : ERROR_VIO_COL;
    unsigned int lines = std::min<unsigned int>(cbLines, bottom - usTopRow + 1);
    unsigned int width = right - usLeftCol + 1;
    for (unsigned int row = usTopRow; row <= bottom; ++row)
        for (unsigned int column = usLeftCol; column <= right; ++column)
            cells[row * columns + column] = row + lines <= bottom
                                                ? cells[(row + lines) * columns + column]
                                                : Cell{static_cast<char>(pCell[0]), pCell[1]};
    if (!haveTerminal) {
        for (unsigned int i = 0; i < lines; ++i)
            TerminalLines("\n");
    } else if (width == columns) {
        // A terminal scroll moves what the terminal shows, lines from before this program too.
        char region[32];
        snprintf(region, sizeof region, "\x1b[%u;%ur", usTopRow + 1u, bottom + 1);
        TerminalLines(region);
        MoveTo(bottom, 0);
        for (unsigned int i = 0; i < lines; ++i)
            TerminalLines("\n");
        TerminalLines("\x1b[r");
        for (unsigned int row = bottom + 1 - lines; row <= bottom; ++row)
            Paint(row * columns, columns);
    } else {
        for (unsigned int row = usTopRow; row <= bottom; ++row)
            Paint(row * columns + usLeftCol, width);
    }
    return ShownWithCursor();
}

// Waits for a key, whatever fWait asks. Cursor-block keys come as 0xE0 and their scan code,
// other keys without a character as 0 and theirs.
APIRET16 KbdCharIn(KBDKEYINFO* pkbci, USHORT, HKBD)
{
    Start();
    ShownWithCursor();
    TerminalKey key;
    if (!TerminalReadKey(&key)) {
        // The keyboard is gone for good: the session ends, and the program with it.
        ScreenEnd();
        signal(SIGHUP, SIG_DFL);
        raise(SIGHUP);
        _exit(128 + SIGHUP);   // the signal was blocked: end all the same
    }
    *pkbci = KBDKEYINFO{};
    pkbci->chChar = key.cursorBlock ? 0xE0 : key.ch;
    pkbci->chScan = key.ch == 0 ? key.scan : 0;
    pkbci->fbStatus = key.ch == 0 ? 0x42 : 0x40;   // a final character; 0x02: an extended key
    return NO_ERROR;
}
