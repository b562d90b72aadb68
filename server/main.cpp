// blockpuzzle-server: the reference leaderboard and time server. The options are in the
// table below (--help lists them). The token is never printed; the store's address is
// logged without its password.
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/files.hpp"
#include "engine/host.hpp"
#include "server/Server.hpp"

namespace {
void onSignal(int) { lbserver::Stop(); }
bool digits(const std::string& s) {
    if (s.empty()) return false;
    for (char ch : s)
        if (ch < '0' || ch > '9') return false;
    return true;
}
// The first line of a small file, without its line break. Only a regular file of at most
// 64 KiB is read, and the open never waits (a pipe with no writer); false with the reason
// in `why` otherwise.
bool firstLine(const std::string& path, std::string& out, std::string& why) {
    std::string text;
    if (eng::files::ReadFileBounded(path, 64 * 1024, text, why) != eng::files::ReadFault::None) return false;
    out = text.substr(0, text.find('\n'));
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return true;
}
[[noreturn]] void bad(const std::string& what) {
    std::fprintf(stderr, "blockpuzzle-server: %s\n", what.c_str());
    std::exit(2);
}

struct Option {
    const char* name;
    const char* arg;  // null: a switch
    const char* help;
    std::function<void(const std::string&)> set;
};
}  // namespace

int main(int argc, char** argv) {
    lbserver::Config c;
    bool stopWithParent = false;
    pid_t parent = getppid();
    std::string storeFile;
    const std::vector<Option> options = {
        {"--port", "N", "the port (default 8899; 0 picks a free one)",
         [&](const std::string& v) {
             if (!digits(v) || v.size() > 5 || std::atoi(v.c_str()) > 65535) bad("--port: not a port: " + v);
             c.port = std::atoi(v.c_str());
         }},
        {"--bind", "ADDR", "the address to listen on (default 127.0.0.1)", [&](const std::string& v) { c.bind = v; }},
        {"--data-dir", "DIR", "where leaderboard.sqlite lives (made when missing)",
         [&](const std::string& v) { c.dataDir = v; }},
        {"--token", "TOKEN", "the access token (letters and digits)", [&](const std::string& v) { c.token = v; }},
        {"--token-file", "FILE", "the token on the file's first line, kept off the process list",
         [&](const std::string& v) {
             std::string why;
             if (!firstLine(v, c.token, why)) bad("--token-file: cannot read " + v + ": " + why);
         }},
        {"--store", "ADDRESS", "postgresql://USER[:PASSWORD]@HOST:PORT/DB (default: SQLite in the data folder)",
         [&](const std::string& v) { c.store = v; }},
        {"--store-file", "FILE", "the store's address on the file's first line, with its password off the process list",
         [&](const std::string& v) {
             std::string why;
             if (!firstLine(v, c.store, why)) bad("--store-file: cannot read " + v + ": " + why);
         }},
        {"--ranks", "ADDRESS", "redis://HOST:PORT (default: in this process's memory)",
         [&](const std::string& v) { c.ranks = v; }},
        {"--workers", "N", "processes serving the port (default 1; above 1 needs --ranks)",
         [&](const std::string& v) {
             if (!digits(v) || v.size() > 3 || std::atoi(v.c_str()) < 1 || std::atoi(v.c_str()) > 256)
                 bad("--workers: 1 to 256: " + v);
             c.workers = std::atoi(v.c_str());
         }},
        {"--daily-secret-file", "FILE",
         "the secret the daily game's seeds are made with, on the file's first line (or BLOCKPUZZLE_DAILY_SECRET)",
         [&](const std::string& v) {
             std::string why;
             if (!firstLine(v, c.dailySecret, why)) bad("--daily-secret-file: cannot read " + v + ": " + why);
             if (c.dailySecret.empty()) bad("--daily-secret-file: the secret is empty in " + v);
         }},
        {"--now", "EPOCH", "fix the server's clock at these epoch seconds (tests)",
         [&](const std::string& v) {
             if (!digits(v) || v.size() > 11) bad("--now: not a time in epoch seconds: " + v);
             long long fixed = std::atoll(v.c_str());
             c.now = [fixed] { return fixed; };
         }},
        {"--web-root", "DIR", "serve the game's web version from DIR beside the endpoints (tools/web.sh serve)",
         [&](const std::string& v) { c.webRoot = v; }},
        {"--stop-with-parent", nullptr, "stop when the process that started this one ends",
         [&](const std::string&) { stopWithParent = true; }},
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help") {
            std::puts("usage: blockpuzzle-server --token TOKEN | --token-file FILE [OPTION...]");
            for (const Option& o : options)
                std::printf("  %s%s%s\n      %s\n", o.name, o.arg ? " " : "", o.arg ? o.arg : "", o.help);
            return 0;
        }
        const Option* found = nullptr;
        for (const Option& o : options)
            if (a == o.name) found = &o;
        if (!found) bad("unknown option: " + a);
        std::string v;
        if (found->arg) {
            if (i + 1 >= argc || !*argv[i + 1]) bad(a + " needs " + found->arg);
            v = argv[++i];
        }
        found->set(v);
    }
    bool tokenOk = !c.token.empty() && c.token.size() <= 128;
    for (char ch : c.token)
        if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))) tokenOk = false;
    if (!tokenOk) bad("--token: letters and digits, 1 to 128, required (or --token-file)");
    // The daily game's secret: the file, else the environment (kept off the process list).
    if (c.dailySecret.empty())
        if (const char* e = std::getenv("BLOCKPUZZLE_DAILY_SECRET"); e && *e) c.dailySecret = e;
    // The daily checks play the game headless, on the screen of a phone of the default size.
    eng::host::setScreen({540, 960});
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGPIPE, SIG_IGN);
    // As many connections as the system lets this process hold.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    if (stopWithParent) {
        // SIGTERM when the starter ends; a starter already gone before this line counts too.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) return 0;
    }
    std::string error;
    bool ok = lbserver::Run(
        c,
        [&](int port) {
            std::printf("listening on %s:%d\n", c.bind.c_str(), port);
            std::fflush(stdout);
        },
        error,
        [](const std::string& line) {
            std::fprintf(stderr, "blockpuzzle-server: %s\n", line.c_str());
            std::fflush(stderr);
        });
    if (!ok) {
        std::fprintf(stderr, "blockpuzzle-server: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
