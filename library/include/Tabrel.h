// Public C interface of the shared library Tabrel (libTabrel.so).
//
// The main program never links against this library: it loads it by file
// name at the first call (see library/loader/TabrelLoader.h). Other clients
// may link or dlopen it; the exports carry plain C names.
#ifndef TABREL_PUBLIC_H
#define TABREL_PUBLIC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TABREL_EXPORT __attribute__((visibility("default")))

/* Report table input records: fixed size, ANSI texts NUL-terminated within
   their field, integers 32-bit little-endian. */
#pragma pack(push, 1)
typedef struct PRMDESCREC {
    char name[16];
    char description[100];
} PRMDESCREC; /* 116 bytes */

typedef struct OPTDESCREC {
    char name[16];
    int32_t value;
    char text[100];
} OPTDESCREC; /* 120 bytes */

typedef struct PRMDATAREC {
    char name[16];
    int32_t point;
    int32_t mark;
    char value[16];
    char units[8];
} PRMDATAREC; /* 48 bytes */
#pragma pack(pop)

/* Size of the value buffer CMReadIniString assumes: 255 characters + NUL. */
#define TABREL_INI_BUFFER_SIZE 256

/* Reads one key of an INI-style file. Returns the value's length, 0 when not
   found or empty. Writes at most TABREL_INI_BUFFER_SIZE bytes: a longer value
   is cut to 255 bytes and the result is the length written. */
TABREL_EXPORT int32_t CMReadIniString(const char* file, const char* section,
                                      const char* key, char* buffer);
/* Same, for a caller buffer of buffer_size bytes (value cut to size - 1;
   nothing is written when buffer_size is 0 or less). */
TABREL_EXPORT int32_t CMReadIniStringN(const char* file, const char* section,
                                       const char* key, char* buffer,
                                       int32_t buffer_size);

/* dBASE III report tables. The file at path is replaced by a complete table
   or, when the table cannot be written, left as it was. */
#define TABREL_TABLE_OK 0
#define TABREL_TABLE_NOT_CREATED 1      /* folder missing, not writable, ... */
#define TABREL_TABLE_NOT_WRITTEN 2      /* write failed; nothing replaced */
#define TABREL_TABLE_NUMBER_TOO_WIDE 3  /* written; a number wider than its
                                           column was left blank */
TABREL_EXPORT int32_t CreatePrmDesc(const char* path, const PRMDESCREC* records, int32_t count);
TABREL_EXPORT int32_t CreateOptDesc(const char* path, const OPTDESCREC* records, int32_t count);
TABREL_EXPORT int32_t CreatePrmData(const char* path, const PRMDATAREC* records, int32_t count);

/* CRC-32/MPEG-2. */
TABREL_EXPORT void init_crc(void);
TABREL_EXPORT uint32_t crcupdate(int32_t byte, uint32_t crc);
TABREL_EXPORT uint32_t memcrc(const void* buffer, int32_t length);
TABREL_EXPORT uint32_t filecheck(const char* path);

/* Small key store (in place of a registry), kept in files below
   $XDG_CONFIG_HOME (or ~/.config)/KavelinPlus/keys; subkey is a
   backslash-separated key path. ReadPalvexKey copies the value's text (at
   most 39 characters, no terminator added) and returns its length + 1, 0 when
   the key or value is missing or longer than 39 characters; a value_name of
   NULL or "" names the default value. SetPalvexKey stores text as the key's
   default value and returns strlen(text), 0 when not stored. The caller's
   buffer of ReadPalvexKey must hold 39 characters. */
TABREL_EXPORT int32_t ReadPalvexKey(const char* subkey, const char* value_name, char* buffer);
TABREL_EXPORT int32_t SetPalvexKey(const char* subkey, const char* text);

#ifdef __cplusplus
}
#endif

#endif
