// The host operations that are the same on every platform.
#include "host/common.h"

#include "host/host.h"
#include "util/strings.h"

unsigned char TextAttribute = 0x07;

// A key without a character whose 0 ReadKey has given, its scan code to come at the next call;
// 0 when there is none.
static unsigned short pendingKey;

void SetForeground(unsigned char colour)
{
    TextAttribute = static_cast<unsigned char>((TextAttribute & 0x70) | colour);
}

void SetBackground(unsigned char colour)
{
    TextAttribute = static_cast<unsigned char>((TextAttribute & 0x8F) | (colour << 4));
}

void WriteText(Text s)
{
    for (unsigned int i = 0; i < s.len; ++i)
        WriteChar(s.ch[i]);
    FlushScreen();
}

void EndLine()
{
    WriteChar('\r');
    WriteChar('\n');
    FlushScreen();
}

unsigned char ReadKey()
{
    unsigned short key = pendingKey;
    pendingKey = 0;
    if (key == 0) {
        key = WaitForKey();
        if (key >= kExtendedKey) {
            pendingKey = key;
            return 0;
        }
    }
    return static_cast<unsigned char>(key);
}

unsigned char UpperChar(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 0x20) : c;
}

// The path with empty and "." components dropped and each ".." taken back. A relative path keeps
// the ".." it cannot take back; an absolute one stops at the root. The result is built in place,
// each component with the separator before it, so it is at most one longer than the path.
static Text NormalPath(const Text& path)
{
    bool absolute = path.len > 0 && path.ch[0] == kPathSeparator;
    Text out;
    unsigned int length = 0;
    unsigned int kept = 0;   // components at the start of out that a ".." cannot take back
    unsigned int i = 0;
    while (i < path.len) {
        unsigned int start = i;
        while (i < path.len && path.ch[i] != kPathSeparator)
            ++i;
        unsigned int size = i - start;
        const unsigned char* part = path.ch + start;
        ++i;
        if (size == 0 || (size == 1 && part[0] == '.'))
            continue;
        if (size == 2 && part[0] == '.' && part[1] == '.') {
            if (length > kept) {
                while (out.ch[--length] != kPathSeparator) {
                }
                continue;
            }
            if (absolute)
                continue;
            kept = length + 3;
        }
        out.ch[length++] = kPathSeparator;
        for (unsigned int k = 0; k < size; ++k)
            out.ch[length++] = part[k];
    }
    out.len = static_cast<unsigned char>(length);
    return out;
}

static bool HasDrive(const Text& t)
{
    return kHasDrives && t.len >= 2 && t.ch[1] == ':';
}

bool SameDirByName(Text dir, const Text& curDir)
{
    // A current directory given without its drive (a path too long to hold, given as ".") can
    // only be reached by a relative directory part.
    Text base = HasDrive(curDir) ? TextFrom(curDir, 3) : curDir;
    if (HasDrive(dir)) {
        if (!HasDrive(curDir) || LowerStr(dir).ch[0] != LowerStr(curDir).ch[0])
            return false;
        dir = TextFrom(dir, 3);
    }
    Text full;
    if (dir.len > 0 && dir.ch[0] == kPathSeparator)
        full = dir;
    else if (base.len + dir.len < 255)
        full = Join(base, dir);
    else
        return false;   // too long to resolve: better refused than guessed
    return SameText(NormalPath(LowerStr(full)), NormalPath(LowerStr(base)));
}
