// The state of the running game as one JSON object, for tools and tests. Keys are only
// ever added, never renamed (see README).
#include <cstdint>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "app/GameApp.hpp"
#include "engine/input.hpp"
#include "engine/prefs.hpp"
#include "game/ads/AdmobController.hpp"
#include "game/core/BlockShapeSpawner.hpp"
#include "game/core/GameBoardGenerator.hpp"
#include "game/core/GamePlay.hpp"
#include "game/core/LevelTable.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/lang/Localization.hpp"
#include "game/online/Ranks.hpp"
#include "game/persist/profile/AccessOptions.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/persist/profile/Statistics.hpp"
#include "game/persist/SavedGame.hpp"
#include "game/persist/Tutorial.hpp"
#include "game/progress/QuestUI.hpp"
#include "game/progress/Slskill.hpp"
#include "game/progress/TimeQuest.hpp"
#include "game/rules/CellItems.hpp"
#include "game/rules/Timer.hpp"
#include "game/scene/SceneData.hpp"
#include "game/scene/ShellScreens.hpp"
#include "game/scene/Templates.hpp"
#include "game/shell/audio/BackgroundMusic.hpp"
#include "game/shell/HelpClassic.hpp"
#include "game/shell/KeyboardPlay.hpp"
#include "game/shell/stack/StackManager.hpp"
#include "game/shell/UIMain.hpp"

using nlohmann::json;

namespace {

json colour(const eng::Color& c) { return json::array({c.r, c.g, c.b, c.a}); }

// What a player can read off one shown object: its label, sprite, tint, fill and
// animation, whichever apply.
json describe(eng::Object& o) {
    json d = json::object();
    if (auto* t = o.Get<eng::Text>()) d["text"] = t->text();
    if (auto* img = o.Get<eng::Image>()) {
        if (img->sprite()) d["sprite"] = img->sprite()->name;
        if (!(img->color() == eng::kWhite)) d["tint"] = colour(img->color());
        if (img->fillMethod != eng::Image::Fill::None) d["fill"] = img->fillAmount();
    }
    if (auto* sl = o.Get<eng::Slider>()) {
        const float span = sl->maxValue - sl->minValue;
        d["fill"] = span > 0 ? (sl->value() - sl->minValue) / span : 0.f;
    }
    if (auto* a = o.Get<eng::Animator>()) {
        d["anim"] = a->state();
        d["speed"] = a->speed;
    }
    return d;
}

// Every shown object that has a name, by name; the first in drawing order when several
// share one.
void collectShown(eng::Object& o, json& out) {
    if (!o.activeInHierarchy()) return;
    if (!o.name().empty() && !out.contains(o.name())) out[o.name()] = describe(o);
    for (const auto& c : o.children()) collectShown(*c, out);
}

// The first label under a popup, its title or message.
std::string mainText(eng::Object& o) {
    if (auto* t = o.Get<eng::Text>(); t && !t->text().empty() && o.activeInHierarchy()) return t->text();
    for (const auto& c : o.children())
        if (std::string s = mainText(*c); !s.empty()) return s;
    return "";
}

// The stack and the popups shown, the clock and the time scale.
void addScreens(eng::Scene& sc, json& j) {
    j["frame"] = sc.frameCount();
    j["time"] = sc.time();
    j["mode"] = GameController::daily && GameController::gameMode == GameMode::TIMED
                    ? "DAILY"
                    : GameModeName(GameController::gameMode);
    json screens = json::array();  // the stack's live entries, top first
    if (StackManager* sm = StackManager::instance)
        for (const auto& n : sm->ScreenNames()) screens.push_back(n);
    j["screens"] = screens;
    json popups = json::array();
    const std::vector<std::string> shownPopups = ShownPopups();
    for (const auto& n : shownPopups) popups.push_back(n);
    j["popups"] = popups;
    json popupText = json::object();
    for (const auto& n : shownPopups)
        if (eng::Object* o = sc.Find(n)) popupText[n] = mainText(*o);
    j["popupText"] = popupText;
    j["timeScale"] = sc.timeScale();
}

// The day's game and the replay viewer (written only while one runs).
void addDaily(const GameApp& app, json& j) {
    if (app.session() != GameApp::Session::Normal) {
        const daily::World* w = app.dailyWorld();
        const daily::Log& log = app.dailyLog();
        json d{{"session", app.session() == GameApp::Session::Daily ? "play" : "replay"},
               {"day", log.day},
               {"seed", log.seed},
               {"frame", w ? w->frame() : 0},
               {"over", w && w->over()},
               {"score", w ? w->score() : 0},
               {"events", static_cast<long>(log.events.size())}};
        if (app.session() == GameApp::Session::Daily) d["counts"] = app.dailyCounts();
        else {
            d["speed"] = app.replaySpeed();
            d["paused"] = app.replayPaused();
            d["progress"] = app.replayProgress();
            d["endFrame"] = log.endFrame;
            d["claimedScore"] = log.score;
        }
        j["daily"] = d;
    }
}

// The music.
void addAudio(json& j) {
    BackgroundMusic* bgm = BackgroundMusic::_instance;
    j["music"] = bgm && bgm->CurrentAudioSource ? bgm->CurrentAudioSource->musicPlaying() : false;
}

// Every shown object that has a name.
void addObjects(eng::Scene& sc, json& j) {
    json objects = json::object();
    for (const auto& r : sc.roots()) collectShown(*r, objects);
    j["objects"] = objects;
}

// Play: the touch lock and the drop count, the board cell by cell, the tray and the
// shape catalogue.
void addPlay(json& j) {
    GamePlay* gp = GamePlay::_gameplay;
    j["touchLock"] = gp ? gp->_checkNoTouch2Block : false;
    j["moveCount"] = gp ? gp->MoveCount : 0;
    {
        auto& input = eng::InputSystem::instance();
        eng::Object* f = input.focused();
        KeyboardPlay* kp = KeyboardPlay::_keyboardPlay;
        j["keyboard"] = {
            {"focus", f ? json(f->name()) : json(nullptr)},
            {"focusShown", input.focusShown()},
            {"heldSlot", kp ? kp->heldSlot() : -1},
            {"cursor", kp && kp->heldSlot() >= 0 ? json::array({kp->cursorRow(), kp->cursorColumn()}) : json(nullptr)}};
    }
    {
        json st = json::object();
        for (GameMode m : {GameMode::CLASSIC, GameMode::TIMED, GameMode::BLAST}) {
            const stats::ModeStats s = stats::Read(m);
            st[stats::ModeKey(m)] = {{"games", s.games},  {"best", s.best},           {"mean", s.mean()},
                                     {"lines", s.lines},  {"mostLines", s.mostLines}, {"stars", s.stars},
                                     {"levels", s.levels}};
        }
        j["statistics"] = st;
    }
    j["options"] = {{"patterns", AccessOptions::patterns},
                    {"reducedMotion", AccessOptions::ReducedMotion()},
                    {"largeText", AccessOptions::largeText}};
    json board;
    GameBoardGenerator* gb = GameBoardGenerator::_gameboard;
    board["rows"] = gb ? gb->TotalRows : 0;
    board["columns"] = gb ? gb->TotalColumns : 0;
    json cells = json::array();
    if (gp)
        for (Block* b : gp->blockGrid) {
            eng::Vec2 p = eng::Camera::WorldToScreenPoint(b->object().worldPosition());
            json cell = {{"row", b->rowID},
                         {"column", b->columnID},
                         {"kind", b->kind()},
                         {"blockID", b->blockID},
                         {"isFilled", b->isFilled},
                         {"x", p.x},
                         {"y", p.y}};
            eng::Image* brk = b->blockImageBreak;
            cell["breaking"] = brk && brk->object().activeInHierarchy() && brk->sprite() != nullptr;
            eng::Animator* anim = b->m_animator;
            cell["anim"] = anim ? json(anim->state()) : json(nullptr);
            cell["speed"] = anim ? json(anim->speed) : json(nullptr);
            // The items: the clock overlay's sprite and seconds, the bomb's counter, the
            // barrier's hits, how many of the cell's two rockets are out.
            const eng::SpritePtr ov =
                b->_imgEndTime && b->_imgEndTime->object().activeSelf() ? b->_imgEndTime->sprite() : nullptr;
            cell["overlay"] = ov ? ov->name : "";
            SaveTime* st = b->_saveTime;
            cell["clock"] = st && st->enabled() ? json(st->timer) : json(nullptr);
            cell["bomb"] = b->isBomb ? json(b->bombCounter) : json(nullptr);
            cell["hits"] = b->_itemch;
            int out = 0;
            for (eng::Object* r : {b->_clearRocketgo.get(), b->_clearRocketgo2.get()})
                out += r && r->activeSelf() ? 1 : 0;
            cell["rockets"] = out;
            cells.push_back(cell);
        }
    board["cells"] = cells;
    j["board"] = board;
    json tray = json::array();
    if (BlockShapeSpawner* sp = BlockShapeSpawner::_blockShape)
        for (size_t i = 0; i < sp->ShapeContainers.size(); ++i) {
            ShapeInfo* s = BlockShapeSpawner::ShapeIn(sp->ShapeContainers[i]);
            if (!s) {
                tray.push_back(nullptr);
                continue;
            }
            json sq = json::array();
            for (auto& b : s->ShapeBlocks)
                sq.push_back({b.rowID - s->firstBlock.rowID, b.columnID - s->firstBlock.columnID});
            eng::Vec2 p = eng::Camera::WorldToScreenPoint(s->object().worldPosition());
            auto* img = s->object().Get<eng::Image>();
            // The squares carry the shape's tint (grey when it fits nowhere).
            eng::Color tint = eng::kWhite;
            for (eng::Object* sqo : s->shapeAllBlocks)
                if (auto* si = sqo ? sqo->Get<eng::Image>() : nullptr) {
                    tint = si->color();
                    break;
                }
            tray.push_back({{"slot", i},
                            {"id", s->ShapeID},
                            {"squares", sq},
                            {"x", p.x},
                            {"y", p.y},
                            {"touchable", img ? img->raycastTarget : false},
                            {"tint", colour(tint)},
                            {"scale", s->object().localScale().x},
                            {"colour", s->colourIndex}});
        }
    j["tray"] = tray;
    // The shape catalogue in its order, with each entry's squares from its first square
    // and whether it is locked out of the tray's pool.
    json catalogue = json::array();
    const ShapeBlockList* list = nullptr;
    if (BlockShapeSpawner* sp = BlockShapeSpawner::_blockShape) list = sp->ActiveShapeBlockModule;
    if (!list) list = &SceneData::current().catalogue;
    for (size_t pos = 0; pos < list->ShapeBlocks.size(); ++pos) {
        const ShapeBlockSpawn& e = list->ShapeBlocks[pos];
        json sq = json::array();
        for (const ShapeDef& d : SceneData::current().shapes)
            if (d.id == e.BlockID && !d.cells.empty()) {
                for (const auto& [r, c] : d.cells)
                    sq.push_back({r - d.cells.front().first, c - d.cells.front().second});
                break;
            }
        catalogue.push_back({{"position", pos}, {"id", e.BlockID}, {"squares", sq}, {"locked", e._checkblock}});
    }
    j["catalogue"] = catalogue;
}

// The saved game of each mode as the store holds it: its cells and its tray.
void addSavedGames(json& j) {
    json saved = json::object();
    for (GameMode m : {GameMode::CLASSIC, GameMode::TIMED, GameMode::BLAST}) {
        const SavedGame::Layout& k = SavedGame::LayoutOf(m);
        const eng::PrefStore& st = eng::PrefStore::current();
        json tray = json::array();
        for (int i = 0; i < st.GetInt(k.trayCount, 0) && i < 3; ++i)
            tray.push_back(st.GetInt(SavedGame::Indexed(k.tray, i)));
        saved[m == GameMode::TIMED   ? "time"
              : m == GameMode::BLAST ? "blast"
                                     : "level"] = {{"cells", st.GetInt(k.namesCount, 0)}, {"tray", tray}};
    }
    j["savedGames"] = saved;
}

// The rules: the best scores, Time mode's countdown, Level mode's level.
void addRules(json& j) {
    GlobalVariables* gv = GlobalVariables::_globalVariables;
    j["scores"] = {
        {"_Coin", gv ? gv->_Coin : 0}, {"_CoinTime", gv ? gv->_CoinTime : 0}, {"_CoinBomb", gv ? gv->_CoinBomb : 0}};
    // Time mode's countdown: the seconds held (null without a countdown on screen) and
    // whether it ticks.
    Timer* timer = Timer::_time;
    j["timeLeft"] = timer && gv ? json(gv->_timeSur) : json(nullptr);
    j["countdownRunning"] = timer ? timer->ticking() : false;
    // Level mode: the current level, its target, the check point and the table's check points.
    const LevelTable& lt = LevelTable::current();
    const int level = gv ? gv->_txtlevel : 0;
    j["level"] = {{"current", level},
                  {"target", lt.target(level)},
                  {"checkPoint", gv ? gv->_levelCheckPoint : 0},
                  {"checkPoints", lt._checkPoint}};
}

// The skills: the reward kind a video would grant now, the uses left in this game,
// whether the bomb waits for its cell, the charges and the stars.
void addSkills(json& j) {
    GlobalVariables* gv = GlobalVariables::_globalVariables;
    GamePlay* gp = GamePlay::_gameplay;
    AdmobController* ac = AdmobController::_ad;
    j["plusSkill"] = ac ? json(PlusSkillName(ac->_plusskill)) : json(nullptr);
    UIMain* ui = UIMain::_UImain;
    j["perGame"] = {{"exchange", ui ? ui->_dksdSkillEX : 0},
                    {"time", ui ? ui->_dksdSkilltime : 0},
                    {"rota", ui ? ui->_dksdSkillRota : 0},
                    {"bomb", ui ? ui->_dksdSkillBomb : 0}};
    j["bombArmed"] = gp ? gp->_sdBomb : false;
    j["skillCharges"] = {{"exchange", skills::Charges(plusSkill::exchange)},
                         {"time", skills::Charges(plusSkill::time)},
                         {"rota", skills::Charges(plusSkill::rota)},
                         {"bomb", skills::Charges(plusSkill::bomb)}};
    j["stars"] = gv ? gv->_Star : 0;
}

// The leaderboard: the tab whose rows are on view, every row of it, the own row as its
// labels show it; null before the popup has shown any rows.
void addRanks(json& j) {
    json ranks = nullptr;
    if (Ranks* r = Ranks::_ranks) {
        static const char* kTabs[] = {"level", "time", "blast"};
        ranks = json::object();
        ranks["tab"] = r->indexToggle >= 0 && r->indexToggle < 3 ? json(kTabs[r->indexToggle]) : json(nullptr);
        ranks["shownTab"] = r->shownTab() >= 0 ? json(kTabs[r->shownTab()]) : json(nullptr);
        ranks["loading"] = r->loading();
        json rows = json::array();
        if (const std::vector<Datas>* list = r->shownRows()) {
            int i = 0;
            for (const Datas& d : *list) {
                const int score = r->shownTab() == 0   ? d.score_level_mode
                                  : r->shownTab() == 1 ? d.best_score_survival
                                                       : d.best_score_bomb;
                rows.push_back({{"name", d.uname},
                                {"score", score},
                                {"level", r->shownTab() == 0 ? json(d.level_level_mode) : json(nullptr)},
                                {"medal", i < 3 ? json(i + 1) : json(nullptr)},
                                {"position", i + 1},
                                {"id", d.id}});
                ++i;
            }
        }
        ranks["rows"] = rows;
        json visible = json::array();
        if (r->listView)
            for (const auto& row : r->listView->visibleRows()) visible.push_back(row.index);
        ranks["visibleRows"] = visible;
        ranks["rowObjects"] = r->listView ? r->listView->rowObjects() : 0;
        if (const auto& m = r->mine())
            ranks["mine"] = {{"name", m->name}, {"score", m->score}, {"level", m->level}, {"position", m->position}};
        else ranks["mine"] = nullptr;
    }
    j["ranks"] = ranks;
}

// The quests: the five reward timers, then each quest's counter and state.
void addQuests(json& j) {
    GlobalVariables* gv = GlobalVariables::_globalVariables;
    TimeQuest* tq = TimeQuest::_instance;
    json timers = json::array();
    for (int i = 1; i <= 5; ++i) timers.push_back(tq ? tq->timer(i) : 0.f);
    j["questTimers"] = timers;
    json counters = json::array(), done = json::array(), starts = json::array();
    const int c[] = {gv ? gv->_Q1 : 0, gv ? gv->_Q2 : 0, gv ? gv->_Q3 : 0, gv ? gv->_Q4 : 0,
                     gv ? gv->_Q5 : 0, gv ? gv->_Q6 : 0, gv ? gv->_Q7 : 0, gv ? gv->_Q8 : 0};
    for (int k = 1; k <= 8; ++k) {
        counters.push_back(c[k - 1]);
        bool d = k <= 5 ? tq && tq->timer(k) > 0 : QuestUI::PlayQuestReached(k);
        done.push_back(d);
    }
    for (int i = 1; i <= 5; ++i)
        starts.push_back(eng::PlayerPrefs::HasKey(TimeQuest::Key(i)) ? json(eng::PlayerPrefs::GetInt(TimeQuest::Key(i)))
                                                                     : json(nullptr));
    QuestUI* q = QuestUI::_questUi;
    j["quests"] = {{"counters", counters},
                   {"done", done},
                   {"flags", {gv && gv->_checkQ3, gv && gv->_checkQ4, gv && gv->_checkQ5}},
                   {"starts", starts},
                   {"labels",
                    [&] {
                        json l = json::array();
                        for (int i = 1; i <= 5; ++i) {
                            eng::Text* t = tq ? tq->label(i) : nullptr;
                            l.push_back(t && t->gameObject()->activeInHierarchy() ? json(t->text()) : json(nullptr));
                        }
                        return l;
                    }()},
                   {"success", q && q->successShown()}};
}

// The first games: each mode's tutorial flag and the one-time helps recorded in the
// store; the help screens on the stack (top first) and the first-play hand.
void addFirstGames(eng::Scene& sc, json& j) {
    GlobalVariables* gv = GlobalVariables::_globalVariables;
    json shownHelp = json::object();
    for (GameMode m : {GameMode::TIMED, GameMode::BLAST, GameMode::ADVANCE})
        shownHelp[GameModeName(m)] = eng::PlayerPrefs::GetInt(help::ShownKey(m), 0);
    j["tutorial"] = {{"level", gv ? gv->_CheckTutlevelMode : 0},
                     {"time", gv ? gv->_CheckTutTimeMode : 0},
                     {"blast", gv ? gv->_CheckTutBombMode : 0},
                     {"helpShown", shownHelp}};
    json hand = nullptr;
    eng::Object* classic = sc.Find("Help-Classic");
    if (HelpClassic* hc = classic && !classic->destroyed() ? classic->Get<HelpClassic>() : nullptr;
        hc && hc->handShown() && hc->handImage) {
        eng::Vec2 p = eng::Camera::WorldToScreenPoint(hc->handImage->worldPosition());
        hand = {{"x", p.x}, {"y", p.y}, {"opacity", hc->opacity()}};
    }
    j["help"] = {{"screens", help::ShowingHelp()}, {"hand", hand}};
}

}  // namespace

// Each part of the state comes from the subsystem it describes; json keeps the keys in
// order, whichever part adds them.
std::string DumpState(const GameApp& app) {
    auto& sc = const_cast<GameApp&>(app).scene();
    json j;
    addScreens(sc, j);
    addDaily(app, j);
    addAudio(j);
    addObjects(sc, j);
    addPlay(j);
    addSavedGames(j);
    addRules(j);
    addSkills(j);
    addRanks(j);
    addQuests(j);
    j["language"] = Localization::Current();
    addFirstGames(sc, j);
    return j.dump(1);
}

std::string StateHash(const GameApp& app) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : DumpState(app)) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char b[20];
    std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(h));
    return b;
}
