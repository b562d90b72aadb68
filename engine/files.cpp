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

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "engine/log.hpp"

namespace eng::files {

namespace {

std::string g_dataPath = ".";
std::atomic<int> g_failedWrites{0};
std::mutex g_lastErrorLock;
std::string g_lastWriteError;

void recordFailure(const std::string& message) {
    log::Error("files: " + message);
    ++g_failedWrites;
    std::lock_guard<std::mutex> lock(g_lastErrorLock);
    g_lastWriteError = message;
}

// The full path of `name` inside the data folder, or "" when the name is refused.
std::string resolve(const std::string& name) {
    std::string base = name;
    if (!base.empty() && base.front() == '/') base.erase(0, 1);
    if (base.empty() || base == "." || base.find('/') != std::string::npos || base.find("..") != std::string::npos ||
        base.find('\0') != std::string::npos) {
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

const char* kindOf(mode_t m) {
    if (S_ISDIR(m)) return "it is a folder";
    if (S_ISFIFO(m)) return "it is a pipe, not a file";
    if (S_ISSOCK(m)) return "it is a socket, not a file";
    if (S_ISCHR(m) || S_ISBLK(m)) return "it is a device, not a file";
    return "it is not a regular file";
}

}  // namespace

ReadFault ReadFileBounded(const std::string& path, std::size_t maxBytes, std::string& out, std::string& why) {
    out.clear();
    why.clear();
    // O_NONBLOCK: opening a pipe that has no writer, or some devices, would otherwise wait
    // for ever; a regular file reads the same either way.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        why = std::strerror(e);
        if (e == EISDIR) why = "it is a folder";
        return e == ENOENT || e == ENOTDIR ? ReadFault::Missing : ReadFault::Refused;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
        return ReadFault::Refused;
    }
    if (!S_ISREG(st.st_mode)) {
        why = kindOf(st.st_mode);
        return ReadFault::Refused;
    }
    auto tooLarge = [&](unsigned long long size) {
        why = "it is " + std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) + " it may hold";
        return ReadFault::Refused;
    };
    if (static_cast<unsigned long long>(st.st_size) > maxBytes)
        return tooLarge(static_cast<unsigned long long>(st.st_size));
    // Read to one byte past the bound: a file that grew since the fstat is caught too.
    out.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == out.size()) {
            if (got > maxBytes) {
                out.clear();
                return tooLarge(got);
            }
            out.resize(std::min(maxBytes + 1, out.size() * 2 + 4096));
        }
        ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            out.clear();
            return ReadFault::Refused;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > maxBytes) {
        out.clear();
        return tooLarge(got);
    }
    out.resize(got);
    return ReadFault::None;
}

const std::string& persistentDataPath() { return g_dataPath; }

void setPersistentDataPath(const std::string& dir) {
    g_dataPath = dir.empty() ? std::string(".") : dir;
    while (g_dataPath.size() > 1 && g_dataPath.back() == '/') g_dataPath.pop_back();
}

std::optional<std::string> ReadAllText(const std::string& name) {
    std::string full = resolve(name);
    if (full.empty()) return std::nullopt;
    std::string text, why;
    const ReadFault f = ReadFileBounded(full, kMaxDataFile, text, why);
    if (f == ReadFault::Refused) log::Error("files: cannot read \"" + full + "\": " + why);
    if (f != ReadFault::None) return std::nullopt;
    return text;
}

bool WriteAllText(const std::string& name, const std::string& text) {
    std::string full = resolve(name);
    if (full.empty()) {
        recordFailure("cannot write \"" + name + "\": not a file name of the data folder");
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(g_dataPath, ec);
    if (ec) {
        recordFailure("cannot create the data folder \"" + g_dataPath + "\": " + ec.message());
        return false;
    }
    std::string error;
    if (!ReplaceFile(full, text, true, error)) {
        recordFailure(error);
        return false;
    }
    return true;
}

int FailedWrites() { return g_failedWrites; }

std::string LastWriteError() {
    std::lock_guard<std::mutex> lock(g_lastErrorLock);
    return g_lastWriteError;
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
    // A file (new, or one already there, also through a link) is replaced whole: a write
    // that fails half way (a full disk) leaves what was there before, or nothing, never
    // an empty or cut file. A device or a pipe is written as it is.
    std::error_code ec;
    const std::filesystem::file_status kind = std::filesystem::status(path, ec);
    const bool missing = kind.type() == std::filesystem::file_type::not_found;
    std::string target = path;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
        if (!ec) target = resolved.string();
    }
    std::string folder = std::filesystem::path(target).parent_path().string();
    if (folder.empty()) folder = ".";
    // A file in a folder this run may not add to (only the file itself may be written)
    // is written in place, as before.
    if (missing || (kind.type() == std::filesystem::file_type::regular && ::access(folder.c_str(), W_OK) == 0)) {
        std::string why;
        if (ReplaceFile(target, bytes, true, why)) return true;
        error = "cannot write " + path + ": " + why.substr(why.rfind(": ") + 2);
        return false;
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = writeAll(fd, bytes);
    struct stat st {};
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
