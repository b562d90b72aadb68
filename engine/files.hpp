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

// Writes `bytes` to `path` (any path the user named: a file, a device, a pipe) and
// reports every failure, including one the disk only gives at the flush. False, with
// `error` set to one line, when not every byte reached it.
bool WriteOutput(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace eng::files
