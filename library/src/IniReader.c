/* CMReadIniString: reads one key of an INI-style script.

   The whole file is read into memory on every call and scanned byte by byte,
   so scripts of any length work and nothing is cached between calls. The
   scanning rules are deliberately the ones the definition scripts are
   written for, not those of a general INI parser: a value ends only at CR or
   ';', an unterminated last line is not found, sections of the same name act
   as one. */
#include "Tabrel.h"
#include "TextFold.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

enum ScanState { SECTION_SEARCH, KEY_SEARCH, VALUE_READING };

static int is_blank(char c) { return c == ' '; }

/* Reads the whole file; returns NULL (and *size 0) when it cannot be opened
   or read, or is empty. */
static char* read_whole_file(const char* path, size_t* size)
{
    *size = 0;
    FILE* f = fopen(path, "rb");
    if (!f)
        return NULL;
    /* Size the block from the file's size; keep reading to the real end in
       case the file grows meanwhile. */
    struct stat st;
    size_t capacity = 0;
    if (fstat(fileno(f), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            fclose(f);
            return NULL;
        }
        if (S_ISREG(st.st_mode) && st.st_size > 0)
            capacity = (size_t)st.st_size + 1;
    }
    size_t used = 0;
    char* data = capacity ? (char*)malloc(capacity) : NULL;
    if (capacity && !data) {
        fclose(f);
        return NULL;
    }
    for (;;) {
        if (used == capacity) {
            size_t grown = capacity ? capacity * 2 : 64 * 1024;
            char* bigger = (char*)realloc(data, grown);
            if (!bigger) {
                free(data);
                fclose(f);
                return NULL;
            }
            data = bigger;
            capacity = grown;
        }
        size_t n = fread(data + used, 1, capacity - used, f);
        used += n;
        if (n == 0) {
            if (ferror(f)) {
                free(data);
                fclose(f);
                return NULL;
            }
            break;
        }
    }
    fclose(f);
    if (used == 0) {
        free(data);
        return NULL;
    }
    *size = used;
    return data;
}

/* The key text [begin, end) with blanks dropped at both ends. */
static void trim_blanks(const char* data, size_t* begin, size_t* end)
{
    while (*end > *begin && is_blank(data[*end - 1]))
        --*end;
    while (*begin < *end && is_blank(data[*begin]))
        ++*begin;
}

/* Scans data for section/key. On success stores the value's start and
   length and returns 1; returns 0 when the value is not found or does not
   end before the end of the data. */
static int scan(const char* data, size_t size, const char* section, const char* key,
                size_t* value_start, size_t* value_length)
{
    const size_t section_len = strlen(section);
    const size_t key_len = strlen(key);

    enum ScanState state = SECTION_SEARCH;
    int section_start_set = 0;
    size_t section_start = 0;
    int key_start_set = 0; /* an '=' on this line may still start a key */
    size_t key_start = 0;
    int line_has_key = 0;
    size_t val_start = 0;
    size_t val_count = 0;

    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        switch (state) {
        case SECTION_SEARCH:
            if (c == '[') {
                section_start = i + 1;
                section_start_set = 1;
            } else if (c == ']' && section_start_set) {
                if (tabrel_equal_nocase(data + section_start, i - section_start, section, section_len)) {
                    state = KEY_SEARCH;
                    /* Text after the ']' on the header line counts as the
                       start of a key line. */
                    key_start = i + 1;
                    key_start_set = 1;
                    line_has_key = 0;
                } else {
                    section_start_set = 0;
                }
            }
            break;
        case KEY_SEARCH:
            if (c == '\r' || c == '\n') {
                key_start = i + 1;
                key_start_set = 1;
                line_has_key = 0;
            } else if (c == '=') {
                if (!key_start_set)
                    break;
                size_t b = key_start;
                size_t e = i;
                trim_blanks(data, &b, &e);
                if (tabrel_equal_nocase(data + b, e - b, key, key_len)) {
                    val_start = i + 1;
                    val_count = 0;
                    state = VALUE_READING;
                } else {
                    key_start_set = 0;
                    if (e > b)
                        line_has_key = 1;
                }
            } else if (c == '[') {
                if (!line_has_key) {
                    section_start = i + 1;
                    section_start_set = 1;
                    state = SECTION_SEARCH;
                }
            }
            break;
        case VALUE_READING:
            if (c == '\r' || c == ';') {
                *value_start = val_start;
                *value_length = i - val_start;
                return 1;
            }
            if (is_blank(c)) {
                if (val_count == 0)
                    val_start = i + 1;
            } else {
                ++val_count;
            }
            break;
        }
    }
    return 0;
}

TABREL_EXPORT int32_t CMReadIniStringN(const char* file, const char* section, const char* key,
                                       char* buffer, int32_t buffer_size)
{
    if (!file || !section || !key || !buffer || buffer_size <= 0)
        return 0;
    size_t size = 0;
    char* data = read_whole_file(file, &size);
    if (!data)
        return 0;
    size_t start = 0;
    size_t length = 0;
    int32_t result = 0;
    if (scan(data, size, section, key, &start, &length)) {
        /* Cut the value to the caller's buffer, keeping room for the NUL. */
        if (length > (size_t)(buffer_size - 1))
            length = (size_t)(buffer_size - 1);
        memcpy(buffer, data + start, length);
        buffer[length] = '\0';
        result = (int32_t)length;
    }
    free(data);
    return result;
}

TABREL_EXPORT int32_t CMReadIniString(const char* file, const char* section, const char* key,
                                      char* buffer)
{
    return CMReadIniStringN(file, section, key, buffer, TABREL_INI_BUFFER_SIZE);
}
