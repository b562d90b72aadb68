// A folder of the fuzz targets' own for the files they write each input: in memory
// (/dev/shm) where there is one, so that a target does not wait for a disk that flushes
// a file replaced by truncation at every input; else TMPDIR, else /tmp.
#pragma once
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

inline std::string FuzzFolder(const std::string& name) {
    struct stat st {};
    std::string base = "/tmp";
    if (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK) == 0) base = "/dev/shm";
    else if (const char* t = std::getenv("TMPDIR"); t && *t) base = t;
    std::string tmpl = base + "/blockpuzzle-fuzz-" + name + "-XXXXXX";
    if (!::mkdtemp(tmpl.data())) __builtin_trap();
    return tmpl;
}
