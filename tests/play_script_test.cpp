// tools/play.sh with the built game and server (BLOCKPUZZLE_GAME, BLOCKPUZZLE_SERVER):
// the game headless against the server the script starts on a free loopback port, the
// token kept private across runs, settings that name another server left alone, and no
// server left behind however the game ends (its quit, a crash, Ctrl-C, the script killed).
// Every wait is bounded; the server binds to 127.0.0.1 only.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "GameFixture.hpp"
#include "RunCommand.hpp"

namespace {
namespace fs = std::filesystem;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string playCommand(const std::string& game, const std::string& args) {
    return std::string("BLOCKPUZZLE_GAME=") + game + " BLOCKPUZZLE_SERVER=" + SERVER_BINARY + " bash " + SOURCE_DIR +
           "/tools/play.sh " + args;
}

// The processes whose command line holds `needle` (arguments end in NUL there).
int processesNaming(const std::string& needle) {
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc")) {
        std::string name = e.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos || std::stoi(name) == getpid()) continue;
        std::string cmd = slurp(e.path().string() + "/cmdline");
        std::string state = slurp(e.path().string() + "/stat");
        auto close = state.rfind(')');
        bool zombie = close != std::string::npos && close + 2 < state.size() && state[close + 2] == 'Z';
        if (!zombie && cmd.find(needle) != std::string::npos) ++n;
    }
    return n;
}

bool waitFor(const std::function<bool()>& done, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A stand-in game: writes its arguments to FOLDER/args, then does what `then` says.
std::string fakeGame(const std::string& folder, const std::string& then) {
    std::string path = folder + "/fake-game.sh";
    std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << folder << "/args.tmp\nmv " << folder << "/args.tmp "
                        << folder << "/args\n"
                        << then << "\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

TEST(PlayScript, StartsTheServerPointsTheGameAtItKeepsTheTokenPrivateAndStopsTheServer) {
    TempDir tmp;
    const std::string data = tmp.path + "/data";
    auto run = [&](const std::string& extra) {
        return RunCommand(playCommand(GAME_BINARY, "--headless --frames 90 --data-dir " + data + " --trace " +
                                                       tmp.path + "/trace " + extra + " 2>&1"));
    };
    CommandResult first = run("");
    ASSERT_EQ(first.code, 0) << first.out;
    std::string trace = slurp(tmp.path + "/trace");
    // The first login went to the server on its free port and was answered.
    EXPECT_NE(trace.find("http POST http://127.0.0.1:"), std::string::npos) << trace;
    EXPECT_NE(trace.find("/index.php/Velmont/brindle_login/<token> 200"), std::string::npos) << trace;
    CommandResult prefs = RunCommand(std::string(GAME_BINARY) + " --print-prefs --data-dir " + data);
    EXPECT_NE(prefs.out.find("u_id\tint\t1\n"), std::string::npos) << prefs.out;

    // The token: made once, letters and digits, the owner's alone, never printed.
    const std::string tokenFile = data + "/server/token";
    std::string token = slurp(tokenFile);
    ASSERT_EQ(token.size(), 35u) << token;
    EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"), 34u);
    token.pop_back();
    struct stat st {};
    ASSERT_EQ(stat(tokenFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((data + "/server").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(first.out.find(token), std::string::npos);
    EXPECT_EQ(trace.find(token), std::string::npos);
    EXPECT_EQ(slurp(data + "/server/server.log").find(token), std::string::npos);
    EXPECT_EQ(processesNaming(data), 0);

    // A second run keeps the token and the server's players: a player who lost the id
    // logs in again and is the server's second.
    std::ofstream(tmp.path + "/forget") << "u_id\tdelete\n";
    CommandResult second = run("--set-prefs " + tmp.path + "/forget");
    ASSERT_EQ(second.code, 0) << second.out;
    EXPECT_EQ(slurp(tokenFile), token + "\n");
    prefs = RunCommand(std::string(GAME_BINARY) + " --print-prefs --data-dir " + data);
    EXPECT_NE(prefs.out.find("u_id\tint\t2\n"), std::string::npos) << prefs.out;
    EXPECT_EQ(processesNaming(data), 0);
}

TEST(PlayScript, LeavesSettingsThatNameAServerAlone) {
    struct Case {
        const char* what;
        const char* onlineJson;  // nullptr: no file
        const char* args;
    } cases[] = {
        {"a base in the settings file", R"({"leaderboard_base": "http://127.0.0.1:9"})", ""},
        {"a token in the settings file", R"({"token": "Abc123"})", ""},
        {"a base on the command line", nullptr, "--leaderboard-base http://127.0.0.1:9"},
        {"a token on the command line", nullptr, "--token Abc123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const std::string data = tmp.path + "/data";
        fs::create_directories(data);
        if (c.onlineJson) std::ofstream(data + "/online.json") << c.onlineJson;
        CommandResult r =
            RunCommand(playCommand(fakeGame(tmp.path, "exit 0"), "--data-dir " + data + " " + c.args + " 2>&1"));
        EXPECT_EQ(r.code, 0) << r.out;
        // The game got exactly what was given, and no server was made.
        std::string expected = "--data-dir\n" + data + "\n";
        std::istringstream extra(c.args);
        for (std::string w; extra >> w;) expected += w + "\n";
        EXPECT_EQ(slurp(tmp.path + "/args"), expected);
        EXPECT_FALSE(fs::exists(data + "/server"));
    }
}

// play.sh in a process group of its own, with a stand-in game that waits to be stopped.
struct PlayInGroup {
    pid_t pid = -1;
    int status = 0;
    bool exited = false;
    PlayInGroup(const std::string& game, const std::string& data, const std::string& log) {
        std::string cmd = "exec env " + playCommand(game, "--data-dir " + data) + " >" + log + " 2>&1";
        pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            execl("/bin/sh", "sh", "-c", cmd.c_str(), nullptr);
            _exit(127);
        }
        setpgid(pid, pid);
    }
    bool waitExit(double seconds) {
        exited = waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds);
        return exited;
    }
    ~PlayInGroup() {
        if (pid > 0 && !exited) {
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// A server whose store is in `data`'s server folder.
int serversOf(const std::string& data) {
    return processesNaming(std::string("--data-dir\0", 11) + data + "/server" + '\0');
}

TEST(PlayScript, NoServerOutlivesTheGameWhateverEndsIt) {
    struct Case {
        const char* what;
        const char* then;  // what the stand-in game does once started
        int signal;        // sent once the game runs: to the group (Ctrl-C), or to the script alone
        bool toGroup;
        int exitCode;  // of the script; -1: killed
    } cases[] = {
        {"the game quits", "exit 3", 0, false, 3},
        {"the game crashes", "ulimit -c 0; kill -SEGV $$", 0, false, 128 + SIGSEGV},
        {"Ctrl-C", "exec sleep 60", SIGINT, true, 128 + SIGTERM},
        {"the script is told to stop", "exec sleep 60", SIGTERM, false, 128 + SIGTERM},
        {"the script is killed outright", "sleep 60", SIGKILL, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const std::string data = tmp.path + "/data";
        PlayInGroup play(fakeGame(tmp.path, c.then), data, tmp.path + "/log");
        ASSERT_TRUE(waitFor([&] { return fs::exists(tmp.path + "/args"); }, 60)) << slurp(tmp.path + "/log");
        if (c.signal) {
            EXPECT_EQ(serversOf(data), 1);  // up while the game waits
        }
        // The game was pointed at the server, which is up.
        std::string args = slurp(tmp.path + "/args");
        EXPECT_NE(args.find("--leaderboard-base\nhttp://127.0.0.1:"), std::string::npos) << args;
        EXPECT_NE(args.find("--token-file\n" + data + "/server/token\n"), std::string::npos) << args;
        if (c.signal) kill(c.toGroup ? -play.pid : play.pid, c.signal);
        if (c.exitCode >= 0) {
            ASSERT_TRUE(play.waitExit(20)) << slurp(tmp.path + "/log");
            ASSERT_TRUE(WIFEXITED(play.status));
            EXPECT_EQ(WEXITSTATUS(play.status), c.exitCode) << slurp(tmp.path + "/log");
            EXPECT_EQ(serversOf(data), 0);
        } else {
            ASSERT_TRUE(play.waitExit(20));
            // The server sees its starter go and stops by itself.
            EXPECT_TRUE(waitFor([&] { return serversOf(data) == 0; }, 10));
            kill(-play.pid, SIGKILL);  // the stand-in game, orphaned with its script
        }
    }
}

}  // namespace
