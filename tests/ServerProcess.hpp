// blockpuzzle-server for the tests: started on a free port of 127.0.0.1 with its own data
// folder and a test token (and any further options), its stderr kept in a log file,
// stopped (SIGTERM, waited for) when the fixture goes.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/net.hpp"
#include "GameFixture.hpp"

namespace testserver {
inline const char* kToken = "Tk7Zt8WbNq2Vx6JmHc0Ry7Ls3Df5Gw1Eau";

// blockpuzzle-server on a free port of 127.0.0.1, stopped when the test ends.
struct ServerProcess {
    pid_t pid = -1;
    int port = 0;
    TempDir data;
    TempDir logs;
    std::string log = logs.path + "/stderr";
    explicit ServerProcess(const std::vector<std::string>& extra = {}, const std::string& dataDir = "",
                           int waitSeconds = 60) {
        const std::string dir = dataDir.empty() ? data.path : dataDir;
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            int err = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (err >= 0) dup2(err, 2);
            std::vector<std::string> args = {SERVER_BINARY, "--port", "0", "--data-dir", dir, "--token", kToken};
            args.insert(args.end(), extra.begin(), extra.end());
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(SERVER_BINARY, argv.data());
            _exit(127);
        }
        close(fds[1]);
        std::string out;
        // At most `waitSeconds` for the "listening on" line (workers set up their stores first).
        for (int i = 0; i < waitSeconds * 10 && out.find('\n') == std::string::npos; ++i) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char buf[256];
                ssize_t n = read(fds[0], buf, sizeof buf);
                if (n <= 0) break;
                out.append(buf, static_cast<size_t>(n));
            }
        }
        close(fds[0]);
        auto at = out.find("listening on 127.0.0.1:");
        if (at != std::string::npos) port = std::atoi(out.c_str() + at + 23);
    }
    ~ServerProcess() {
        eng::net::Http::instance().Clear();  // the game's kept connections close first
        Stop();
    }
    void Stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
    // The exit code once it has ended by itself (at most `seconds`); -1 if it has not.
    int ExitCode(int seconds) {
        for (int i = 0; i < seconds * 20 && pid > 0; ++i) {
            int st = 0;
            if (waitpid(pid, &st, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }
    std::string Log() const {
        std::ifstream in(log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }
};

}  // namespace testserver
