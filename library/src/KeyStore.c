/* ReadPalvexKey / SetPalvexKey: a small file-backed key store.

   Keys form a tree like registry keys ("Software\\Maker\\Product"); each key
   is a folder below <config>/KavelinPlus/keys, where <config> is
   $XDG_CONFIG_HOME or ~/.config. Each string value is a file in its key's
   folder holding the text's bytes: "@" for the unnamed (default) value,
   "@<name>" for a named one. Key and value names compare without regard to
   letter case, as registry names do.

   Every path component is encoded so that no subkey or value name can
   leave the store folder: bytes other than letters, digits, blank, '_', '-'
   and '.' become %XX, as does every dot of a component made only of dots;
   '\\' separates keys and empty components are skipped. */
#define _GNU_SOURCE
#include "Tabrel.h"
#include "TextFold.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* Longest text ReadPalvexKey returns, and the size of its work area with
   the terminator. */
#define KEY_TEXT_MAX 39
#define KEY_WORK_AREA (KEY_TEXT_MAX + 1)

typedef struct PathBuilder {
    char* data;
    size_t length;
    size_t capacity;
    int failed;
} PathBuilder;

static void path_append(PathBuilder* p, const char* bytes, size_t n)
{
    if (p->failed)
        return;
    if (p->length + n + 1 > p->capacity) {
        size_t grown = (p->length + n + 1) * 2;
        char* bigger = (char*)realloc(p->data, grown);
        if (!bigger) {
            p->failed = 1;
            return;
        }
        p->data = bigger;
        p->capacity = grown;
    }
    memcpy(p->data + p->length, bytes, n);
    p->length += n;
    p->data[p->length] = '\0';
}

static void path_append_str(PathBuilder* p, const char* s) { path_append(p, s, strlen(s)); }

static int keeps_byte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' ||
           c == '-' || c == '.';
}

/* Appends one name component, case-folded and encoded. */
static void path_append_component(PathBuilder* p, const char* name, size_t n)
{
    int only_dots = 1;
    for (size_t i = 0; i < n; ++i)
        if (name[i] != '.')
            only_dots = 0;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = tabrel_fold_byte((unsigned char)name[i]);
        if (keeps_byte(c) && !(only_dots && c == '.')) {
            path_append(p, (const char*)&c, 1);
        } else {
            char escaped[4];
            snprintf(escaped, sizeof escaped, "%%%02X", c);
            path_append(p, escaped, 3);
        }
    }
}

static int is_absolute(const char* s) { return s && s[0] == '/'; }

/* <config>/KavelinPlus/keys */
static void path_append_store_root(PathBuilder* p)
{
    const char* config = getenv("XDG_CONFIG_HOME");
    if (is_absolute(config)) {
        path_append_str(p, config);
    } else {
        const char* home = getenv("HOME");
        if (!is_absolute(home)) {
            struct passwd* pw = getpwuid(getuid());
            home = pw ? pw->pw_dir : NULL;
        }
        if (!is_absolute(home)) {
            p->failed = 1;
            return;
        }
        path_append_str(p, home);
        path_append_str(p, "/.config");
    }
    path_append_str(p, "/KavelinPlus/keys");
}

/* Folder of the key `subkey`; returns NULL when no path can be formed. */
static char* key_folder(const char* subkey)
{
    PathBuilder p = {0};
    path_append_store_root(&p);
    const char* s = subkey;
    while (*s) {
        const char* end = strchr(s, '\\');
        size_t n = end ? (size_t)(end - s) : strlen(s);
        if (n > 0) {
            path_append(&p, "/", 1);
            path_append_component(&p, s, n);
        }
        s += n;
        if (*s == '\\')
            ++s;
    }
    if (p.failed) {
        free(p.data);
        return NULL;
    }
    return p.data;
}

/* File of the value `value_name` (NULL or "" for the default value). */
static char* value_file(const char* folder, const char* value_name)
{
    PathBuilder p = {0};
    path_append_str(&p, folder);
    path_append_str(&p, "/@");
    if (value_name)
        path_append_component(&p, value_name, strlen(value_name));
    if (p.failed) {
        free(p.data);
        return NULL;
    }
    return p.data;
}

/* Creates the folder and its parents (private to the user). */
static int make_folders(char* path)
{
    for (char* s = path + 1; *s; ++s) {
        if (*s != '/')
            continue;
        *s = '\0';
        int rc = mkdir(path, 0700);
        *s = '/';
        if (rc != 0 && errno != EEXIST)
            return -1;
    }
    if (mkdir(path, 0700) != 0 && errno != EEXIST)
        return -1;
    struct stat st;
    return (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) ? 0 : -1;
}

static int write_all(int fd, const char* data, size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        data += w;
        n -= (size_t)w;
    }
    return 0;
}

TABREL_EXPORT int32_t ReadPalvexKey(const char* subkey, const char* value_name, char* buffer)
{
    if (!subkey || !buffer)
        return 0;
    char* folder = key_folder(subkey);
    if (!folder)
        return 0;
    char* file = value_file(folder, value_name);
    free(folder);
    if (!file)
        return 0;
    int fd = open(file, O_RDONLY | O_CLOEXEC);
    free(file);
    if (fd < 0)
        return 0;
    /* One byte more than the work area holds tells a value that is too long. */
    char work[KEY_WORK_AREA + 1];
    size_t used = 0;
    while (used < sizeof work) {
        ssize_t n = read(fd, work + used, sizeof work - used);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            close(fd);
            return 0;
        }
        if (n == 0)
            break;
        used += (size_t)n;
    }
    close(fd);
    /* The stored text plus its terminator must fit the work area. */
    if (used + 1 > KEY_WORK_AREA)
        return 0;
    memcpy(buffer, work, used);
    return (int32_t)(used + 1);
}

TABREL_EXPORT int32_t SetPalvexKey(const char* subkey, const char* text)
{
    if (!subkey || !text)
        return 0;
    char* folder = key_folder(subkey);
    if (!folder)
        return 0;
    int32_t result = 0;
    char* file = NULL;
    char* work = NULL;
    if (make_folders(folder) == 0 && (file = value_file(folder, NULL)) != NULL) {
        size_t n = strlen(file) + 16;
        work = (char*)malloc(n);
        if (work) {
            snprintf(work, n, "%s.new-XXXXXX", file);
            int fd = mkostemp(work, O_CLOEXEC);
            if (fd >= 0) {
                size_t length = strlen(text);
                int ok = write_all(fd, text, length) == 0;
                ok = (close(fd) == 0) && ok;
                if (ok && rename(work, file) == 0)
                    result = (int32_t)length;
                else
                    unlink(work);
            }
        }
    }
    free(work);
    free(file);
    free(folder);
    return result;
}
