// The leaderboard popup through the screen, against the real reference server on
// loopback: the tabs tapped, the rows and the own row read from the state dump and the
// row objects; a rename typed into the name field; the recycling list while a list of 100
// is dragged; the no-network popup and its Wi-Fi button.
#include <gtest/gtest.h>
#include <httplib.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstring>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/Drive.hpp"
#include "engine/host.hpp"
#include "engine/input.hpp"
#include "engine/listview.hpp"
#include "engine/net.hpp"
#include "engine/prefs.hpp"
#include "engine/textfield.hpp"
#include "game/online/Datas.hpp"
#include "game/online/Ranks.hpp"
#include "GameFixture.hpp"
#include "ServerProcess.hpp"

using nlohmann::json;
using testserver::kToken;
using testserver::ServerProcess;

namespace {

class RanksTest : public GameFixture {
protected:
    ServerProcess server;

    void SetUp() override { ASSERT_GT(server.port, 0) << "the reference server did not start"; }

    // Players on the server, straight through its protocol.
    void AddPlayer(const std::string& name, int survival, int bomb, int levelScore, int level) {
        httplib::Client c("127.0.0.1", server.port);
        Datas d{Datas::Blank{}};
        d.uname = name;
        d.best_score_survival = survival;
        d.best_score_bomb = bomb;
        d.score_level_mode = levelScore;
        d.level_level_mode = level;
        auto r =
            c.Post((std::string("/index.php/Velmont/brindle_login/") + kToken).c_str(), d.ToJson(), "application/json");
        ASSERT_TRUE(r && r->status == 200);
    }
    void Start(int myId) {
        if (myId > 0) {
            eng::PrefStore pre(dir.path + "/prefs.sqlite");
            pre.SetInt("u_id", myId);
            pre.SetString("u_name", "P" + std::to_string(myId));
            pre.Save();
        }
        app = std::make_unique<GameApp>();
        Options o;
        o.headless = true;
        o.dataDir = dir.path;
        o.seed = 3;
        o.leaderboardBase = o.timeBase = server.base();
        o.token = kToken;
        std::string err;
        ASSERT_TRUE(app->Init(o, err)) << err;
        Settle();
    }
    // Frames until nothing is in flight (bounded), then one more.
    void Settle() {
        for (int n = 0; eng::net::Http::instance().inFlight() > 0 && n < 300; ++n) Frames(1);
        Frames(1);
    }
    // Plays script lines through the real script runner.
    void Run(const std::string& text) {
        drive::Script s;
        std::string err;
        ASSERT_TRUE(s.Parse(text, err)) << err;
        for (int n = 0; n < 100000; ++n) {
            eng::FrameInput in;
            if (!s.Next(in, err)) break;
            app->Tick(in);
        }
        ASSERT_TRUE(err.empty()) << err;
    }
    json Dump() { return json::parse(DumpState(*app)); }
    eng::ListView& list() { return *Ranks::_ranks->listView; }
    // Opens the popup from the selection screen and waits out the first fetch.
    void OpenRanks() {
        Run("wait 0.5\ntap BtnRanks\nwait 1.6\n");
        Settle();
        Run("wait 0.6\n");
    }
    std::string rowText(eng::Object* row, const char* child) {
        eng::Object* o = row->Find(child);
        return o && o->activeSelf() ? o->Get<eng::Text>()->text() : "";
    }
};

std::vector<std::string> names(const json& rows) {
    std::vector<std::string> out;
    for (auto& r : rows) out.push_back(r["name"]);
    return out;
}

}  // namespace

TEST_F(RanksTest, EachTabListsItsRowsInOrderWithMedalsAndThePlayersOwnRow) {
    // Five players whose scores cross, so that each tab has its own order.
    const int scores[5][4] = {{10, 50, 300, 3}, {40, 20, 100, 1}, {30, 30, 500, 5}, {20, 10, 200, 2}, {50, 40, 400, 4}};
    for (int i = 0; i < 5; ++i)
        AddPlayer("P" + std::to_string(i + 1), scores[i][0], scores[i][1], scores[i][2], scores[i][3]);
    Start(3);
    OpenRanks();

    struct Case {
        const char* tab;  // the button tapped (none for the first fetch)
        const char* name;
        std::vector<std::string> order;
        std::vector<int> scores;
        int minePosition, mineScore;
        bool levelColumn;
    };
    const std::vector<Case> cases = {
        {nullptr, "level", {"P3", "P5", "P1", "P4", "P2"}, {500, 400, 300, 200, 100}, 1, 500, true},
        {"BtnRanksTime", "time", {"P5", "P2", "P3", "P4", "P1"}, {50, 40, 30, 20, 10}, 3, 30, false},
        {"BtnRanksBlast", "blast", {"P1", "P5", "P3", "P2", "P4"}, {50, 40, 30, 20, 10}, 3, 30, false},
        {"BtnRanksLevel", "level", {"P3", "P5", "P1", "P4", "P2"}, {500, 400, 300, 200, 100}, 1, 500, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tab) {
            Run(std::string("tap ") + c.tab + "\n");
            Settle();
            Run("wait 0.6\n");
        }
        json r = Dump()["ranks"];
        ASSERT_TRUE(r.is_object());
        EXPECT_EQ(r["tab"], c.name);
        EXPECT_EQ(r["shownTab"], c.name);
        EXPECT_EQ(r["loading"], false);
        EXPECT_EQ(names(r["rows"]), c.order);
        for (size_t i = 0; i < r["rows"].size(); ++i) {
            EXPECT_EQ(r["rows"][i]["score"], c.scores[i]);
            EXPECT_EQ(r["rows"][i]["position"], i + 1);
            EXPECT_EQ(r["rows"][i]["medal"], i < 3 ? json(i + 1) : json(nullptr));
        }
        EXPECT_EQ(r["mine"]["position"], c.minePosition);
        EXPECT_EQ(r["mine"]["score"], c.mineScore);
        EXPECT_EQ(r["mine"]["name"], "P3") << "the name label is written by the Level tab and kept";

        // What the rows on screen show: medals for the first three, the number from the
        // fourth, the level column on the Level tab only, the player's row lit.
        const auto& rows = list().visibleRows();
        ASSERT_EQ(rows.size(), 5u);
        for (const auto& row : rows) {
            eng::Object* o = row.object;
            const bool medal = row.index < 3;
            EXPECT_EQ(o->Find("RowMedal")->activeSelf(), medal) << row.index;
            if (medal) {
                EXPECT_EQ(o->Find("RowMedal")->Get<eng::Image>()->sprite()->name,
                          "medal" + std::to_string(row.index + 1));
            }
            EXPECT_EQ(rowText(o, "RowNumber"), medal ? "" : std::to_string(row.index + 1));
            EXPECT_EQ(rowText(o, "RowName"), c.order[static_cast<size_t>(row.index)]);
            EXPECT_EQ(rowText(o, "RowScore"), std::to_string(c.scores[static_cast<size_t>(row.index)]));
            EXPECT_EQ(o->Find("RowLevel")->activeSelf(), c.levelColumn);
        }
        json objects = Dump()["objects"];
        EXPECT_EQ(objects["MineRank"]["text"], std::to_string(c.minePosition));
        EXPECT_EQ(objects["MineScore"]["text"], std::to_string(c.mineScore));
        EXPECT_EQ(objects.contains("MineLevel"), c.levelColumn);
        EXPECT_TRUE(objects.contains(std::string("BtnRanks") +
                                     (c.name == std::string("level")  ? "Level"
                                      : c.name == std::string("time") ? "Time"
                                                                      : "Blast") +
                                     "-On"));
    }
}

TEST_F(RanksTest, AReplyForATabThePlayerHasLeftChangesNothingOnView) {
    AddPlayer("Ann", 10, 20, 30, 4);
    AddPlayer("Bob", 20, 10, 40, 2);
    Start(1);
    OpenRanks();
    // Time pressed, then Blast before the Time reply lands: the list shows Blast's rows.
    Run("tap BtnRanksTime\ntap BtnRanksBlast\n");
    Settle();
    Run("wait 0.6\n");
    json r = Dump()["ranks"];
    EXPECT_EQ(r["tab"], "blast");
    EXPECT_EQ(r["shownTab"], "blast");
    EXPECT_EQ(names(r["rows"]), (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(r["rows"][0]["score"], 20);
    EXPECT_EQ(r["mine"]["score"], 20);
}

TEST_F(RanksTest, ARenameTypedIntoTheNameFieldRoundTripsThroughTheServer) {
    AddPlayer("Old", 1, 1, 1, 1);
    Start(1);
    OpenRanks();
    json o = Dump()["objects"];
    EXPECT_EQ(o["InputNameText"]["text"], "P1") << "the field shows the stored name";

    // What typing keeps: ASCII letters, digits and spaces.
    struct Case {
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {{"Zed-42!", "Zed42"}, {"Zo\xC3\xA9 Ann", "Zo Ann"}, {"a b_c", "a bc"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Run("clear InputName\n");
        EXPECT_EQ(Dump()["objects"]["InputNameText"]["text"], "|") << "emptied, with the caret";
        Run(std::string("type InputName ") + c.typed + "\n");
        EXPECT_EQ(Dump()["objects"]["InputNameText"]["text"], std::string(c.kept) + "|");
        Run("submit InputName\n");
        Settle();
        EXPECT_EQ(eng::PrefStore::current().GetString("u_name"), c.kept);
        EXPECT_EQ(Dump()["objects"]["InputNameText"]["text"], c.kept) << "the name the server gave, no caret";
        httplib::Client cl("127.0.0.1", server.port);
        auto top = cl.Get((std::string("/index.php/Velmont/brindle_get_top/level_level_mode/100/1/") + kToken).c_str());
        ASSERT_TRUE(top && top->status == 200);
        EXPECT_EQ(json::parse(top->body)["my_index"][0]["uname"], c.kept);
    }
    EXPECT_EQ(eng::PrefStore::current().GetInt("u_id"), 1) << "a rename keeps the id";

    // Backspace takes characters off the end; an emptied name sends nothing and the
    // stored name comes back.
    Run("type InputName xyz\n");
    eng::InputField* f = Ranks::_ranks->object().GetInChildren<eng::InputField>();
    ASSERT_NE(f, nullptr);
    eng::FrameInput in;
    in.backspaces = 2;
    app->Tick(in);
    EXPECT_EQ(f->text(), "a bcx");
    Run("clear InputName\nsubmit InputName\n");
    EXPECT_EQ(eng::net::Http::instance().inFlight(), 0u) << "an empty name is not sent";
    EXPECT_EQ(f->text(), "a bc");
    EXPECT_EQ(eng::PrefStore::current().GetString("u_name"), "a bc");
}

TEST_F(RanksTest, AFailedRenameKeepsTheStoredName) {
    Start(1);
    OpenRanks();
    Run("net off\nclear InputName\ntype InputName Newname\nsubmit InputName\n");
    Settle();
    EXPECT_EQ(eng::PrefStore::current().GetString("u_name"), "P1");
}

TEST_F(RanksTest, TheRecyclingListKeepsOnlyTheRowsOnViewWhileAListOfAHundredScrolls) {
    for (int i = 1; i <= 100; ++i) AddPlayer("N" + std::to_string(i), i, i, i * 10, i);
    Start(50);
    OpenRanks();
    ASSERT_EQ(Dump()["ranks"]["rows"].size(), 100u);
    const int onView = 8;  // 800 units of list, rows of 100
    auto check = [&](const char* where) {
        SCOPED_TRACE(where);
        const auto& rows = list().visibleRows();
        ASSERT_EQ(static_cast<int>(rows.size()), onView);
        EXPECT_LE(list().rowObjects(), onView) << "no row object beyond those on view";
        int alive = 0;  // row objects in the scene, on view or not
        std::vector<eng::Object*> all;
        Ranks::_ranks->object().collectTree(all);
        for (eng::Object* o : all) alive += o->name() == "RankRow" && !o->destroyed();
        EXPECT_LE(alive, onView);
        for (size_t k = 0; k < rows.size(); ++k) {
            EXPECT_EQ(rows[k].index, rows[0].index + static_cast<int>(k));
            // The Level tab is ranked by level: the 100th player first.
            EXPECT_EQ(rowText(rows[k].object, "RowName"), "N" + std::to_string(100 - rows[k].index));
        }
    };
    check("at the top");
    EXPECT_EQ(list().visibleRows().front().index, 0);
    // Drags up through the real pointer path, a row and a half and then many rows at a time;
    // each drag ends at rest on a row.
    eng::Vec2 centre = eng::Camera::WorldToScreenPoint(list().object().worldPosition());
    for (int step = 0; step < 18; ++step) {
        const float by = step == 0 ? 150 : 600;
        std::string s = "down " + std::to_string(centre.x) + " " + std::to_string(centre.y + 300) + "\n";
        s += "drag " + std::to_string(centre.x) + " " + std::to_string(centre.y + 290) + "\n";
        s += "drag " + std::to_string(centre.x) + " " + std::to_string(centre.y + 290 - by) + "\nup\n";
        Run(s);
        check("after a drag");
        if (step == 0) {
            EXPECT_EQ(list().visibleRows().front().index, 2) << "150 units past the top rest on the third row";
        }
    }
    EXPECT_EQ(list().visibleRows().back().index, 99) << "the end of the list is reached and no further";
    json r = Dump()["ranks"];
    EXPECT_EQ(r["visibleRows"].front(), 92);
    EXPECT_EQ(r["mine"]["position"], 51);
}

TEST_F(RanksTest, WithoutANetworkTheNoInternetPopupShowsInsteadAndGoesWhenTheNetworkComesBack) {
    Start(0);
    Run("net off\nwait 0.5\ntap BtnRanks\nwait 0.1\n");
    json d = Dump();
    EXPECT_EQ(d["popups"], json::array({"PopupNotConnect"}));
    EXPECT_EQ(d["popupText"]["PopupNotConnect"], "NO INTERNET");
    Run("tap BtnWifi\n");
    EXPECT_EQ(eng::host::wifiSettingsAsked(), 1) << "the Wi-Fi action goes to the host";
    Run("wait 1\n");
    EXPECT_EQ(Dump()["popups"], json::array({"PopupNotConnect"})) << "stays while the device has no network";
    Run("net on\nwait 0.1\n");
    EXPECT_EQ(Dump()["popups"], json::array()) << "closes by itself on a network";
    // With the network the leaderboard opens.
    Run("tap BtnRanks\nwait 0.1\n");
    EXPECT_EQ(Dump()["popups"], json::array({"PopupRanks"}));
}

namespace {
std::uint32_t pixelOf(SDL_Surface* s, int x, int y) {
    const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
    std::uint32_t v = 0;
    std::memcpy(&v, row + x * 4, 4);
    std::uint8_t r, g, b, a;
    SDL_GetRGBA(v, s->format, &r, &g, &b, &a);
    return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
}
int red(std::uint32_t p) { return static_cast<int>((p >> 16) & 255); }
int green(std::uint32_t p) { return static_cast<int>((p >> 8) & 255); }
int blue(std::uint32_t p) { return static_cast<int>(p & 255); }
}  // namespace

// The finished look, from the real executable's headless screenshot: a filled list with
// its medals, a name too long for its column, the player's own row lit in the list and
// the own-row plate below it. The picture is kept as ranks_list.png in the test folder.
TEST_F(RanksTest, TheScreenshotOfAFilledListShowsMedalsTheLongNameCutAndThePlayersRow) {
    const char* names[] = {"Ava", "Milo", "Queen Of Blocks Supremes", "Kai", "Nora", "Otto", "Pia", "Rex",
                           "Sol", "Tia"};
    for (int i = 0; i < 10; ++i) AddPlayer(names[i], 0, 0, 1000 - i * 10, 60 - i);
    // The player is the second (Milo, id 2).
    {
        eng::PrefStore pre(dir.path + "/prefs.sqlite");
        pre.SetInt("u_id", 2);
        pre.SetString("u_name", "Milo");
        pre.Save();
    }
    const std::string script = dir.path + "/s.txt", shot = dir.path + "/ranks_list.png";
    std::ofstream(script) << "wait 0.5\ntap BtnRanks\nwait 3\n";
    const std::string cmd = std::string(GAME_BINARY) + " --headless --data-dir " + dir.path + " --leaderboard-base " +
                            server.base() + " --time-base " + server.base() + " --token " + kToken + " --script " +
                            script + " --screenshot " + shot + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    SDL_Surface* raw = IMG_Load(shot.c_str());
    ASSERT_NE(raw, nullptr) << IMG_GetError();
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->w, 540);
    // Layout point to picture pixel (the picture is half the canvas).
    auto at = [&](float x, float y) {
        return pixelOf(s, static_cast<int>((x + 540) / 2), static_cast<int>((960 - y) / 2));
    };
    // Rows of 100 from the list's top (y 350 on the canvas), the place column at x -372.
    auto rowY = [](int i) { return 300.f - 100.f * static_cast<float>(i); };
    // The gold medal, the silver one, the bronze one: each a warm, a cool, a brown metal.
    // Sampled on the disc left of its star.
    std::uint32_t gold = at(-390, rowY(0) - 6), silver = at(-390, rowY(1) - 6), bronze = at(-390, rowY(2) - 6);
    EXPECT_GT(red(gold), 200);
    EXPECT_GT(green(gold), 140);
    EXPECT_LT(blue(gold), 120);
    EXPECT_GT(blue(silver), 150);
    EXPECT_NEAR(red(silver), blue(silver), 50);
    EXPECT_GT(red(bronze), blue(bronze) + 50);
    // The player's row (the second) is lit gold where a plain row is indigo.
    std::uint32_t mineRow = at(120, rowY(1) + 30), plainRow = at(120, rowY(3) + 30);
    EXPECT_GT(red(mineRow), 200);
    EXPECT_GT(green(mineRow), 140);
    EXPECT_GT(blue(plainRow), red(plainRow));
    // The long name is cut before the level column: the gap between them holds no
    // letter (no light pixel) on its row.
    for (float x = 100; x < 150; x += 2)
        for (float y = rowY(2) - 20; y < rowY(2) + 20; y += 2) {
            std::uint32_t p = at(x, y);
            EXPECT_FALSE(red(p) > 200 && green(p) > 200 && blue(p) > 200) << x << "," << y;
        }
    // The own-row plate below the list is violet.
    std::uint32_t plate = at(60, -560 + 50);
    EXPECT_GT(blue(plate), 180);
    EXPECT_GT(red(plate), green(plate));
    SDL_FreeSurface(s);
}

// A rename shows at once on the player's plate and on the player's row of the list,
// without waiting for the tab to be fetched again.
TEST_F(RanksTest, ARenameShowsAtOnceOnThePlateAndInTheList) {
    AddPlayer("Old", 5, 5, 50, 5);
    AddPlayer("Other", 1, 1, 10, 1);
    Start(1);
    OpenRanks();
    ASSERT_EQ(Dump()["ranks"]["rows"].size(), 2u);
    Run("clear InputName\ntype InputName Renamed\nsubmit InputName\n");
    Settle();
    ASSERT_EQ(eng::PrefStore::current().GetString("u_name"), "Renamed");
    EXPECT_EQ(Ranks::_ranks->_txtNameOfMe->text(), "Renamed");
    bool found = false;
    for (const auto& r : list().visibleRows())
        if (rowText(r.object, "RowName") == "Renamed") found = true;
    EXPECT_TRUE(found) << "the player's row shows the new name";
}

// The mouse wheel scrolls the list by rows, as a drag does, through the frame's input.
TEST_F(RanksTest, TheMouseWheelScrollsTheListByRows) {
    for (int i = 1; i <= 30; ++i) AddPlayer("N" + std::to_string(i), i, i, i * 10, i);
    Start(5);
    OpenRanks();
    ASSERT_EQ(list().visibleRows().front().index, 0);
    const eng::Vec2 centre = eng::Camera::WorldToScreenPoint(list().object().worldPosition());
    auto wheel = [&](float notches) {
        eng::FrameInput in;
        in.wheel = notches;
        in.wheelAt = centre;
        app->Tick(in);
        Frames(1);
    };
    wheel(-3);
    EXPECT_EQ(list().visibleRows().front().index, 3) << "three notches towards the player: three rows on";
    wheel(1);
    EXPECT_EQ(list().visibleRows().front().index, 2);
    wheel(10);
    EXPECT_EQ(list().visibleRows().front().index, 0) << "no further than the top";
    // Elsewhere than over the list, the wheel moves nothing.
    {
        eng::FrameInput in;
        in.wheel = -3;
        in.wheelAt = {5, 5};
        app->Tick(in);
        EXPECT_EQ(list().visibleRows().front().index, 0);
    }
}
