/* The three dBASE III report tables, written through shapelib's DBF API.

   A table is written to a fresh file beside the target and renamed over it
   once complete, so the target name is used exactly as given (the DBF layer
   would otherwise force a lower-case ".dbf" extension) and a reader never
   sees a half-written table. Every step is checked: a table that could not
   be written gives a non-zero result. */
#define _GNU_SOURCE
#include "Tabrel.h"

#include <shapefil.h>

#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#define MAX_COLUMNS 5
#define MAX_WIDTH 100

typedef struct Column {
    const char* name;
    char type;        /* 'C' character, 'N' numeric with 0 decimals */
    int width;
    size_t offset;    /* of the source field in the input record */
    size_t size;      /* of the source field (texts only) */
} Column;

typedef struct TableSchema {
    const Column* columns;
    int column_count;
    size_t record_size;
} TableSchema;

static const Column prmdesc_columns[] = {
    {"PRMNAME", 'C', 15, offsetof(PRMDESCREC, name), sizeof(((PRMDESCREC*)0)->name)},
    {"PRMDESC", 'C', 100, offsetof(PRMDESCREC, description), sizeof(((PRMDESCREC*)0)->description)},
};

static const Column optdesc_columns[] = {
    {"PRMNAME", 'C', 15, offsetof(OPTDESCREC, name), sizeof(((OPTDESCREC*)0)->name)},
    {"OPTVALUE", 'N', 8, offsetof(OPTDESCREC, value), 4},
    {"OPTDESC", 'C', 100, offsetof(OPTDESCREC, text), sizeof(((OPTDESCREC*)0)->text)},
};

static const Column prmdata_columns[] = {
    {"PRMNAME", 'C', 15, offsetof(PRMDATAREC, name), sizeof(((PRMDATAREC*)0)->name)},
    {"POINT", 'N', 8, offsetof(PRMDATAREC, point), 4},
    {"MARK", 'N', 8, offsetof(PRMDATAREC, mark), 4},
    {"VALUE", 'C', 15, offsetof(PRMDATAREC, value), sizeof(((PRMDATAREC*)0)->value)},
    {"UNITS", 'C', 8, offsetof(PRMDATAREC, units), sizeof(((PRMDATAREC*)0)->units)},
};

_Static_assert(sizeof(PRMDESCREC) == 116, "PRMDESCREC is a 116-byte record");
_Static_assert(sizeof(OPTDESCREC) == 120, "OPTDESCREC is a 120-byte record");
_Static_assert(sizeof(PRMDATAREC) == 48, "PRMDATAREC is a 48-byte record");

/* Creates a new empty file named "<path>-XXXXXX.dbf" (X random) and stores
   its name in out. Returns 0 on success. */
static int create_work_file(const char* path, char* out, size_t out_size)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned counter;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    unsigned long seed = (unsigned long)now.tv_nsec ^ ((unsigned long)getpid() << 16) ^
                         (unsigned long)(uintptr_t)out;
    for (int attempt = 0; attempt < 100; ++attempt) {
        seed = seed * 6364136223846793005ul + 1442695040888963407ul + __atomic_add_fetch(&counter, 1, __ATOMIC_RELAXED);
        char tag[7];
        unsigned long bits = seed >> 16;
        for (int i = 0; i < 6; ++i) {
            tag[i] = letters[bits % 36];
            bits /= 36;
        }
        tag[6] = '\0';
        int n = snprintf(out, out_size, "%s-%s.dbf", path, tag);
        if (n < 0 || (size_t)n >= out_size)
            return -1;
        int fd = open(out, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            return 0;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

/* Text of one column, exactly `width` bytes: texts left-aligned, blank
   padded and cut; numbers right-aligned. Returns 0, or 1 when a number
   does not fit its column (the field is then left blank). */
static int format_field(const Column* column, const unsigned char* record, char* out)
{
    memset(out, ' ', (size_t)column->width);
    out[column->width] = '\0';
    if (column->type == 'C') {
        const char* text = (const char*)record + column->offset;
        size_t length = strnlen(text, column->size);
        if (length > (size_t)column->width)
            length = (size_t)column->width;
        memcpy(out, text, length);
        return 0;
    }
    int32_t value;
    memcpy(&value, record + column->offset, sizeof value);
    char number[16];
    int n = snprintf(number, sizeof number, "%*d", column->width, (int)value);
    if (n != column->width)
        return 1;
    memcpy(out, number, (size_t)n);
    return 0;
}

static int32_t write_table(const char* path, const TableSchema* schema, const void* records, int32_t count)
{
    if (!path || !*path)
        return TABREL_TABLE_NOT_CREATED;
    if (count > 0 && !records)
        return TABREL_TABLE_NOT_WRITTEN;
    if (count < 0)
        count = 0;

    char work_path[4096 + 16];
    if (create_work_file(path, work_path, sizeof work_path) != 0)
        return TABREL_TABLE_NOT_CREATED;

    DBFHandle dbf = DBFCreate(work_path);
    if (!dbf) {
        unlink(work_path);
        return TABREL_TABLE_NOT_CREATED;
    }

    time_t seconds = time(NULL);
    struct tm today;
    if (localtime_r(&seconds, &today))
        DBFSetLastModifiedDate(dbf, today.tm_year, today.tm_mon + 1, today.tm_mday);

    int ok = 1;
    int number_too_wide = 0;
    int fields[MAX_COLUMNS];
    long record_length = 1; /* deletion flag */
    for (int c = 0; c < schema->column_count; ++c) {
        const Column* column = &schema->columns[c];
        fields[c] = DBFAddNativeFieldType(dbf, column->name, column->type, column->width, 0);
        if (fields[c] < 0)
            ok = 0;
        record_length += column->width;
    }

    const unsigned char* record = (const unsigned char*)records;
    char text[MAX_WIDTH + 1];
    for (int32_t r = 0; ok && r < count; ++r, record += schema->record_size) {
        for (int c = 0; ok && c < schema->column_count; ++c) {
            number_too_wide |= format_field(&schema->columns[c], record, text);
            if (!DBFWriteAttributeDirectly(dbf, r, fields[c], text))
                ok = 0;
        }
    }
    if (ok && DBFGetRecordCount(dbf) != count)
        ok = 0;
    DBFClose(dbf);

    /* The DBF layer does not report a failed final write; the file's size
       tells whether header and records reached the disk. */
    if (ok) {
        struct stat st;
        long header_length = 32 + 32L * schema->column_count + 1;
        if (stat(work_path, &st) != 0 || st.st_size < header_length + (long)count * record_length)
            ok = 0;
    }
    if (ok && rename(work_path, path) != 0)
        ok = 0;
    if (!ok) {
        unlink(work_path);
        return TABREL_TABLE_NOT_WRITTEN;
    }
    return number_too_wide ? TABREL_TABLE_NUMBER_TOO_WIDE : TABREL_TABLE_OK;
}

TABREL_EXPORT int32_t CreatePrmDesc(const char* path, const PRMDESCREC* records, int32_t count)
{
    static const TableSchema schema = {prmdesc_columns, 2, sizeof(PRMDESCREC)};
    return write_table(path, &schema, records, count);
}

TABREL_EXPORT int32_t CreateOptDesc(const char* path, const OPTDESCREC* records, int32_t count)
{
    static const TableSchema schema = {optdesc_columns, 3, sizeof(OPTDESCREC)};
    return write_table(path, &schema, records, count);
}

TABREL_EXPORT int32_t CreatePrmData(const char* path, const PRMDATAREC* records, int32_t count)
{
    static const TableSchema schema = {prmdata_columns, 5, sizeof(PRMDATAREC)};
    return write_table(path, &schema, records, count);
}
