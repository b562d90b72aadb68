// A private PostgreSQL cluster and a private redis-server for the tests, each in a
// temporary folder of its own on a free port of 127.0.0.1, stopped (and the folder
// removed) when the fixture goes. PostgreSQL's programs are found through pg_config
// --bindir, or in /usr/lib/postgresql/*/bin. PostgreSQL refuses to run as root: as root,
// the folder is given to the user "nobody" and initdb and postgres run as that user.
// Nothing outside the folders is touched: the socket is in the cluster's folder too.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <glob.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "GameFixture.hpp"

namespace testservices {

// A port of 127.0.0.1 that nothing listened on a moment ago.
inline int FreePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

inline std::string Output(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

inline std::string PgBinDir() {
    std::string dir = Output("pg_config --bindir 2>/dev/null");
    if (!dir.empty() && access((dir + "/initdb").c_str(), X_OK) == 0) return dir;
    glob_t g{};
    std::string found;
    if (glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &g) == 0 && g.gl_pathc > 0) {
        found = g.gl_pathv[g.gl_pathc - 1];
        found = found.substr(0, found.size() - std::string("/initdb").size());
    }
    globfree(&g);
    return found;
}

// Runs `argv` (as "nobody" when this process is root), its output in `log`; the child
// dies with this process. Returns its pid.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::string& log, bool asNobody) {
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        setpgid(0, 0);
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, 0);
        if (asNobody) {
            passwd* pw = getpwnam("nobody");
            if (!pw || setgid(pw->pw_gid) != 0 || setuid(pw->pw_uid) != 0) _exit(126);
        }
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        setenv("LC_ALL", "C", 1);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Ends `pid` with `sig`, then SIGKILL after `seconds`; waits for it.
inline void Halt(pid_t pid, int sig, int seconds = 20) {
    if (pid <= 0) return;
    kill(pid, sig);
    for (int i = 0; i < seconds * 20; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

inline std::string RandomWord(int n) {
    static const char* abc = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device rd;
    std::string s;
    for (int i = 0; i < n; ++i) s += abc[rd() % 62];
    return s;
}

struct PrivatePostgres {
    TempDir dir;
    pid_t pid = -1;
    int port = 0;
    std::string password = RandomWord(20);
    std::string error;  // why it did not start
    explicit PrivatePostgres(bool durable = false) {
        std::string bin = PgBinDir();
        if (bin.empty()) {
            error = "no PostgreSQL programs (pg_config --bindir, /usr/lib/postgresql/*/bin)";
            return;
        }
        bool root = geteuid() == 0;
        if (root && chown(dir.path.c_str(), 65534, 65534) != 0) {
            error = "cannot give the folder to nobody";
            return;
        }
        {
            std::ofstream(dir.path + "/pw") << password << "\n";
            if (root && chown((dir.path + "/pw").c_str(), 65534, 65534) != 0) return;
        }
        std::string log = dir.path + "/log";
        pid_t init = Spawn({bin + "/initdb", "-D", dir.path + "/data", "-U", "lb", "--pwfile=" + dir.path + "/pw",
                            "--auth=scram-sha-256", "-E", "UTF8", "--locale=C", "--no-sync"},
                           log, root);
        int status = 0;
        waitpid(init, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            error = "initdb failed: " + Output("tail -5 " + dir.path + "/log");
            return;
        }
        for (int attempt = 0; attempt < 3 && pid <= 0; ++attempt) {
            port = FreePort();
            std::vector<std::string> argv = {
                bin + "/postgres",    "-D", dir.path + "/data",   "-k", dir.path, "-h", "127.0.0.1", "-p",
                std::to_string(port), "-c", "max_connections=200"};
            if (!durable) {
                for (const char* o : {"fsync=off", "synchronous_commit=off", "full_page_writes=off"}) {
                    argv.push_back("-c");
                    argv.push_back(o);
                }
            }
            pid = Spawn(argv, log, root);
            // At most 60 s for the cluster to take connections (a loaded machine).
            bool up = false;
            for (int i = 0; i < 600 && !up; ++i) {
                if (waitpid(pid, nullptr, WNOHANG) == pid) break;
                up = PQping(("host=127.0.0.1 port=" + std::to_string(port) + " dbname=postgres connect_timeout=2")
                                .c_str()) == PQPING_OK;
                if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            if (!up) {
                Halt(pid, SIGKILL);
                pid = -1;
            }
        }
        if (pid <= 0) error = "postgres did not start: " + Output("tail -5 " + dir.path + "/log");
    }
    ~PrivatePostgres() { Halt(pid, SIGINT); }  // a fast shutdown
    bool ok() const { return pid > 0; }
    std::string address() const {
        return "postgresql://lb:" + password + "@127.0.0.1:" + std::to_string(port) + "/postgres";
    }
};

struct PrivateRedis {
    TempDir dir;
    pid_t pid = -1;
    int port = 0;
    std::string error;
    PrivateRedis() {
        for (int attempt = 0; attempt < 3 && pid <= 0; ++attempt) {
            port = FreePort();
            Start();
        }
    }
    // (Again) on the same port, empty.
    bool Start() {
        pid = Spawn({"/usr/bin/redis-server", "--port", std::to_string(port), "--bind", "127.0.0.1", "--save", "",
                     "--appendonly", "no", "--dir", dir.path, "--daemonize", "no", "--protected-mode", "yes"},
                    dir.path + "/log", false);
        for (int i = 0; i < 200; ++i) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) break;
            if (Output("redis-cli -h 127.0.0.1 -p " + std::to_string(port) + " PING 2>/dev/null") == "PONG")
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        error = "redis-server did not start: " + Output("tail -5 " + dir.path + "/log");
        Halt(pid, SIGKILL);
        pid = -1;
        return false;
    }
    void Kill() {
        Halt(pid, SIGKILL);
        pid = -1;
    }
    ~PrivateRedis() { Halt(pid, SIGTERM); }
    bool ok() const { return pid > 0; }
    std::string address() const { return "redis://127.0.0.1:" + std::to_string(port); }
    std::string Cli(const std::string& args) const {
        return Output("redis-cli -h 127.0.0.1 -p " + std::to_string(port) + " " + args + " 2>&1");
    }
};

}  // namespace testservices
