// blockpuzzle-server for the tests: started on a free port of 127.0.0.1 with its own data
// folder and a test token, stopped (SIGTERM, waited for) when the fixture goes.
#pragma once
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "GameFixture.hpp"
#include "engine/net.hpp"

namespace testserver {
inline const char* kToken = "Tk7Zt8WbNq2Vx6JmHc0Ry7Ls3Df5Gw1Eau";

// blockpuzzle-server on a free port of 127.0.0.1, stopped when the test ends.
struct ServerProcess {
    pid_t pid = -1;
    int port = 0;
    TempDir data;
    ServerProcess() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            execl(SERVER_BINARY, SERVER_BINARY, "--port", "0", "--data-dir", data.path.c_str(), "--token", kToken, nullptr);
            _exit(127);
        }
        close(fds[1]);
        std::string out;
        // At most 10 s for the "listening on" line.
        for (int i = 0; i < 100 && out.find('\n') == std::string::npos; ++i) {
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
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }
};

}  // namespace testserver
