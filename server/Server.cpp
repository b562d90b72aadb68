#include "server/Server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "game/online/DailyRules.hpp"
#include "server/Daily.hpp"
#include "server/Http.hpp"
#include "server/Ranks.hpp"
#include "server/Service.hpp"
#include "server/Store.hpp"
#include "server/WebRoot.hpp"

namespace lbserver {
namespace {
std::atomic<HttpServer*> g_http{nullptr};
std::atomic<bool> g_stopping{false};

std::unique_ptr<Ranks> openRanks(const std::string& address, std::string& error) {
    if (address.empty() || address == "memory") return MemoryRanks();
    return RedisRanks(address, error);
}

// Threads for the requests: enough that a commit's batch can gather many logins.
std::size_t requestThreads() {
    unsigned cores = std::thread::hardware_concurrency();
    return std::max<std::size_t>(32, 4 * static_cast<std::size_t>(cores ? cores : 2));
}

// Opens the store and the ranks, then serves `fd`; `ready` is told once it can answer.
bool serve(const Config& c, int fd, const std::function<void(const std::string&)>& ready, std::string& error) {
    auto store = OpenStore(c.store, c.dataDir, error);
    if (!store) return false;
    auto ranks = openRanks(c.ranks, error);
    if (!ranks) return false;
    if (c.workers <= 1 && !ranks->Build(*store, error)) return false;
    // The workers share the store's batches in flight: each takes its part of them (at
    // least two, one gathered while one syncs), so that the batches stay as large as one
    // process's would be, rather than many small ones each waiting for its own sync.
    const int committers = c.workers > 1 ? std::max(2, store->Writers() / c.workers) : 0;
    Service service(*store, *ranks, c.token, c.now, committers);
    // The daily game's endpoints, its checked games in the same store; each worker checks
    // in a scratch folder of its own.
    Daily daily;
    DailyConfig dc;
    dc.secret = c.dailySecret;
    dc.scratch = c.dataDir + "/daily-replay-" + std::to_string(getpid());
    if (!daily.Open(c.store, c.dataDir, dc, error)) return false;
    auto now = [&c] { return c.now ? c.now() : static_cast<long long>(std::time(nullptr)); };
    // A daily game's log is larger than a record; the other endpoints keep their own limit.
    HttpLimits limits;
    limits.maxBody = 2 * daily::kMaxLogBytes + kMaxBody;
    WebRoot web;
    if (!c.webRoot.empty() && !web.Open(c.webRoot, c.token, error)) return false;
    HttpServer http(
        [&](const Request& r) {
            if (r.path.rfind("/daily/", 0) == 0) return daily.Handle(r, now(), c.token);
            if (auto file = web.Serve(r)) return *file;
            return service.Handle(r);
        },
        requestThreads(), limits);
    g_http = &http;
    if (g_stopping) http.Stop();
    std::string built = ranks->Built();
    if (ready)
        ready("store " + store->Describe() + ", ranks " + ranks->Describe() +
              (built.empty() ? "" : " (" + built + ")"));
    bool ok = http.Serve(fd, error);
    g_http = nullptr;
    return ok;
}

pid_t startWorker(const Config& c, const std::vector<int>& fds, std::size_t slot, int readyFd) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the process that started it
    if (getppid() == 1) _exit(0);
    for (std::size_t i = 0; i < fds.size(); ++i)
        if (i != slot) close(fds[i]);
    std::string error;
    bool ok = serve(
        c, fds[slot],
        [&](const std::string&) {
            char one = 1;
            (void)!write(readyFd, &one, 1);
            close(readyFd);
        },
        error);
    if (!ok) std::fprintf(stderr, "blockpuzzle-server: worker %zu: %s\n", slot + 1, error.c_str());
    std::fflush(stderr);
    _exit(ok ? 0 : 1);
}

bool runWorkers(const Config& c, std::function<void(int)> listening, std::string& error,
                const std::function<void(const std::string&)>& started) {
    if (c.ranks.empty() || c.ranks == "memory") {
        error = "--workers above 1 needs ranks that the workers share (--ranks redis://HOST:PORT)";
        return false;
    }
    std::string line;
    {
        // The table and the ranks are set up once, here; the workers only connect.
        auto store = OpenStore(c.store, c.dataDir, error);
        if (!store) return false;
        auto ranks = openRanks(c.ranks, error);
        if (!ranks || !ranks->Build(*store, error)) return false;
        std::string built = ranks->Built();
        line = "store " + store->Describe() + ", ranks " + ranks->Describe() +
               (built.empty() ? "" : " (" + built + ")") + ", " + std::to_string(c.workers) + " workers";
    }
    int port = c.port;
    if (port != 0) {
        // A port that someone else holds is refused, not shared.
        int probe = ListenSocket(c.bind, port, false, error);
        if (probe < 0) return false;
        close(probe);
    }
    std::vector<int> fds;
    auto closeAll = [&] {
        for (int fd : fds) close(fd);
    };
    for (int i = 0; i < c.workers; ++i) {
        int fd = ListenSocket(c.bind, port, true, error);
        if (fd < 0) {
            closeAll();
            return false;
        }
        fds.push_back(fd);
    }
    int pipes[2];
    if (pipe2(pipes, O_CLOEXEC) != 0) {
        error = "cannot make a pipe";
        closeAll();
        return false;
    }
    std::vector<pid_t> pids(fds.size(), -1);
    std::vector<std::chrono::steady_clock::time_point> startedAt(fds.size());
    for (std::size_t i = 0; i < fds.size(); ++i) {
        pids[i] = startWorker(c, fds, i, pipes[1]);
        startedAt[i] = std::chrono::steady_clock::now();
    }
    close(pipes[1]);
    // Every worker ready (at most 120 s), or one failed.
    int ready = 0;
    bool failed = false;
    for (int waited = 0; ready < c.workers && !failed && waited < 1200 && !g_stopping; ++waited) {
        pollfd p{pipes[0], POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char b;
            if (read(pipes[0], &b, 1) == 1) ++ready;
            else failed = true;  // every writer gone
        }
        for (pid_t pid : pids)
            if (waitpid(pid, nullptr, WNOHANG) == pid) failed = true;
    }
    close(pipes[0]);
    auto stopAll = [&] {
        for (pid_t pid : pids)
            if (pid > 0) kill(pid, SIGTERM);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (pid_t& pid : pids) {
            while (pid > 0 && waitpid(pid, nullptr, WNOHANG) != pid) {
                if (std::chrono::steady_clock::now() > until) {
                    kill(pid, SIGKILL);
                    waitpid(pid, nullptr, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            pid = -1;
        }
        closeAll();
    };
    if (ready < c.workers) {
        error = failed ? "a worker could not start" : "the workers did not start in time";
        stopAll();
        return !failed && g_stopping;
    }
    if (started) started(line);
    if (listening) listening(port);
    // A worker that ends before the stop is started again on its socket, at most once a
    // second each.
    while (!g_stopping) {
        int status = 0;
        pid_t gone = waitpid(-1, &status, WNOHANG);
        if (gone > 0) {
            for (std::size_t i = 0; i < pids.size(); ++i) {
                if (pids[i] != gone) continue;
                pids[i] = -1;
                if (g_stopping) break;
                std::this_thread::sleep_until(startedAt[i] + std::chrono::seconds(1));
                std::fprintf(stderr, "blockpuzzle-server: worker %zu ended (%s %d), started again\n", i + 1,
                             WIFSIGNALED(status) ? "signal" : "exit",
                             WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
                int dummy[2];
                if (pipe2(dummy, O_CLOEXEC) == 0) {
                    pids[i] = startWorker(c, fds, i, dummy[1]);
                    close(dummy[0]);
                    close(dummy[1]);
                }
                startedAt[i] = std::chrono::steady_clock::now();
            }
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    stopAll();
    return true;
}

}  // namespace

bool Run(const Config& c, std::function<void(int)> listening, std::string& error,
         std::function<void(const std::string&)> started) {
    g_stopping = false;
    if (c.workers > 1) return runWorkers(c, std::move(listening), error, started);
    int port = c.port;
    int fd = ListenSocket(c.bind, port, false, error);
    if (fd < 0) return false;
    bool ok = serve(
        c, fd,
        [&](const std::string& line) {
            if (started) started(line);
            if (listening) listening(port);
        },
        error);
    close(fd);
    return ok;
}

bool SeedPlayers(const std::string& dataDir, int count, unsigned seed, std::string& error, const std::string& store) {
    auto s = OpenStore(store, dataDir, error);
    return s && s->Seed(count, seed, error);
}

void Stop() {
    g_stopping = true;
    if (HttpServer* s = g_http.load()) s->Stop();
}

}  // namespace lbserver
