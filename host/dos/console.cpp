// The DOS text screen and keyboard: characters written as cells into video memory at the BIOS
// cursor, keys from the BIOS, and the break key, which ends the run at the next output or key.
// Where standard output is no console (a file, a pipe, a printer), the text goes there through
// DOS instead, plain, without colours, so that it can be kept (under /P to the screen as well).
#include "host/dos/console.h"

#include "host/common.h"
#include "host/dos/bios.h"
#include "host/dos/vectors.h"
#include "host/host.h"
#include "sweep/driver.h"

namespace {
// The screen as the BIOS reports it at start-up; nothing in a run changes it.
uint16_t videoSegment;
uint16_t pageStart;   // offset of the active page in video memory
uint8_t page;
uint8_t columns;
uint8_t rows;

// Redirected output, and the column it reached (from 0).
bool redirected;
uint8_t outColumn;

// Through DOS's character output, which writes to standard output wherever it goes.
void PutRedirected(unsigned char ch)
{
    if (ch == '\a')
        return;
    outColumn = ch == '\r' || ch == '\n' ? 0 : static_cast<uint8_t>(outColumn + 1);
    Registers r{};
    r.ax = 0x0200;
    r.dx = ch;
    Interrupt<0x21>(r);
}

struct Cursor {
    uint8_t row, column;
};

Cursor GetCursor()
{
    Registers r{};
    r.ax = 0x0300;
    r.bx = static_cast<uint16_t>(page << 8);
    Interrupt<0x10>(r);
    return {static_cast<uint8_t>(r.dx >> 8), static_cast<uint8_t>(r.dx)};
}

void SetCursor(Cursor c)
{
    Registers r{};
    r.ax = 0x0200;
    r.bx = static_cast<uint16_t>(page << 8);
    r.dx = static_cast<uint16_t>(c.row << 8 | c.column);
    Interrupt<0x10>(r);
}

// Moves the whole screen up a line; the new bottom line is blank in the current colours.
void ScrollUp()
{
    Registers r{};
    r.ax = 0x0601;
    r.bx = static_cast<uint16_t>(TextAttribute << 8);
    r.dx = static_cast<uint16_t>((rows - 1) << 8 | (columns - 1));
    Interrupt<0x10>(r);
}

void LineDown(Cursor& c)
{
    if (c.row + 1 < rows)
        ++c.row;
    else
        ScrollUp();
}

// The BIOS teletype output sounds the bell for BEL and moves nothing.
void Bell()
{
    Registers r{};
    r.ax = 0x0E07;
    r.bx = static_cast<uint16_t>(page << 8);
    Interrupt<0x10>(r);
}

void Put(unsigned char ch)
{
    if (redirected) {
        PutRedirected(ch);
        // A question is seen where it is answered: under /P the screen shows the run too.
        if (!Driver.PromptMode)
            return;
    }
    Cursor c = GetCursor();
    if (ch == '\r') {
        c.column = 0;
    } else if (ch == '\n') {
        LineDown(c);
    } else if (ch == '\b') {
        if (c.column > 0)
            --c.column;
    } else if (ch == '\a') {
        Bell();
        return;
    } else {
        uint16_t cell = static_cast<uint16_t>(pageStart + (c.row * columns + c.column) * 2);
        PokeWord(videoSegment, cell, static_cast<uint16_t>(TextAttribute << 8 | ch));
        if (++c.column == columns) {
            c.column = 0;
            LineDown(c);
        }
    }
    SetCursor(c);
}

// A break noted since the last output or key ends the run here, in place of that output or key.
void CheckBreak()
{
    if (BreakPressed == 0)
        return;
    BreakPressed = 0;
    Put('^');
    Put('C');
    Put('\r');
    Put('\n');
    Terminate(255);
}
}  // namespace

void ConsoleStart()
{
    Registers r{};
    r.ax = 0x0F00;   // video mode, columns and active page
    Interrupt<0x10>(r);
    columns = static_cast<uint8_t>(r.ax >> 8);
    page = static_cast<uint8_t>(r.bx >> 8);
    // Mode 7 is the monochrome adapter, whose text memory lies elsewhere.
    videoSegment = (r.ax & 0xFF) == 7 ? 0xB000 : 0xB800;
    pageStart = Peek<uint16_t>(0x40, 0x4E);
    // EGA and later BIOSes keep the last row's number here; the older ones leave 0 and have 25.
    uint8_t lastRow = Peek<uint8_t>(0x40, 0x84);
    rows = static_cast<uint8_t>(lastRow == 0 ? 25 : lastRow + 1);

    r = {};
    r.ax = 0x0800;   // character and attribute under the cursor
    r.bx = static_cast<uint16_t>(page << 8);
    Interrupt<0x10>(r);
    TakeStartAttribute(static_cast<unsigned char>(r.ax >> 8));

    // Standard output is the console where DOS calls it a device (bit 7) that is the console's
    // output (bit 1).
    r = {};
    r.ax = 0x4400;
    r.bx = 1;
    redirected = Interrupt<0x21>(r) || (r.dx & 0x82) != 0x82;
}

unsigned int CursorColumn()
{
    return (redirected ? outColumn : GetCursor().column) + 1u;
}

void WriteChar(unsigned char ch)
{
    CheckBreak();
    Put(ch);
}

// Every character is in video memory, or with DOS, as soon as WriteChar returns.
void FlushScreen()
{
}

// The screen is the only place for warnings.
void StartWarning()
{
}

unsigned short WaitForKey()
{
    CheckBreak();
    // A Ctrl-Break during the wait comes back as a key of 0; the run ends at the output or key
    // read that follows it.
    Registers r{};
    r.ax = 0x0000;
    Interrupt<0x16>(r);
    unsigned char ch = static_cast<unsigned char>(r.ax);
    return ch == 0 ? kExtendedKey + (r.ax >> 8) : ch;
}
