/*
 * Folding uses two range checks and a small switch. The comparison rejects unequal lengths first,
 * then folds both sides byte by byte, so it needs no terminator, embedded NULs count and two empty
 * ranges are equal.
 */
#include "TextFold.h"

unsigned char tabrel_fold_byte(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return (unsigned char)(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return (unsigned char)(c + 32);
    switch (c) {
    case 0x8A: return 0x9A; /* S caron */
    case 0x8C: return 0x9C; /* OE */
    case 0x8E: return 0x9E; /* Z caron */
    case 0x9F: return 0xFF; /* Y diaeresis */
    default: return c;
    }
}

int tabrel_equal_nocase(const char* a, size_t alen, const char* b, size_t blen)
{
    if (alen != blen)
        return 0;
    for (size_t i = 0; i < alen; ++i) {
        if (tabrel_fold_byte((unsigned char)a[i]) != tabrel_fold_byte((unsigned char)b[i]))
            return 0;
    }
    return 1;
}
