// The DOS host's run directory: the current directory of a drive, through INT 21h.
#include "host/dos/bios.h"
#include "host/host.h"

Text GetCurDir(unsigned char drive)
{
    Registers r{};
    if (drive == 0) {
        r.ax = 0x1900;   // the current drive, 0 for A
        Interrupt<0x21>(r);
        drive = static_cast<unsigned char>((r.ax & 0xFF) + 1);
    }
    // DOS puts the path, without drive and leading backslash and at most 63 characters with its
    // NUL, after the three characters of the drive.
    Text dir;
    dir.ch[0] = static_cast<unsigned char>('A' + drive - 1);
    dir.ch[1] = ':';
    dir.ch[2] = '\\';
    r.ax = 0x4700;
    r.dx = drive;
    r.si = Offset(dir.ch + 3);
    if (Interrupt<0x21>(r))
        dir.ch[3] = 0;
    dir.len = 3;
    while (dir.ch[dir.len] != 0)
        ++dir.len;
    return dir;
}
