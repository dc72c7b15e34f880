/* The library's key scan on bytes in memory, for the fuzz targets: the same
   source as the library's reader, without its file access. */
#include "../library/src/IniReader.c"

int kv_fuzz_library_scan(const char* data, size_t size, const char* section, const char* key,
                         size_t* value_start, size_t* value_length)
{
    return scan(data, size, section, key, value_start, value_length);
}
