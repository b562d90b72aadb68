// The cost of a frame of the game while leaderboard requests are in flight, on the main
// thread's CPU clock (what a frame takes from the game, whatever else the machine runs):
// a whole headless game on its Level board, polled as in a window (no wait in the poll).
//   BM_FrameRequestsHeld/N: N top-list requests held open by a loopback listener that
//     takes them and never answers, the frames timed in pairs of batches against frames
//     with nothing in flight; `vs_none` is the ratio of the two (target: at most 1, within
//     the spread: a request in flight costs a frame nothing worth measuring).
//   BM_FrameRequestsLive/N: N top-list requests kept in flight against the reference
//     server in this process with 100,000 players in its store, each reply parsed as the
//     leaderboard popup parses it and sent again; `replies` per frame, `vs_none` likewise.
// Everything talks to 127.0.0.1 only. Run on a Release build.
// Depends on: app (GameApp), game/online, engine/net, server (lbserver), Google Benchmark.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/GameApp.hpp"
#include "engine/net.hpp"
#include "engine/prefs.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/online/Datas.hpp"
#include "game/online/HttpController.hpp"
#include "game/shell/audio/Sfx.hpp"
#include "server/Server.hpp"

namespace {

constexpr const char* kToken = "Bn5Zt8WbNq2Vx6JmHc0Ry7Ls3Df5Gw1Eau";

double threadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::string tempDir() {
    char tmpl[] = "/tmp/blockpuzzle-bench-XXXXXX";
    return ::mkdtemp(tmpl) ? std::string(tmpl) : std::string();
}

// A returning player's Level board, headless, polled as a window polls.
class NetGame {
public:
    NetGame() {
        dir_ = tempDir();
        if (dir_.empty()) return;
        {
            eng::PrefStore pre(dir_ + "/prefs.sqlite");
            pre.SetInt("leveltut", 1);
            pre.SetInt("u_id", 5);  // logged in already: no login at start
            pre.Save();
        }
        Sfx::clearHistory();
        app_ = std::make_unique<GameApp>();
        Options o;
        o.headless = true;
        o.dataDir = dir_;
        o.seed = 7;
        o.mode = GameMode::CLASSIC;
        o.token = kToken;
        if (!app_->Init(o, error_)) {
            app_.reset();
            return;
        }
        eng::net::Http::instance().setFrameWait(0);
        Frames(72);
    }
    ~NetGame() {
        eng::net::Http::instance().Clear();
        if (app_) app_->Shutdown();
        app_.reset();
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    bool ok() const { return app_ != nullptr; }
    const std::string& error() const { return error_; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) app_->Tick({});
    }
    // Main-thread CPU seconds of `n` frames, 2 ms of wall time apart (a reply from the
    // loopback has time to come in between, as between a window's frames).
    double TimedFrames(int n) {
        double cpu = 0;
        for (int i = 0; i < n; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            double t0 = threadCpu();
            app_->Tick({});
            cpu += threadCpu() - t0;
        }
        return cpu;
    }

private:
    std::string dir_, error_;
    std::unique_ptr<GameApp> app_;
};

// A loopback listener that takes every connection and its request and never answers.
class SilentServer {
public:
    SilentServer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 256) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~SilentServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (int c : conns_) close(c);
        if (fd_ >= 0) close(fd_);
    }
    int port() const { return port_; }

private:
    void run() {
        while (!stop_) {
            std::vector<pollfd> fds{{fd_, POLLIN, 0}};
            for (int c : conns_) fds.push_back({c, POLLIN, 0});
            if (poll(fds.data(), fds.size(), 50) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                int c = accept(fd_, nullptr, nullptr);
                if (c >= 0) conns_.push_back(c);
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char buf[4096];
                if (read(fds[i].fd, buf, sizeof buf) <= 0) {
                    close(fds[i].fd);
                    std::erase(conns_, fds[i].fd);
                }
            }
        }
    }
    int fd_ = -1, port_ = 0;
    std::atomic<bool> stop_{false};
    std::vector<int> conns_;
    std::thread thread_;
};

// The reference server in this process, its store seeded with `players`.
class LocalServer {
public:
    explicit LocalServer(int players) {
        dir_ = tempDir();
        std::string error;
        if (dir_.empty() || !lbserver::SeedPlayers(dir_, players, 1, error)) return;
        std::promise<int> listening;
        auto port = listening.get_future();
        thread_ = std::thread([this, &listening] {
            lbserver::Config c;
            c.port = 0;
            c.dataDir = dir_;
            c.token = kToken;
            std::string e;
            bool told = false;
            lbserver::Run(
                c,
                [&](int p) {
                    told = true;
                    listening.set_value(p);
                },
                e);
            if (!told) listening.set_value(0);
        });
        port_ = port.get();
    }
    ~LocalServer() {
        lbserver::Stop();
        if (thread_.joinable()) thread_.join();
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    int port() const { return port_; }

private:
    std::string dir_;
    int port_ = 0;
    std::thread thread_;
};

void pointAt(int port) {
    HttpController::settings.leaderboardBase = "http://127.0.0.1:" + std::to_string(port);
    HttpController::settings.token = kToken;
}

constexpr int kBatch = 30;  // frames a timed batch

void BM_FrameRequestsHeld(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    SilentServer silent;
    NetGame game;
    if (!game.ok() || !silent.port()) {
        state.SkipWithError(game.ok() ? "no loopback listener" : game.error().c_str());
        return;
    }
    pointAt(silent.port());
    double none = 0, held = 0;
    bool heldFirst = false;
    for (auto _ : state) {
        auto batchNone = [&] { return game.TimedFrames(kBatch); };
        auto batchHeld = [&] {
            for (int i = 0; i < n; ++i)
                HttpController::getRequest(nullptr, HttpController::URI_TOP_LEVEL(), 5 + i, nullptr);
            game.Frames(3);  // connected and sent: from here on they only wait
            double t = game.TimedFrames(kBatch);
            if (eng::net::Http::instance().inFlight() != static_cast<std::size_t>(n))
                state.SkipWithError("a held request ended");
            eng::net::Http::instance().Clear();
            return t;
        };
        double a, b;
        if (heldFirst) {
            b = batchHeld();
            a = batchNone();
        } else {
            a = batchNone();
            b = batchHeld();
        }
        heldFirst = !heldFirst;
        none += a;
        held += b;
        state.SetIterationTime(b / kBatch);
    }
    state.counters["vs_none"] = none > 0 ? held / none : 0;
}
BENCHMARK(BM_FrameRequestsHeld)
    ->Arg(1)
    ->Arg(8)
    ->Arg(32)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(40);

void BM_FrameRequestsLive(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    LocalServer server(100000);
    NetGame game;
    if (!game.ok() || !server.port()) {
        state.SkipWithError(game.ok() ? "the server did not start" : game.error().c_str());
        return;
    }
    pointAt(server.port());
    long replies = 0, failed = 0;
    bool sending = false;
    std::function<void(int)> send = [&](int id) {
        HttpController::getRequest(nullptr, HttpController::URI_TOP_LEVEL(), id,
                                   [&, id](std::optional<std::string> text) {
                                       std::string why;
                                       if (text && ListDatas::Parse(*text, why)) ++replies;
                                       else ++failed;
                                       if (sending) send(id);
                                   });
    };
    double none = 0, live = 0;
    long frames = 0, timedReplies = 0;
    bool liveFirst = false;
    for (auto _ : state) {
        auto batchNone = [&] { return game.TimedFrames(kBatch); };
        auto batchLive = [&] {
            sending = true;
            for (int i = 0; i < n; ++i) send(1 + i * 997);
            game.Frames(3);
            long before = replies;
            double t = game.TimedFrames(kBatch);
            frames += kBatch;
            timedReplies += replies - before;
            sending = false;
            eng::net::Http::instance().Clear();
            return t;
        };
        double a, b;
        if (liveFirst) {
            b = batchLive();
            a = batchNone();
        } else {
            a = batchNone();
            b = batchLive();
        }
        liveFirst = !liveFirst;
        none += a;
        live += b;
        state.SetIterationTime(b / kBatch);
    }
    if (failed) state.SkipWithError("a request failed");
    state.counters["vs_none"] = none > 0 ? live / none : 0;
    state.counters["replies"] = frames ? static_cast<double>(timedReplies) / static_cast<double>(frames) : 0;
}
BENCHMARK(BM_FrameRequestsLive)->Arg(1)->Arg(8)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(40);

// What the leaderboard popup does with one top-list reply of 100 rows: the checks and
// the parse of ListDatas.
void BM_TopReplyParse(benchmark::State& state) {
    std::string text = "{\"list\":[";
    for (int i = 1; i <= 100; ++i)
        text += (i > 1 ? "," : "") + std::string("{\"best_score_bomb\":") + std::to_string(3000 - i) +
                ",\"best_score_survival\":" + std::to_string(5000 - i) + ",\"id\":" + std::to_string(i * 37) +
                ",\"level_level_mode\":" + std::to_string(300 - i) + ",\"position\":" + std::to_string(i) +
                ",\"score_level_mode\":" + std::to_string(2000 - i) + ",\"uname\":\"Player " + std::to_string(i * 37) +
                "\"}";
    text +=
        "],\"my_index\":[{\"best_score_bomb\":0,\"best_score_survival\":10,\"id\":5,\"level_level_mode\":2,"
        "\"position\":81234,"
        "\"score_level_mode\":0,\"uname\":\"Player 5\"}]}";
    for (auto _ : state) {
        std::string why;
        auto l = ListDatas::Parse(text, why);
        if (!l) state.SkipWithError(why.c_str());
        benchmark::DoNotOptimize(l);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TopReplyParse)->Unit(benchmark::kMicrosecond);

}  // namespace
