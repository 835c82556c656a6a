// The OS/2 system calls this program uses, declared from their documented behaviour.
#pragma once
#include <stdint.h>

// The system's linkage convention for these entry points (32-bit for DOSCALLS, 16-bit thunks
// for VIOCALLS and KBDCALLS) is the toolchain's business; here they are plain C functions.
extern "C" {

typedef uint8_t BYTE;
typedef uint8_t UCHAR;
typedef uint16_t USHORT;
typedef int16_t SHORT;
typedef uint32_t ULONG;
typedef ULONG APIRET;
typedef USHORT APIRET16;
typedef ULONG HDIR;
typedef USHORT HVIO;
typedef USHORT HKBD;

const APIRET NO_ERROR = 0;
const APIRET ERROR_FILE_NOT_FOUND = 2;
const APIRET ERROR_PATH_NOT_FOUND = 3;
const APIRET ERROR_ACCESS_DENIED = 5;
const APIRET ERROR_INVALID_HANDLE = 6;
const APIRET ERROR_INVALID_DRIVE = 15;
const APIRET ERROR_NO_MORE_FILES = 18;
const APIRET ERROR_BUFFER_OVERFLOW = 111;
const APIRET ERROR_INVALID_NAME = 123;
const APIRET ERROR_NO_MORE_SEARCH_HANDLES = 113;
const APIRET ERROR_INVALID_LEVEL = 124;
const APIRET16 ERROR_VIO_ROW = 358;
const APIRET16 ERROR_VIO_COL = 359;

// File attribute bits, as in a directory entry and in a search's attribute mask.
const ULONG FILE_READONLY = 0x01;
const ULONG FILE_HIDDEN = 0x02;
const ULONG FILE_SYSTEM = 0x04;
const ULONG FILE_DIRECTORY = 0x10;
const ULONG FILE_ARCHIVED = 0x20;

const HDIR HDIR_CREATE = 0xFFFFFFFF;   // DosFindFirst: the system allocates a new handle
const ULONG FIL_STANDARD = 1;
const ULONG CCHMAXPATH = 260;          // longest path with its NUL
const ULONG CCHMAXPATHCOMP = 256;      // longest name component with its NUL
// The most that DosExecPgm passes as a program's command line (its name, the arguments and
// their NULs): 32 KB, beside as much again for the environment.
const ULONG kCommandLineMax = 32 * 1024;
const ULONG EXIT_PROCESS = 1;
const USHORT IO_WAIT = 0;

struct FDATE {
    USHORT day : 5, month : 4, year : 7;   // year counted from 1980
};
struct FTIME {
    USHORT twosecs : 5, minutes : 6, hours : 5;
};

// One entry of a search at FIL_STANDARD.
struct FILEFINDBUF3 {
    ULONG oNextEntryOffset;   // 0: the last record in the buffer
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
    UCHAR cchName;
    char achName[CCHMAXPATHCOMP];
};

struct DATETIME {
    UCHAR hours, minutes, seconds, hundredths;
    UCHAR day, month;
    USHORT year;
    SHORT timezone;   // minutes west of UTC
    UCHAR weekday;    // 0 is Sunday
};

struct TIB2;
struct TIB {
    void* tib_pexchain;
    void* tib_pstack;
    void* tib_pstacklimit;
    TIB2* tib_ptib2;
    ULONG tib_version;
    ULONG tib_ordinal;
};

struct PIB {
    ULONG pib_ulpid;
    ULONG pib_ulppid;
    ULONG pib_hmte;
    char* pib_pchcmd;   // the program's name, a NUL, its arguments, two NULs
    char* pib_pchenv;
    ULONG pib_flstatus;
    ULONG pib_ultype;
};

struct KBDKEYINFO {
    UCHAR chChar;   // 0 or 0xE0 with a scan code: a key without a character
    UCHAR chScan;
    UCHAR fbStatus;
    UCHAR bNlsShift;
    USHORT fsState;
    ULONG time;
};

// DOSCALLS. The search returns at most *pcFileNames records into pfindbuf and sets the count;
// a status other than 0 means no handle was allocated.
APIRET DosFindFirst(const char* pszFileSpec, HDIR* phdir, ULONG flAttribute, void* pfindbuf,
                    ULONG cbBuf, ULONG* pcFileNames, ULONG ulInfoLevel);
APIRET DosFindNext(HDIR hDir, void* pfindbuf, ULONG cbfindbuf, ULONG* pcFileNames);
APIRET DosFindClose(HDIR hDir);
APIRET DosDelete(const char* pszFile);
// Drive numbers count from 1 for A:; the map has bit 0 for A:.
APIRET DosQueryCurrentDisk(ULONG* pdisknum, ULONG* plogical);
// The path without drive and leading backslash; *pcbBuf in: the buffer's size, out: the length.
APIRET DosQueryCurrentDir(ULONG disknum, BYTE* pBuf, ULONG* pcbBuf);
APIRET DosGetDateTime(DATETIME* pdt);
APIRET DosGetInfoBlocks(TIB** pptib, PIB** pppib);
[[noreturn]] void DosExit(ULONG action, ULONG result);

// VIOCALLS: rows and columns count from 0; the handle is 0 for the session's own screen.
APIRET16 VioGetCurPos(USHORT* pusRow, USHORT* pusColumn, HVIO hvio);
APIRET16 VioSetCurPos(USHORT usRow, USHORT usColumn, HVIO hvio);
// Cells are character and attribute bytes; *pcb in: the buffer's size, out: the bytes read.
APIRET16 VioReadCellStr(char* pchCellStr, USHORT* pcb, USHORT usRow, USHORT usColumn, HVIO hvio);
// Writes the characters in one attribute from the position on, wrapping at the line's end and
// stopping at the screen's; the cursor does not move.
APIRET16 VioWrtCharStrAtt(const char* pch, USHORT cb, USHORT usRow, USHORT usColumn, BYTE* pAttr,
                          HVIO hvio);
// Scrolls the rectangle up by cbLines, filling the lines that come in with the cell; values
// beyond the screen mean its last row or column.
APIRET16 VioScrollUp(USHORT usTopRow, USHORT usLeftCol, USHORT usBotRow, USHORT usRightCol,
                     USHORT cbLines, BYTE* pCell, HVIO hvio);

// KBDCALLS.
APIRET16 KbdCharIn(KBDKEYINFO* pkbci, USHORT fWait, HKBD hkbd);

}  // extern "C"
