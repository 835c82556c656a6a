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
// BP is kept around the call because some BIOSes lose it in their scroll function.
template <unsigned char Number>
inline bool Interrupt(Registers& r)
{
    bool carry;
    asm volatile("pushw %%bp\n\tint %[number]\n\tpopw %%bp"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di),
                   "=@ccc"(carry)
                 : [number] "i"(Number)
                 : "memory");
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
