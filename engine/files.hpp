// Whole-file text read and write in the app's persistent data folder. Writes go to a
// temporary file that is then renamed over the old one, so a reader sees the old or the
// new text, never half of it.
#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace eng::files {

// Reads the whole of a file the game was pointed at or looks for (scene data, a language,
// a settings file, a script, a position file) into `out`. Only a regular file is read: a
// folder, a pipe, a device or a socket is refused without a read, and the open never
// waits (a pipe with no writer, a device). A file larger than `maxBytes` is refused
// before any of it is read (and one that grows past it while read). On failure `why` is
// one short reason ("it is a folder", "it is a pipe, not a file", "it is 1073741824
// bytes, more than the 65536 it may hold", or the system's message), and Missing tells a
// file that is not there (or a path through a missing folder) from one that is refused.
enum class ReadFault { None, Missing, Refused };
ReadFault ReadFileBounded(const std::string& path, std::size_t maxBytes, std::string& out, std::string& why);

// The persistent data folder (set by the app from its flags; created on demand).
const std::string& persistentDataPath();
void setPersistentDataPath(const std::string& dir);

// `name` is a file name inside the data folder, such as "/PlayerSave.json"; names that
// would leave the folder ("..", further slashes) are refused. ReadAllText reads only a
// regular file of at most kMaxDataFile bytes (ReadFileBounded).
constexpr std::size_t kMaxDataFile = 1 << 20;
std::optional<std::string> ReadAllText(const std::string& name);
bool WriteAllText(const std::string& name, const std::string& text);
// The writes of WriteAllText that failed since the start (a file of the data folder that
// could not be written, such as a saved game's position file), and the last one's
// message: the app ends a run that had one with a failure code.
int FailedWrites();
std::string LastWriteError();
bool Exists(const std::string& name);
bool Delete(const std::string& name);

// Writes `bytes` to the file `path` through a temporary file beside it, renamed over it:
// a reader sees the old file or the new one, never a part. `durable` also syncs the file
// and its folder before returning (a cache that can be made again may do without). False,
// with `error` set to one line, on failure; the temporary file is removed.
bool ReplaceFile(const std::string& path, const std::string& bytes, bool durable, std::string& error);

// Writes `bytes` to `path` (any path the user named: a file, a device, a pipe) and
// reports every failure, including one the disk only gives at the flush. False, with
// `error` set to one line, when not every byte reached it. A file is replaced whole
// (ReplaceFile, through a link to its target), so a failed write leaves the old file or
// none, never an empty or cut one; a device or a pipe is written as it is.
bool WriteOutput(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace eng::files
