// Whole-file text in the persistent data folder. A write goes to a temporary file in the
// same folder, is synced, and is renamed over the old file (then the folder is synced), so
// a reader or a crash sees the old text or the new one, never a part. Names are single
// file names ("/PlayerSave.json" or "PlayerSave.json"); anything that could leave the
// folder is refused. POSIX only.
// Depends on: engine/log.
#include "engine/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/log.hpp"

namespace eng::files {

namespace {

std::string g_dataPath = ".";

// The full path of `name` inside the data folder, or "" when the name is refused.
std::string resolve(const std::string& name) {
    std::string base = name;
    if (!base.empty() && base.front() == '/') base.erase(0, 1);
    if (base.empty() || base == "." || base.find('/') != std::string::npos ||
        base.find("..") != std::string::npos || base.find('\0') != std::string::npos) {
        log::Error("files: refused the file name \"" + name + "\": it must be one name inside the data folder");
        return {};
    }
    return g_dataPath + "/" + base;
}

bool writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

void syncFolder(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

const std::string& persistentDataPath() { return g_dataPath; }

void setPersistentDataPath(const std::string& dir) {
    g_dataPath = dir.empty() ? std::string(".") : dir;
    while (g_dataPath.size() > 1 && g_dataPath.back() == '/') g_dataPath.pop_back();
}

std::optional<std::string> ReadAllText(const std::string& name) {
    std::string full = resolve(name);
    if (full.empty()) return std::nullopt;
    struct stat st {};
    if (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::ifstream in(full, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return out.str();
}

bool WriteAllText(const std::string& name, const std::string& text) {
    std::string full = resolve(name);
    if (full.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(g_dataPath, ec);
    if (ec) {
        log::Error("files: cannot create the data folder \"" + g_dataPath + "\": " + ec.message());
        return false;
    }
    std::string error;
    if (!ReplaceFile(full, text, true, error)) {
        log::Error("files: " + error);
        return false;
    }
    return true;
}

bool ReplaceFile(const std::string& path, const std::string& bytes, bool durable, std::string& error) {
    static std::atomic<unsigned> counter{0};
    const std::string tmp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    bool ok = writeAll(fd, bytes) && (!durable || ::fsync(fd) == 0);
    int savedErrno = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        error = "cannot write \"" + path + "\": " + std::strerror(savedErrno);
        return false;
    }
    if (durable) syncFolder(std::filesystem::path(path).parent_path().string());
    return true;
}

bool Exists(const std::string& name) {
    std::string full = resolve(name);
    if (full.empty()) return false;
    struct stat st {};
    return ::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Delete(const std::string& name) {
    std::string full = resolve(name);
    if (full.empty()) return false;
    if (::unlink(full.c_str()) == 0) {
        syncFolder(g_dataPath);
        return true;
    }
    return false;
}

bool WriteOutput(const std::string& path, const std::string& bytes, std::string& error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = writeAll(fd, bytes);
    struct stat st{};
    // A full disk may only say so when the data leaves the cache.
    if (ok && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) ok = ::fsync(fd) == 0;
    int savedErrno = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) error = "cannot write " + path + ": " + std::strerror(savedErrno);
    return ok;
}

}  // namespace eng::files
