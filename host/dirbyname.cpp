// IsRunDirectory for hosts whose file systems ignore letter case: the directory part is resolved
// against the current directory as text, with "." and ".." taken as they stand and A-Z in either
// case.
#include "host/host.h"
#include "util/strings.h"

// The path with empty and "." components dropped and each ".." taken back. A relative path keeps
// the ".." it cannot take back; an absolute one stops at the root. The result is built in place,
// each component with the separator before it, so it is at most one longer than the path.
static Text NormalPath(const Text& path)
{
    bool absolute = path.len > 0 && IsSeparator(path.ch[0]);
    Text out;
    unsigned int length = 0;
    unsigned int kept = 0;   // components at the start of out that a ".." cannot take back
    unsigned int i = 0;
    while (i < path.len) {
        unsigned int start = i;
        while (i < path.len && !IsSeparator(path.ch[i]))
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

static bool IsAbsolute(const Text& t)
{
    return t.len > 0 && IsSeparator(t.ch[0]);
}

bool IsRunDirectory(const Text& part, const Text& curDir)
{
    // A current directory given without its drive (a path too long to hold, given as ".") can
    // only be reached by a relative directory part.
    Text base = HasDrive(curDir) ? TextFrom(curDir, 3) : curDir;
    Text dir = part;
    if (HasDrive(dir)) {
        if (!HasDrive(curDir) || LowerStr(dir).ch[0] != LowerStr(curDir).ch[0])
            return false;
        dir = TextFrom(dir, 3);
    }
    Text ownPath = NormalPath(LowerStr(base)), given = NormalPath(LowerStr(dir));
    if (IsAbsolute(dir))
        return IsAbsolute(base) && SameText(given, ownPath);
    // A relative part is resolved on its own, never joined to the current path, which together
    // may pass 255 characters: each of its leading ".." takes a component off the end of the
    // current path (none past the root; above a path given as ".", nothing is known), and what
    // follows them must then be those very components.
    unsigned int at = 0, cut = ownPath.len;
    while (at + 3 <= given.len && given.ch[at + 1] == '.' && given.ch[at + 2] == '.' &&
           (at + 3 == given.len || given.ch[at + 3] == kPathSeparator)) {
        if (cut == 0 && !IsAbsolute(base))
            return false;
        while (cut > 0 && ownPath.ch[--cut] != kPathSeparator) {
        }
        at += 3;
    }
    return SameText(TextFrom(ownPath, cut + 1), TextFrom(given, at + 1));
}
