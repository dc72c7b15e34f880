/* Letter-case folding of single-byte Windows-1252 text, as the key and
   section names of scripts and key-store paths are compared. */
#ifndef TABREL_TEXT_FOLD_H
#define TABREL_TEXT_FOLD_H

#include <stddef.h>

/* Lower-case form of one byte: ASCII letters, the Latin-1 letters
   0xC0..0xDE (except the multiplication sign 0xD7) and the Windows-1252
   letter pairs S/Z caron, OE ligature and Y diaeresis. */
unsigned char tabrel_fold_byte(unsigned char c);

/* Non-zero when a[0..alen) and b[0..blen) are equal ignoring letter case. */
int tabrel_equal_nocase(const char* a, size_t alen, const char* b, size_t blen);

#endif
