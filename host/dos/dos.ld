/* Layout of a DOS program of this project: a 32-byte MZ header, then one 64 KB segment that
   holds the program segment prefix, code and data, zeroed data and a 16 KB stack. The header
   asks DOS for exactly the memory the program uses, so DOS refuses to start it when that much
   is not free, and the rest stays free for other programs. The linker writes ELF, for which
   --gc-sections drops what nothing calls (it cannot for binary output); objcopy then takes the
   loaded bytes, header first. */
ENTRY(_start)

HEADER_SIZE = 32;
STACK_SIZE = 16384;

SECTIONS
{
    .header 0 : AT(0) {
        SHORT(0x5A4D)                     /* "MZ" */
        SHORT(FILE_SIZE % 512)            /* bytes in the last 512-byte page */
        SHORT((FILE_SIZE + 511) / 512)    /* 512-byte pages in the file */
        SHORT(0)                          /* relocations: the code names no segment */
        SHORT(HEADER_SIZE / 16)           /* header size in paragraphs */
        SHORT(EXTRA_PARAGRAPHS)           /* memory needed beyond the image ... */
        SHORT(EXTRA_PARAGRAPHS)           /* ... and no more */
        SHORT(0xFFF0)                     /* SS: 16 paragraphs below the image, the PSP */
        SHORT(__stack_top)                /* SP */
        SHORT(0)                          /* checksum, unused */
        SHORT(0x100)                      /* IP */
        SHORT(0xFFF0)                     /* CS: the PSP as well */
        SHORT(0x1C)                       /* where the (empty) relocation table starts */
        SHORT(0)                          /* overlay number */
        . = HEADER_SIZE;
    }

    /* The program segment prefix fills the segment's first 256 bytes. */
    CommandTail = 0x80;

    .image 0x100 : AT(HEADER_SIZE) {
        KEEP(*(.text.start))
        *(.text .text.*)
        *(.rodata .rodata.*)
        *(.data .data.*)
        /* Nothing here runs constructors: there must be none. */
        __constructors = .;
        *(.init_array*) *(.ctors*)
        ASSERT(. == __constructors, "static constructors would not run");
    }
    __image_end = .;

    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }
    __stack_top = ALIGN(16) + STACK_SIZE;

    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}

FILE_SIZE = HEADER_SIZE + (__image_end - 0x100);
EXTRA_PARAGRAPHS = (__stack_top - __image_end + 15) / 16;
ASSERT(__stack_top <= 0xFFFE, "the program does not fit in one 64 KB segment")
