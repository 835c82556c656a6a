// Keys from the terminal: single bytes, and the sequences of function and cursor keys read as
// the PC scan codes of those keys.
#include "host/terminal/keys.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include "host/terminal/layer.h"
#include "host/terminal/signals.h"

namespace {

// The PC scan codes of the keys a terminal sends as sequences.
enum : unsigned char {
    kScanF1 = 59,
    kScanF2 = 60,
    kScanF3 = 61,
    kScanF4 = 62,
    kScanF5 = 63,
    kScanF6 = 64,
    kScanF7 = 65,
    kScanF8 = 66,
    kScanF9 = 67,
    kScanF10 = 68,
    kScanHome = 71,
    kScanUp = 72,
    kScanPageUp = 73,
    kScanLeft = 75,
    kScanRight = 77,
    kScanEnd = 79,
    kScanDown = 80,
    kScanPageDown = 81,
    kScanInsert = 82,
    kScanDelete = 83,
    kScanF11 = 133,
    kScanF12 = 134,
};

// A byte read after an Escape that began no key sequence: the start of the next key.
int pushedBack = -1;

// Keys from a file or pipe come a line per answer, at most this many bytes with the line end; the
// last call stopped inside a longer line, whose rest is no answer either.
const unsigned int kLongestLine = 256;
bool inLongLine = false;

// The rest of a key sequence that begins after its introducer stays within this time.
const int kSequenceWait = 50;

struct ScanCode {
    unsigned char scan;
    bool cursorBlock;
};

// Keys that end in a letter: ESC [ A or ESC O A for the arrows, ESC O P for F1, and so on.
ScanCode LetterKey(int final)
{
    switch (final) {
    case 'A': return {kScanUp, true};
    case 'B': return {kScanDown, true};
    case 'C': return {kScanRight, true};
    case 'D': return {kScanLeft, true};
    case 'H': return {kScanHome, true};
    case 'F': return {kScanEnd, true};
    case 'P': return {kScanF1, false};
    case 'Q': return {kScanF2, false};
    case 'R': return {kScanF3, false};
    case 'S': return {kScanF4, false};
    default: return {0, false};
    }
}

// Keys of the form ESC [ n ~.
ScanCode NumberedKey(int n)
{
    switch (n) {
    case 1: case 7: return {kScanHome, true};
    case 2: return {kScanInsert, true};
    case 3: return {kScanDelete, true};
    case 4: case 8: return {kScanEnd, true};
    case 5: return {kScanPageUp, true};
    case 6: return {kScanPageDown, true};
    case 11: return {kScanF1, false};
    case 12: return {kScanF2, false};
    case 13: return {kScanF3, false};
    case 14: return {kScanF4, false};
    case 15: return {kScanF5, false};
    case 17: return {kScanF6, false};
    case 18: return {kScanF7, false};
    case 19: return {kScanF8, false};
    case 20: return {kScanF9, false};
    case 21: return {kScanF10, false};
    case 23: return {kScanF11, false};
    case 24: return {kScanF12, false};
    default: return {0, false};
    }
}

// The key of a sequence after ESC and its introducer '[' or 'O'; scan 0 for one we do not know
// (a modified key we do not map, or a late answer to a cursor query), which is then passed over.
ScanCode ReadSequence(int introducer)
{
    int first = 0;
    bool haveNumber = false, more = false;
    int b = TerminalReadByte(kSequenceWait);
    if (introducer == '[' && b == '[') {
        // The Linux console sends F1 to F5 as ESC [ [ A to ESC [ [ E (their scan codes are in a row).
        int letter = TerminalReadByte(kSequenceWait);
        return letter >= 'A' && letter <= 'E' ? ScanCode{static_cast<unsigned char>(kScanF1 + letter - 'A'), false}
                                              : ScanCode{0, false};
    }
    for (; b >= 0x30 && b <= 0x3F; b = TerminalReadByte(kSequenceWait)) {
        if (b >= '0' && b <= '9' && !more) {
            first = first * 10 + (b - '0');
            haveNumber = true;
        } else {
            more = true;
        }
    }
    if (b == '~')
        return NumberedKey(first);
    if (b == 'R' && haveNumber)
        return {0, false};
    return LetterKey(b);
}

// A request to end that the wait lets go is taken when it comes: a handler breaks a poll, where a
// read would go on.
int ReadByte(int timeout)
{
    pollfd p = {Streams.keyFd, POLLIN, 0};
    int ready;
    while ((ready = poll(&p, 1, timeout)) < 0 && errno == EINTR)
        TerminalLineDone();
    if (ready <= 0)
        return -1;
    unsigned char b;
    ssize_t got;
    while ((got = read(Streams.keyFd, &b, 1)) < 0 && errno == EINTR) {
    }
    return got == 1 ? b : -1;
}

}  // namespace

// A wait for input lets the signals held go: a request to end is taken at once while nothing is
// being done.
int TerminalReadByte(int timeout)
{
    bool held = TerminalLetSignals();
    int b = ReadByte(timeout);
    if (held)
        TerminalHoldSignals();
    return b;
}

bool TerminalKeysTyped()
{
    return Streams.keysFromTerminal;
}

unsigned char TerminalReadLine()
{
    TerminalShowBeforeKey();
    bool inLineBefore = inLongLine;
    unsigned char first = 0;
    unsigned int got = 0;
    int b = 0;
    while (got < kLongestLine && (b = TerminalReadByte(-1)) >= 0) {
        if (got++ == 0)
            first = static_cast<unsigned char>(b);
        if (b == '\n')
            break;
    }
    inLongLine = got == kLongestLine && b != '\n';
    return inLineBefore || inLongLine ? 0 : first;
}

bool TerminalReadKey(TerminalKey* key)
{
    TerminalShowBeforeKey();
    for (;;) {
        int b = pushedBack >= 0 ? pushedBack : TerminalReadByte(-1);
        pushedBack = -1;
        if (b < 0)
            return false;
        *key = {static_cast<unsigned char>(b), 0, false};
        if (b == 0x7F)
            key->ch = 8;   // the Backspace key sends DEL
        if (b != 0x1B)
            return true;
        int next = TerminalReadByte(kSequenceWait);
        if (next != '[' && next != 'O') {
            pushedBack = next;   // a lone Escape, or Escape and another key
            return true;
        }
        ScanCode code = ReadSequence(next);
        if (code.scan != 0) {
            *key = {0, code.scan, code.cursorBlock};
            return true;
        }
    }
}
