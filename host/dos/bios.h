// Calls into DOS and the PC BIOS, and access to memory outside the program's one segment.
#pragma once
#include <stdint.h>

// The registers a DOS or BIOS function takes and gives back.
struct Registers {
    uint16_t ax, bx, cx, dx, si, di;
};

// A handler address as the interrupt table holds it.
struct FarPointer {
    uint16_t offset, segment;
};

// Raises software interrupt Number with r and gives the carry flag, which DOS sets on failure.
// One copy per interrupt, which moves r to the registers and back itself: left to the compiler,
// six register operands and the pointer to r spill to the stack. BP is kept around the call
// because some BIOSes lose it in their scroll function.
template <unsigned char Number>
__attribute__((noinline)) bool Interrupt(Registers& r)
{
    Registers* p = &r;
    bool carry;
    asm volatile("pushw %%di\n\t"
                 "movw (%%di), %%ax\n\t"
                 "movw 2(%%di), %%bx\n\t"
                 "movw 4(%%di), %%cx\n\t"
                 "movw 6(%%di), %%dx\n\t"
                 "movw 8(%%di), %%si\n\t"
                 "movw 10(%%di), %%di\n\t"
                 "pushw %%bp\n\t"
                 "int %[number]\n\t"
                 "popw %%bp\n\t"
                 // None of what follows changes the carry flag.
                 "xchgw %%di, (%%esp)\n\t"
                 "movw %%ax, (%%di)\n\t"
                 "movw %%bx, 2(%%di)\n\t"
                 "movw %%cx, 4(%%di)\n\t"
                 "movw %%dx, 6(%%di)\n\t"
                 "movw %%si, 8(%%di)\n\t"
                 "popw 10(%%di)"
                 : "+D"(p), "=@ccc"(carry)
                 : [number] "i"(Number)
                 : "ax", "bx", "cx", "dx", "si", "memory");
    return carry;
}

// The offset of an object or a routine in the program's segment, where DOS wants an address.
inline uint16_t Offset(const void* p)
{
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

inline uint16_t CodeSegment()
{
    uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

// Memory of other segments (the BIOS data area, video memory) goes through FS, which the
// compiler's code never uses. T is uint8_t or uint16_t.
template <typename T>
inline T Peek(uint16_t segment, uint16_t offset)
{
    T value;
    asm volatile("movw %1, %%fs\n\tmov %%fs:(%k2), %0"
                 : "=q"(value)
                 : "r"(segment), "r"(static_cast<uint32_t>(offset))
                 : "memory");
    return value;
}

inline void PokeWord(uint16_t segment, uint16_t offset, uint16_t value)
{
    asm volatile("movw %0, %%fs\n\tmovw %1, %%fs:(%k2)"
                 :
                 : "r"(segment), "r"(value), "r"(static_cast<uint32_t>(offset))
                 : "memory");
}

// INT 21h 35h gives the vector in ES:BX, and the compiler's code needs ES kept.
inline FarPointer GetVector(uint8_t number)
{
    FarPointer vector;
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %1\n\tpopw %%es"
                 : "=b"(vector.offset), "=r"(vector.segment)
                 : "a"(static_cast<uint16_t>(0x3500 | number))
                 : "memory");
    return vector;
}

// INT 21h 25h takes the vector in DS:DX, and the compiler's code needs DS kept.
inline void SetVector(uint8_t number, FarPointer vector)
{
    asm volatile("pushw %%ds\n\tmovw %%cx, %%ds\n\tint $0x21\n\tpopw %%ds"
                 :
                 : "a"(static_cast<uint16_t>(0x2500 | number)), "d"(vector.offset),
                   "c"(vector.segment)
                 : "memory");
}
