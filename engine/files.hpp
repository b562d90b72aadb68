// Whole-file text read and write in the app's persistent data folder. Writes go to a
// temporary file that is then renamed over the old one, so a reader sees the old or the
// new text, never half of it.
#pragma once
#include <optional>
#include <string>

namespace eng::files {

// The persistent data folder (set by the app from its flags; created on demand).
const std::string& persistentDataPath();
void setPersistentDataPath(const std::string& dir);

// `name` is a file name inside the data folder, such as "/PlayerSave.json"; names that
// would leave the folder ("..", further slashes) are refused.
std::optional<std::string> ReadAllText(const std::string& name);
bool WriteAllText(const std::string& name, const std::string& text);
bool Exists(const std::string& name);
bool Delete(const std::string& name);

// Writes `bytes` to the file `path` through a temporary file beside it, renamed over it:
// a reader sees the old file or the new one, never a part. `durable` also syncs the file
// and its folder before returning (a cache that can be made again may do without). False,
// with `error` set to one line, on failure; the temporary file is removed.
bool ReplaceFile(const std::string& path, const std::string& bytes, bool durable, std::string& error);

// Writes `bytes` to `path` (any path the user named: a file, a device, a pipe) and
// reports every failure, including one the disk only gives at the flush. False, with
// `error` set to one line, when not every byte reached it.
bool WriteOutput(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace eng::files
