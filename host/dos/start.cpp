// The entry of a DOS program of this project, before any compiled code runs.
//
// The MZ header that dos.ld writes makes DOS start the program with CS, DS, ES and SS all at its
// program segment prefix and SP at the top of its 16 KB stack: the one 64 KB segment that the
// code of g++ -m16 assumes.

extern "C" [[noreturn]] void ProgramMain();

extern "C" __attribute__((naked, noreturn, section(".text.start"))) void _start()
{
    asm(// The compiler's string instructions count upwards, and it addresses the stack through
        // all of ESP, whose upper half DOS does not clear.
        "cld\n\t"
        "movzwl %sp, %esp\n\t"
        // DOS loads the file's bytes only: what lies beyond them must start out zero.
        "movw $__bss_start, %di\n\t"
        "movw $__bss_end, %cx\n\t"
        "subw %di, %cx\n\t"
        "xorb %al, %al\n\t"
        "rep stosb\n\t"
        "calll ProgramMain");
}
