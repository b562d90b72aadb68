// The leaderboard client against the real reference server (started here on a free
// loopback port) and against a misbehaving one: what a first login, a rename, the top
// lists and a new best do, and that no bad reply gets into the store.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <thread>

#include <fstream>
#include <sstream>
#include "engine/net.hpp"
#include "engine/prefs.hpp"
#include "engine/trace.hpp"
#include "game/online/HttpController.hpp"
#include "game/online/Identity.hpp"
#include "game/persist/GameOver.hpp"
#include "GameFixture.hpp"
#include "RunCommand.hpp"
#include "ServerProcess.hpp"

using nlohmann::json;

namespace {
using testserver::kToken;
using testserver::ServerProcess;

// Drives the client through round trips: a typical test fills the preference store on disk, starts
// a headless game aimed at a loopback server, runs frames until its requests are done, then checks
// the store and what the server holds. Prefill has to come before StartAt, because starting is
// what sends the first login when no id is stored. getTop asks the server without going through
// the game's client, and BadServer takes the server's place in the MalformedReply cases. The HTTP
// queue, current store and HttpController settings are shared by the whole process, so some are
// put back.
class OnlineTest : public GameFixture {
protected:
    // The game on its selection screen, pointed at `base`.
    void StartAt(const std::string& base, bool withPrefs = false) {
        (void)withPrefs;
        app = std::make_unique<GameApp>();
        Options o;
        o.headless = true;
        o.dataDir = dir.path;
        o.seed = 3;
        o.leaderboardBase = base;
        o.timeBase = base;
        o.token = kToken;
        std::string err;
        ASSERT_TRUE(app->Init(o, err)) << err;
    }
    // The store is a local, so it is saved and destroyed before StartAt lets the game use the same
    // data folder. Values written here are what the game finds as already stored.
    void Prefill(const std::function<void(eng::PrefStore&)>& fill) {
        eng::PrefStore pre(dir.path + "/prefs.sqlite");
        fill(pre);
        pre.Save();
    }
    eng::PrefStore& prefs() { return eng::PrefStore::current(); }
    // Frames until nothing is in flight (bounded); returns the frames it took.
    int Settle(int maxFrames = 300) {
        int n = 0;
        while (eng::net::Http::instance().inFlight() > 0 && n < maxFrames) {
            Frames(1);
            ++n;
        }
        // One extra frame runs after the queue is empty, and even when nothing was pending. It is
        // not counted, so an idle call returns 0.
        Frames(1);
        return n;
    }
    void TearDown() override {
        GameFixture::TearDown();
        // The time-out is a static that MalformedReply cuts to 0.5 seconds; without this the short
        // value would carry over into later tests of the same process.
        HttpController::timeoutSeconds = 60;
    }
};

json getTop(const ServerProcess& s, const std::string& member, int id) {
    httplib::Client c("127.0.0.1", s.port);
    auto r =
        c.Get(("/index.php/Velmont/brindle_get_top/" + member + "/100/" + std::to_string(id) + "/" + kToken).c_str());
    // A failed request becomes a JSON null. Indexing a null by name or number in a non-const json
    // gives further nulls, and their size is 0, so a caller's check fails instead of the test
    // throwing.
    if (!r || r->status != 200) return nullptr;
    return json::parse(r->body);
}
}  // namespace

TEST_F(OnlineTest, FirstLoginStoresTheIdAndNameTheServerGives) {
    ServerProcess s;
    ASSERT_GT(s.port, 0);
    Prefill([](eng::PrefStore& p) { p.SetInt("best_score_survival", 40); });
    StartAt(s.base());
    EXPECT_LE(Settle(), 5) << "a loopback reply lands within a few frames";
    EXPECT_EQ(prefs().GetInt("u_id", -7), 1);
    EXPECT_EQ(prefs().GetString("u_name"), "Player");
    // The login carried the stored best, and the server has the player.
    json top = getTop(s, "best_score_survival", 1);
    ASSERT_EQ(top["list"].size(), 1u);
    EXPECT_EQ(top["list"][0]["best_score_survival"], 40);
    EXPECT_EQ(top["my_index"][0]["position"], 1);

    // A second start with the id stored does not log in again.
    app->Shutdown();
    StartAt(s.base());
    // Zero straight after StartAt is enough, with no frame run, because a login is queued during
    // the start; MalformedReply expects one request at this same point.
    EXPECT_EQ(eng::net::Http::instance().inFlight(), 0u);
}

TEST_F(OnlineTest, ARenameRoundTripsAndAPlayerWithoutAnIdKeepsTheOneItGets) {
    ServerProcess s;
    ASSERT_GT(s.port, 0);
    // No id: the first login is dropped before its reply, so the rename is sent with -1.
    Prefill([](eng::PrefStore& p) { p.SetString("u_name", "Old"); });
    StartAt(s.base());
    eng::net::Http::instance().Clear();  // the first login is dropped: no id yet
    // Datas(name) takes its id from the current store, which still has none, so the body carries
    // -1. An empty optional means the request failed, and then nothing is stored.
    HttpController::postRequest(nullptr, Datas("Zed 42"), [](std::optional<Datas> d) {
        if (d) online::StoreRenamed(*d);
    });
    Settle();
    EXPECT_EQ(prefs().GetString("u_name"), "Zed 42");
    int id = prefs().GetInt("u_id", -1);
    EXPECT_GE(id, 1) << "the id of a renaming player without one is stored";
    json top = getTop(s, "level_level_mode", id);
    ASSERT_EQ(top["my_index"].size(), 1u);
    EXPECT_EQ(top["my_index"][0]["uname"], "Zed 42");
    // A second rename keeps the id.
    HttpController::postRequest(nullptr, Datas("Ann"), [](std::optional<Datas> d) {
        if (d) online::StoreRenamed(*d);
    });
    Settle();
    EXPECT_EQ(prefs().GetInt("u_id", -1), id);
    EXPECT_EQ(getTop(s, "level_level_mode", id)["my_index"][0]["uname"], "Ann");
}

TEST_F(OnlineTest, EachTopListComesInOrderWithTheAskersOwnRow) {
    ServerProcess s;
    ASSERT_GT(s.port, 0);
    httplib::Client c("127.0.0.1", s.port);
    // Five players; the scores cross so that every list has its own order.
    int scores[5][3] = {{10, 50, 3}, {40, 20, 1}, {30, 30, 5}, {20, 10, 2}, {50, 40, 4}};
    // The logins go straight to the server, one after another, so on a fresh server P1 to P5 get
    // the ids 1 to 5. That is why id 3 below stands for P3.
    for (int i = 0; i < 5; ++i) {
        Datas d{Datas::Blank{}};
        d.uname = "P" + std::to_string(i + 1);
        d.best_score_survival = scores[i][0];
        d.best_score_bomb = scores[i][1];
        d.level_level_mode = scores[i][2];
        auto r =
            c.Post((std::string("/index.php/Velmont/brindle_login/") + kToken).c_str(), d.ToJson(), "application/json");
        ASSERT_TRUE(r && r->status == 200);
    }
    // With an id stored the game sends no login of its own, which would add a sixth player to the
    // lists.
    Prefill([](eng::PrefStore& p) { p.SetInt("u_id", 3); });
    StartAt(s.base());
    struct Case {
        std::string uri;
        std::vector<std::string> order;
        int minePosition;
    };
    // Each order follows one column of the scores, highest first. By level_level_mode the five
    // have 3, 1, 5, 2 and 4, so P3 leads, then P5, P1, P4 and P2, and the asker P3 is at position
    // 1; its 30 is third in both of the other columns.
    std::vector<Case> cases = {{HttpController::URI_TOP_LEVEL(), {"P3", "P5", "P1", "P4", "P2"}, 1},
                               {HttpController::URI_TOP_SURVIVAL(), {"P5", "P2", "P3", "P4", "P1"}, 3},
                               {HttpController::URI_TOP_BOMB(), {"P1", "P5", "P3", "P2", "P4"}, 3}};
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.uri);
        std::optional<std::string> text;
        HttpController::getRequest(nullptr, cs.uri, 3, [&](std::optional<std::string> t) { text = t; });
        Settle();
        ASSERT_TRUE(text);
        std::string why;
        auto l = ListDatas::Parse(*text, why);
        ASSERT_TRUE(l) << why;
        std::vector<std::string> names;
        for (auto& d : l->list) names.push_back(d.uname);
        EXPECT_EQ(names, cs.order);
        ASSERT_EQ(l->my_index.size(), 1u);
        EXPECT_EQ(l->my_index[0].uname, "P3");
        EXPECT_EQ(l->my_index[0].position, cs.minePosition);
    }
}

TEST_F(OnlineTest, ANewTimeBestFromTheGameOverScreenReachesTheServer) {
    ServerProcess s;
    ASSERT_GT(s.port, 0);
    StartAt(s.base());
    Settle();
    int id = prefs().GetInt("u_id", -1);
    ASSERT_GE(id, 1);
    ASSERT_NE(GameOver::postNewBest, nullptr);
    GameOver::postNewBest("best_score_survival", 345);
    Settle();
    json top = getTop(s, "best_score_survival", id);
    EXPECT_EQ(top["my_index"][0]["best_score_survival"], 345);
    EXPECT_EQ(top["my_index"][0]["best_score_bomb"], 0);
}

TEST_F(OnlineTest, TheTokenNeverShowsInTheTrace) {
    HttpController::settings.token = kToken;
    EXPECT_EQ(HttpController::Shown(std::string("http://h/x/") + kToken), "http://h/x/<token>");
}

// --- a server that answers wrongly
namespace {
// Answers each GET and POST, whatever the path, in the one way its mode names. The handlers
// capture this, so the object must stay where it was built; the test holds it by unique_ptr. mode
// is not written after construction, so the server's threads read it without a lock.
struct BadServer {
    httplib::Server svr;
    std::thread th;
    int port = 0;
    std::string mode;
    explicit BadServer(std::string m) : mode(std::move(m)) {
        svr.Get(".*", [this](const httplib::Request&, httplib::Response& r) { answer(r); });
        svr.Post(".*", [this](const httplib::Request&, httplib::Response& r) { answer(r); });
        port = svr.bind_to_any_port("127.0.0.1");
        th = std::thread([this] { svr.listen_after_bind(); });
    }
    ~BadServer() {
        // Pending client requests are dropped first, then the server is stopped so that
        // listen_after_bind returns and the join can finish. Destroying a thread that was not
        // joined would end the process.
        eng::net::Http::instance().Clear();
        svr.stop();
        th.join();
    }
    void answer(httplib::Response& r) {
        // The id modes patch this text by position: the 7 is character 6, counted from 0, so
        // replacing one character there with -5 gives an id of -5. A space added before it would
        // shift that position.
        const std::string good =
            R"({"id":7,"uname":"Bob","best_score_survival":1,"best_score_bomb":1,"score_level_mode":1,"level_level_mode":1,"position":-1})";
        if (mode == "bad json") r.set_content("{\"id\":7,", "application/json");
        else if (mode == "wrong types")
            r.set_content(
                R"({"id":"7","uname":5,"best_score_survival":1,"best_score_bomb":1,"score_level_mode":1,"level_level_mode":1,"position":-1})",
                "application/json");
        else if (mode == "missing member") r.set_content(R"({"id":7,"uname":"Bob"})", "application/json");
        else if (mode == "negative id") r.set_content(std::string(good).replace(6, 1, "-5"), "application/json");
        else if (mode == "absurd id") r.set_content(std::string(good).replace(6, 1, "99999999999"), "application/json");
        else if (mode == "name fails the filter")
            r.set_content(std::string(good).replace(18, 3, "Bo-b!"), "application/json");
        else if (mode == "an array") r.set_content("[1,2]", "application/json");
        else if (mode == "404") {
            r.status = 404;
            r.set_content(good, "application/json");
        } else if (mode == "500") {
            r.status = 500;
            r.set_content(good, "application/json");
        } else if (mode == "huge body") r.set_content(good + std::string(2 * 1024 * 1024, ' '), "application/json");
        else if (mode == "slow") {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            r.set_content(good, "application/json");
        } else if (mode == "lower scores") r.set_content(good, "application/json");
    }
};
}  // namespace

class MalformedReply : public OnlineTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MalformedReply, FailsTheRequestStoresNothingAndKeepsTheGameResponsive) {
    std::string mode = GetParam();
    std::unique_ptr<BadServer> bad;
    std::string base;
    if (mode == "closed port") {
        // A port that was just free and is closed again.
        httplib::Server tmp;
        int p = tmp.bind_to_any_port("127.0.0.1");
        tmp.stop();
        base = "http://127.0.0.1:" + std::to_string(p);
    } else {
        bad = std::make_unique<BadServer>(mode);
        base = "http://127.0.0.1:" + std::to_string(bad->port);
    }
    // Set before StartAt, since the login goes out during the start. The slow server needs 1.5
    // seconds, so this limit is what ends that request.
    HttpController::timeoutSeconds = 0.5;
    Prefill([](eng::PrefStore& p) { p.SetInt("best_score_survival", 500); });
    StartAt(base);
    ASSERT_EQ(eng::net::Http::instance().inFlight(), 1u) << "the first login is on its way";
    // Every frame stays short while the reply is awaited (headless, a poll waits at most
    // 0.1 s), and the request is over within the time-out.
    auto start = std::chrono::steady_clock::now();
    double worst = 0;
    int frames = 0;
    while (eng::net::Http::instance().inFlight() > 0 && frames < 200) {
        auto t0 = std::chrono::steady_clock::now();
        Frames(1);
        worst = std::max(worst, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        ++frames;
    }
    double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(eng::net::Http::instance().inFlight(), 0u);
    // This lies above the 0.1 seconds a poll may take and below the 0.5 second time-out, so a
    // frame that blocked until the time-out would be caught.
    EXPECT_LT(worst, 0.35) << "a frame waited too long";
    EXPECT_LT(total, 3.0);
    if (mode == "lower scores") {
        // A good reply: the id is kept, the stored best is not lowered.
        EXPECT_EQ(prefs().GetInt("u_id", -1), 7);
        EXPECT_EQ(prefs().GetInt("best_score_survival"), 500);
        return;
    }
    EXPECT_FALSE(prefs().HasKey("u_id"));
    EXPECT_FALSE(prefs().HasKey("u_name"));
    EXPECT_EQ(prefs().GetInt("best_score_survival"), 500);
    EXPECT_EQ(HttpController::failures, 1);
}

INSTANTIATE_TEST_SUITE_P(Replies, MalformedReply,
                         ::testing::Values("bad json", "wrong types", "missing member", "negative id", "absurd id",
                                           "name fails the filter", "an array", "404", "500", "huge body", "slow",
                                           "closed port", "lower scores"),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so "bad
                             // json" becomes bad_json; two parameters must not end up with the
                             // same name.
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == ' ') c = '_';
                             return n;
                         });

TEST_F(OnlineTest, AtMostOneTimeRequestIsInFlightAndEveryAskerGetsItsReply) {
    ServerProcess s;
    ASSERT_GT(s.port, 0);
    // With an id stored no login is sent, so the single request counted below can only be the one
    // for the time.
    Prefill([](eng::PrefStore& p) { p.SetInt("u_id", 1); });
    StartAt(s.base());
    int calls = 0;
    std::vector<int> codes;
    for (int i = 0; i < 3; ++i)
        HttpController::GetTimeOnline(nullptr, [&](int code, std::optional<GetTimeOnlineModel> m) {
            ++calls;
            codes.push_back(code);
            EXPECT_TRUE(m && m->epoch_time > 1577836800);
        });
    EXPECT_EQ(eng::net::Http::instance().inFlight(), 1u);
    Settle();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(codes, (std::vector<int>{200, 200, 200}));
}

TEST(OnlineRecord, TheFirstLoginBodyOfANewPlayer) {
    eng::PrefStore mem;
    // Datas reads its id and scores from the current store, so an empty one gives the defaults: id
    // -1, name Player and scores of 0. The comparison is on the exact text, so the order of the
    // members counts too.
    eng::PrefStore::setCurrent(&mem);
    EXPECT_EQ(
        Datas().ToJson(),
        R"({"id":-1,"uname":"Player","best_score_survival":0,"best_score_bomb":0,"score_level_mode":0,"level_level_mode":0,"position":-1})");
    mem.SetInt("u_id", 57);
    EXPECT_EQ(
        Datas("Neo").ToJson(),
        R"({"id":57,"uname":"Neo","best_score_survival":0,"best_score_bomb":0,"score_level_mode":0,"level_level_mode":0,"position":-1})");
    // mem is a local, so the current store must not point at it after this test. The checks above
    // are EXPECT, which go on after a failure, so this line is still reached.
    eng::PrefStore::setCurrent(nullptr);
    HttpController::settings.token = kToken;
    HttpController::settings.leaderboardBase = "http://h:8899";
    std::string u = HttpController::URI_TOP_LEVEL();
    // The address keeps {0} where the player's id goes; getRequest fills it in when the request is
    // made.
    EXPECT_EQ(u, std::string("http://h:8899/index.php/Velmont/brindle_get_top/level_level_mode/100/{0}/") + kToken);
    // The hyphen, the exclamation mark and the é are dropped. The spaces on both sides of the é
    // stay, which is why the result has two in a row.
    EXPECT_EQ(online::FilterName("Jo-hn! é 7"), "John  7");
}

TEST_F(OnlineTest, NetOffFailsRequestsAtOnceAndTheTraceHidesTheToken) {
    ServerProcess s;
    ASSERT_GT(s.port, 0);
    Prefill([](eng::PrefStore& p) { p.SetInt("u_id", 1); });
    StartAt(s.base());
    std::string tracePath = dir.path + "/trace.txt", err;
    ASSERT_TRUE(eng::trace::Open(tracePath, err)) << err;
    drive::Script script;
    ASSERT_TRUE(script.Parse("net off\nwait 0.1\nnet on\n", err)) << err;
    // The outer optional tells whether the callback ran, the inner one whether it brought a reply.
    // A failed request thus differs from a callback that never came.
    auto ask = [&] {
        std::optional<std::optional<std::string>> got;
        HttpController::getRequest(nullptr, HttpController::URI_TOP_LEVEL(), 1,
                                   [&](std::optional<std::string> t) { got = t; });
        Settle();
        return got;
    };
    eng::FrameInput in;
    // One step carries out net off and stops in the wait, so the first ask runs without a network.
    // The loop further down runs the rest, and with it net on, before the second.
    ASSERT_TRUE(script.Next(in, err));
    auto off = ask();
    ASSERT_TRUE(off);
    EXPECT_FALSE(*off) << "no network: no reply text";
    while (script.Next(in, err)) {}
    auto on = ask();
    ASSERT_TRUE(on && *on);
    eng::trace::Close();
    std::ifstream f(tracePath);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string url = s.base() + "/index.php/Velmont/brindle_get_top/level_level_mode/100/1/<token>";
    EXPECT_NE(ss.str().find(" http GET " + url + " 0\n"), std::string::npos) << ss.str();
    EXPECT_NE(ss.str().find(" http GET " + url + " 200\n"), std::string::npos) << ss.str();
    EXPECT_EQ(ss.str().find(kToken), std::string::npos) << "the token never shows";
}

// libcurl is opened at the first request, not at start: the executable does not need it
// to start, and a start that cannot open it plays on, each request failing with the
// reason, said once. With the library the same run reaches the server. The library is
// only ever the one the system's loader finds (here steered by LD_LIBRARY_PATH, as for any
// program); no variable of the game's own names a file to run.
TEST(LibcurlAtFirstRequest, TheGameStartsWithoutItAndARequestFailsWithTheReason) {
    // With LD_TRACE_LOADED_OBJECTS set the loader prints the libraries the program is linked to
    // and does not run it, so a libcurl in this list would be a need at start.
    const CommandResult deps = RunCommand(std::string("LD_TRACE_LOADED_OBJECTS=1 ") + GAME_BINARY + " 2>&1");
    EXPECT_EQ(deps.out.find("libcurl"), std::string::npos) << deps.out;
    // libSDL2 has to be listed, or an empty or failed listing would pass the check for libcurl.
    EXPECT_NE(deps.out.find("libSDL2"), std::string::npos) << "the list of libraries: " << deps.out;

    // The loader's folders: one whose libcurl.so.4 is no library at all, one whose
    // libcurl.so.4 is another library (SQLite's).
    TempDir notLibrary, otherLibrary;
    std::ofstream(notLibrary.path + "/libcurl.so.4") << "not a library";
    void* sqlite = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(sqlite, nullptr) << dlerror();
    Dl_info where{};
    // dladdr gives the file that holds the symbol, so the test needs no fixed path for SQLite. The
    // name belongs to the loader's record of the library, so the link is made before dlclose.
    ASSERT_NE(dladdr(dlsym(sqlite, "sqlite3_libversion"), &where), 0);
    ASSERT_EQ(symlink(where.dli_fname, (otherLibrary.path + "/libcurl.so.4").c_str()), 0) << std::strerror(errno);
    dlclose(sqlite);

    ServerProcess s;
    ASSERT_GT(s.port, 0);
    struct Case {
        std::string what;
        std::string env;   // put before the command
        std::string said;  // the line on stderr, or empty for none
        const char* code;  // the request's code in the trace
    } cases[] = {
        {"the packaged library", "", "", "200"},
        {"a variable naming another file is not heeded", "BLOCKPUZZLE_LIBCURL=libsqlite3.so.0 ", "", "200"},
        {"no library where the loader looks", "LD_LIBRARY_PATH=" + notLibrary.path + " ",
         "http: cannot load libcurl (" + notLibrary.path + "/libcurl.so.4: file too short); every request fails", "0"},
        {"another library where the loader looks", "LD_LIBRARY_PATH=" + otherLibrary.path + " ",
         "http: cannot use libcurl from libcurl.so.4 (it has no curl_global_init); every request fails", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        const std::string prefsFile = d.path + "/prefs.txt", script = d.path + "/run.txt", trace = d.path + "/trace";
        // A stored id keeps the first login out of the run and puts the 1 into the address looked
        // for below.
        std::ofstream(prefsFile) << "u_id\tint\t1\n";
        std::ofstream(script) << "wait 0.5\ntap BtnRanks\nwait 2\n";
        const CommandResult r =
            RunCommand(c.env + GAME_BINARY + " --headless --data-dir " + d.path + " --set-prefs " + prefsFile +
                       " --script " + script + " --trace " + trace + " --token " + kToken + " --leaderboard-base " +
                       s.base() + " --time-base " + s.base() + " 2>&1");
        EXPECT_EQ(r.code, 0) << r.out;
        if (!c.said.empty()) {
            const auto at = r.out.find(c.said);
            EXPECT_NE(at, std::string::npos) << r.out;
            EXPECT_EQ(r.out.find(c.said, at + 1), std::string::npos) << "said once: " << r.out;
        } else {
            EXPECT_EQ(r.out.find("libcurl"), std::string::npos) << r.out;
        }
        std::ifstream f(trace);
        std::stringstream text;
        text << f.rdbuf();
        const std::string top =
            " http GET " + s.base() + "/index.php/Velmont/brindle_get_top/level_level_mode/100/1/<token> ";
        const auto at = text.str().find(top);
        ASSERT_NE(at, std::string::npos) << text.str();
        // The line end is part of the comparison, so a code has to match whole: for "0" two
        // characters are compared, for "200" four.
        EXPECT_EQ(text.str().substr(at + top.size(), std::strlen(c.code) + 1), std::string(c.code) + "\n")
            << text.str();
    }
}
