// Runs a shell command for the tests that start the real executable: what it wrote on
// standard output and its exit code (-1 when it did not exit normally).
#pragma once
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

struct CommandResult {
    int code = -1;
    std::string out;
};

inline CommandResult RunCommand(const std::string& cmd) {
    CommandResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int st = pclose(p);
    r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Runs the commands side by side (each waits for its own process) and gives their
// results in the same order: independent runs of the game take as long as the longest.
inline std::vector<CommandResult> RunCommandsTogether(const std::vector<std::string>& cmds) {
    std::vector<CommandResult> results(cmds.size());
    std::vector<std::thread> runs;
    for (size_t i = 0; i < cmds.size(); ++i) runs.emplace_back([&, i] { results[i] = RunCommand(cmds[i]); });
    for (auto& t : runs) t.join();
    return results;
}
