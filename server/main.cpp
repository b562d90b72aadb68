// blockpuzzle-server: the reference leaderboard and time server. Flags:
//   --port N (0 picks a free port), --bind ADDR (default 127.0.0.1), --data-dir DIR
//   (where leaderboard.sqlite lives), --token TOKEN (letters and digits, required) or
//   --token-file FILE (the token on the file's first line, kept off the process list),
//   --stop-with-parent (stops when the process that started it ends, killed or not).
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "server/Server.hpp"

namespace {
void onSignal(int) { lbserver::Stop(); }
bool digits(const char* s) {
    if (!*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}
// The first line of a small file, without its line break; false when it cannot be read.
bool firstLine(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    char buf[4096];
    in.read(buf, sizeof buf);
    std::string text(buf, static_cast<std::size_t>(in.gcount()));
    out = text.substr(0, text.find('\n'));
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    lbserver::Config c;
    bool stopWithParent = false;
    pid_t parent = getppid();
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        auto need = [&](const char* what) {
            if (!v || !*v) {
                std::fprintf(stderr, "blockpuzzle-server: %s needs %s\n", a.c_str(), what);
                std::exit(2);
            }
            ++i;
            return std::string(v);
        };
        if (a == "--port") {
            std::string p = need("a port");
            if (!digits(p.c_str()) || p.size() > 5 || std::atoi(p.c_str()) > 65535) {
                std::fprintf(stderr, "blockpuzzle-server: --port: not a port: %s\n", p.c_str());
                return 2;
            }
            c.port = std::atoi(p.c_str());
        } else if (a == "--bind") c.bind = need("an address");
        else if (a == "--data-dir") c.dataDir = need("a folder");
        else if (a == "--token") c.token = need("a token");
        else if (a == "--token-file") {
            std::string f = need("a file");
            if (!firstLine(f, c.token)) {
                std::fprintf(stderr, "blockpuzzle-server: --token-file: cannot read %s\n", f.c_str());
                return 2;
            }
        } else if (a == "--stop-with-parent") stopWithParent = true;
        else if (a == "--help") {
            std::puts(
                "usage: blockpuzzle-server --token TOKEN | --token-file FILE [--port N] [--bind ADDR] [--data-dir DIR]"
                " [--stop-with-parent]");
            return 0;
        } else {
            std::fprintf(stderr, "blockpuzzle-server: unknown option: %s\n", a.c_str());
            return 2;
        }
    }
    bool tokenOk = !c.token.empty() && c.token.size() <= 128;
    for (char ch : c.token)
        if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))) tokenOk = false;
    if (!tokenOk) {
        std::fprintf(stderr, "blockpuzzle-server: --token: letters and digits, 1 to 128, required (or --token-file)\n");
        return 2;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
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
        error);
    if (!ok) {
        std::fprintf(stderr, "blockpuzzle-server: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
