// The memory routines that g++ calls on its own even in freestanding code (to copy a Text, say).
// Compiled with -fno-tree-loop-distribute-patterns, or g++ would turn these loops back into calls.
#include <stddef.h>

extern "C" {

void* memcpy(void* dest, const void* src, size_t n)
{
    unsigned char* d = static_cast<unsigned char*>(dest);
    const unsigned char* s = static_cast<const unsigned char*>(src);
    while (n-- > 0)
        *d++ = *s++;
    return dest;
}

void* memmove(void* dest, const void* src, size_t n)
{
    unsigned char* d = static_cast<unsigned char*>(dest);
    const unsigned char* s = static_cast<const unsigned char*>(src);
    if (d < s)
        return memcpy(dest, src, n);
    while (n-- > 0)
        d[n] = s[n];
    return dest;
}

void* memset(void* dest, int c, size_t n)
{
    unsigned char* d = static_cast<unsigned char*>(dest);
    while (n-- > 0)
        *d++ = static_cast<unsigned char>(c);
    return dest;
}

int memcmp(const void* a, const void* b, size_t n)
{
    const unsigned char* x = static_cast<const unsigned char*>(a);
    const unsigned char* y = static_cast<const unsigned char*>(b);
    for (; n > 0; --n, ++x, ++y)
        if (*x != *y)
            return *x - *y;
    return 0;
}
}
