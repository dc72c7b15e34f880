/* CRC-32 with polynomial 0x04C11DB7, most significant bit first, register
   starting at 0xFFFFFFFF and no final XOR (the CRC-32/MPEG-2 variant).
   Check value over "123456789": 0x0376E6E7. */
#include "Tabrel.h"

#include <stdio.h>
#include <sys/stat.h>

#define CRC_POLYNOMIAL 0x04C11DB7u
#define CRC_INITIAL 0xFFFFFFFFu
#define FILE_BLOCK_SIZE 8192

static uint32_t crc_table[256];

TABREL_EXPORT void init_crc(void)
{
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t reg = b << 24;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 0x80000000u) ? (reg << 1) ^ CRC_POLYNOMIAL : reg << 1;
        crc_table[b] = reg;
    }
}

/* The table is ready before any client can call into the library. */
__attribute__((constructor)) static void build_crc_table_at_load(void)
{
    init_crc();
}

TABREL_EXPORT uint32_t crcupdate(int32_t byte, uint32_t crc)
{
    return (crc << 8) ^ crc_table[((crc >> 24) ^ (uint32_t)byte) & 0xFFu];
}

TABREL_EXPORT uint32_t memcrc(const void* buffer, int32_t length)
{
    uint32_t crc = CRC_INITIAL;
    if (!buffer || length <= 0)
        return crc;
    const unsigned char* p = (const unsigned char*)buffer;
    for (int32_t i = 0; i < length; ++i)
        crc = (crc << 8) ^ crc_table[((crc >> 24) ^ p[i]) & 0xFFu];
    return crc;
}

TABREL_EXPORT uint32_t filecheck(const char* path)
{
    if (!path)
        return 0;
    FILE* f = fopen(path, "rb");
    if (!f)
        return 0;
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
        fclose(f);
        return 0;
    }
    unsigned char block[FILE_BLOCK_SIZE];
    uint32_t crc = CRC_INITIAL;
    for (;;) {
        size_t n = fread(block, 1, sizeof block, f);
        for (size_t i = 0; i < n; ++i)
            crc = (crc << 8) ^ crc_table[((crc >> 24) ^ block[i]) & 0xFFu];
        if (n < sizeof block)
            break;
    }
    fclose(f);
    return crc;
}
