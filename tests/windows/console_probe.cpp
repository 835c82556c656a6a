// Runs a program on this console after setting its colours and input mode, and tells what they
// are once it has ended, however it ended: "attribute=0x.. mode=0x.. status=0x...", the dot its end.
#include <windows.h>

#include <stdio.h>

// Ctrl-C is for the program; this one only waits for it.
static BOOL WINAPI Handled(DWORD)
{
    return TRUE;
}

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: console_probe ATTRIBUTE COMMAND-LINE\n");
        return 2;
    }
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    SetConsoleTextAttribute(out, static_cast<WORD>(wcstoul(argv[1], nullptr, 16)));
    SetConsoleMode(in, ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
    SetConsoleCtrlHandler(Handled, TRUE);
    // The command line of the program: what follows the attribute, as it was typed.
    wchar_t* line = GetCommandLineW();
    for (int skip = 0; skip < 2; ++skip) {
        bool quoted = false;
        while (*line != 0 && (quoted || (*line != ' ' && *line != '\t'))) {
            quoted = *line == '"' ? !quoted : quoted;
            ++line;
        }
        while (*line == ' ' || *line == '\t')
            ++line;
    }
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    PROCESS_INFORMATION child;
    if (!CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &child)) {
        fprintf(stderr, "cannot start: %lu\n", GetLastError());
        return 2;
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status, mode;
    GetExitCodeProcess(child.hProcess, &status);
    GetConsoleMode(in, &mode);
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(out, &info);
    SetConsoleTextAttribute(out, 0x07);
    printf("\r\nattribute=0x%02x mode=0x%lx status=0x%lx.\r\n", info.wAttributes, mode, status);
    return 0;
}
