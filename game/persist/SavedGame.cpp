// The saved games: capture, write, read and restore of each mode's board and tray, the
// background and quit handler, and the resume at the start of a play screen.
#include "game/persist/SavedGame.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/files.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "engine/res.hpp"
#include "engine/trace.hpp"
#include "game/core/Block.hpp"
#include "game/core/BlockShapeSpawner.hpp"
#include "game/core/GameBoardGenerator.hpp"
#include "game/core/GamePlay.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/persist/SavedGameResets.hpp"
#include "game/rules/CellItems.hpp"
#include "game/rules/LevelMode.hpp"
#include "game/rules/PlayRules.hpp"
#include "game/shell/stack/StackManager.hpp"

namespace SavedGame {

namespace {

const Layout kLevel{"/PlayerSave.json", "Player",      "Count",     nullptr,         nullptr,      "blockid",
                    "Count2",           "blockidhit_", "Count2hit", "blockidshape1", "CountShape1"};
const Layout kTime{"/PlayerSavetime.json", "Playertime",    "Counttime",   "Playertime2_",  "Counttime2", "blockidtime",
                   "Count2time",           "blockidtime2_", "Count2time2", "blockidshape2", "CountShape2"};
const Layout kBlast{"/PlayerSavebomb.json", "Playerbomb", "Countbomb",     nullptr,       nullptr,
                    "blockidbomb",          "Count2bomb", "blockidbomb2_", "Count2bomb2", "blockidshape3",
                    "CountShape3"};
constexpr const char* kLastBoardSize = "shap3";  // cells of the board saved last (Time, Blast)
constexpr size_t kTraySize = 3;
// The tray's colours, one text key per mode: the indices joined by commas ("2,0,5").
const char* trayColourKey(GameMode m) {
    return m == GameMode::TIMED ? "shapecolour2" : m == GameMode::BLAST ? "shapecolour3" : "shapecolour1";
}

// "save MODE N" / "resume MODE N" in the event trace, N the occupied cells.
void traceBoard(const char* what, GameMode m, const std::vector<int>& ids) {
    if (!eng::trace::Enabled()) return;
    long n = std::count_if(ids.begin(), ids.end(), [](int id) { return id != -1; });
    const char* mode = m == GameMode::TIMED ? "time" : m == GameMode::BLAST ? "blast" : "level";
    eng::trace::Event(what, std::string(mode) + " " + std::to_string(n));
}

const char* modeName(GameMode m) { return m == GameMode::TIMED ? "Time" : m == GameMode::BLAST ? "Blast" : "Level"; }

// The lists and layouts treat an unlisted mode as Level, so the entry points ask this first;
// otherwise another mode could overwrite the Level save.
bool playMode(GameMode m) { return m == GameMode::CLASSIC || m == GameMode::TIMED || m == GameMode::BLAST; }

// The generator's lists of one mode.
struct Lists {
    std::vector<std::string>& names;
    std::vector<std::string>* overlay;
    std::vector<int>& ids;
    std::vector<int>& extra;
    std::vector<int>& tray;
    std::vector<int>& colours;
};
Lists listsOf(GameBoardGenerator& g, GameMode m) {
    if (m == GameMode::TIMED)
        return {g.Nametime,           &g.Nametime2,          g.blockidSavetime, g.blockidSavetimeClock,
                g.blocksaveShapeTime, g.blocksaveShapeColour};
    if (m == GameMode::BLAST)
        return {g.Namebomb,           nullptr,
                g.blockidSavebomb,    g.blockidSavebombCount,
                g.blocksaveShapebomb, g.blocksaveShapeColour};
    return {g.Name, nullptr, g.blockidSave, g.blockidSaveHits, g.blocksaveShapeClassic, g.blocksaveShapeColour};
}
void clearLists(Lists l) {
    l.names.clear();
    if (l.overlay) l.overlay->clear();
    l.ids.clear();
    l.extra.clear();
    l.tray.clear();
    l.colours.clear();
}

// Recognised by the identity of the sprite, not by its name. The null test comes first so that an
// empty image does not match a barrier sprite that is unset.
bool isBarrier(const Block& b, const GamePlay& gp) {
    const eng::SpritePtr s = b.blockImage ? b.blockImage->sprite() : nullptr;
    return s && (s == gp._itemchan || s == gp._itemchan1);
}

// The board as it stands once what is pending has settled: for each cell, how many
// clears are still due to reach it (a line being cleared, or one a pending drop
// completes), and whether it only shows the preview of the shape being dragged.
struct Settling {
    std::map<const Block*, int> due;
    std::vector<const Block*> preview;
    bool isPreview(const Block* b) const { return std::find(preview.begin(), preview.end(), b) != preview.end(); }
    // A cell under the dragged shape counts as empty even when its flag is set, because that shape
    // is saved with the tray.
    bool filled(const Block* b) const { return b->isFilled && !isPreview(b); }
    int dueOn(const Block* b) const {
        auto it = due.find(b);
        return it == due.end() ? 0 : it->second;
    }
};

// Works on a copy of the facts and leaves the board untouched, so a save in the middle of a clear
// or a drag does not disturb play.
Settling settle(GamePlay& gp, int rows, int cols) {
    Settling s;
    for (Block* b : gp.highlightingBlocks)
        if (b) s.preview.push_back(b);
    // A cell listed several times is counted each time, since a barrier takes more than one clear
    // to go.
    for (Block* b : gp.clearPending)
        if (b) ++s.due[b];
    // A drop whose step has not run yet: the lines it completes will be cleared.
    auto cellAt = [&](int r, int c) -> Block* {
        // Cells lie row by row: with 8 columns, row 2 and column 3 give 2 * 8 + 3 = 19. A negative
        // index turns into a huge unsigned one and fails the same bound test.
        size_t i = static_cast<size_t>(r * cols + c);
        return i < gp.blockGrid.size() ? gp.blockGrid[i].get() : nullptr;
    };
    for (const auto& drop : gp.placedBlocks) {
        std::vector<int> rs, cs;
        for (Block* b : drop) {
            if (!b) continue;
            // Each row and column is noted once per drop; otherwise a shape with three cells in a
            // row would count that row's clear three times.
            if (std::find(rs.begin(), rs.end(), b->rowID) == rs.end()) rs.push_back(b->rowID);
            if (std::find(cs.begin(), cs.end(), b->columnID) == cs.end()) cs.push_back(b->columnID);
        }
        // The whole line is tested before any count changes, so a line with one gap adds nothing.
        // A cell where a full row and a full column cross gets 2, one for each.
        auto take = [&](bool row, int k) {
            const int n = row ? cols : rows;
            for (int j = 0; j < n; ++j) {
                Block* b = row ? cellAt(k, j) : cellAt(j, k);
                if (!b || !s.filled(b)) return;
            }
            for (int j = 0; j < n; ++j) ++s.due[row ? cellAt(k, j) : cellAt(j, k)];
        };
        for (int r : rs) take(true, r);
        for (int c : cs) take(false, c);
    }
    return s;
}

void capture(GameBoardGenerator& g, GameMode m) {
    Lists l = listsOf(g, m);
    clearLists(l);
    GamePlay* gp = GamePlay::_gameplay;
    if (gp) {
        const Settling s = settle(*gp, g.TotalRows, g.TotalColumns);
        for (Block* b : gp->blockGrid) {
            std::string kind;
            int id = -1, hits = 0;
            bool clock = false;
            const bool fired = b->_checknoRocket;  // its rockets are out: the cell goes with them
            if (s.filled(b) && !fired) {
                kind = b->kind();
                id = b->blockID;
                hits = isBarrier(*b, *gp) ? b->_itemch : 0;
                if (int due = s.dueOn(b)) {
                    if (isBarrier(*b, *gp) && hits + due < 2) {
                        hits += due;
                        kind = gp->_itemchan1 ? gp->_itemchan1->name : kind;
                    } else {
                        kind.clear();
                        id = -1;
                        hits = 0;
                    }
                }
                clock = (id != -1 || !kind.empty()) && b->_imgEndTime && b->_clockSprite &&
                        b->_imgEndTime->sprite() == b->_clockSprite;
            }
            l.names.push_back(kind);
            l.ids.push_back(id);
            if (m == GameMode::CLASSIC) {
                l.extra.push_back(hits);
            } else if (m == GameMode::TIMED) {
                l.overlay->push_back(clock ? b->_imgEndTime->sprite()->name : "");
                SaveTime* st = b->_saveTime;
                l.extra.push_back(clock && st ? static_cast<int>(st->timer) : 0);  // truncated toward zero
            } else {
                l.extra.push_back(id != -1 && b->isBomb ? b->bombCounter : 0);
            }
        }
    }
    // What the containers hold now, the lifted shape included (it stays in its container
    // while it follows the finger).
    if (BlockShapeSpawner* sp = BlockShapeSpawner::_blockShape)
        for (eng::Object* c : sp->ShapeContainers)
            if (ShapeInfo* shape = BlockShapeSpawner::ShapeIn(c)) {
                l.tray.push_back(shape->ShapeID);
                l.colours.push_back(shape->colourIndex);
            }
}

// Entries beyond the new length are not erased; the count alone says how many are valid. If a tray
// of 3 shrinks to 2, the third key keeps its old value and is not read.
void writeList(eng::PrefStore& st, const char* base, const char* count, const std::vector<int>& v) {
    for (size_t i = 0; i < v.size(); ++i) st.SetInt(Indexed(base, static_cast<int>(i)), v[i]);
    st.SetInt(count, static_cast<int>(v.size()));
}
void writeList(eng::PrefStore& st, const char* base, const char* count, const std::vector<std::string>& v) {
    for (size_t i = 0; i < v.size(); ++i) st.SetString(Indexed(base, static_cast<int>(i)), v[i]);
    st.SetInt(count, static_cast<int>(v.size()));
}

// One line, and the mode starts as a new game.
void discard(GameBoardGenerator& g, GameMode m, const std::string& why) {
    eng::log::Error("the saved " + std::string(modeName(m)) + " game is discarded: " + why);
    // The lists in memory are emptied along with the stored counts, so the delayed restore step
    // finds nothing to lay.
    clearLists(listsOf(g, m));
    ClearBoard(m);
}

void placeSprite(Block& b, const std::string& name) {
    // A name without a matching sprite clears the image instead of asking the loader for a missing
    // resource.
    b.blockImage->setSprite(eng::res::HasSprite("Sprites/" + name) ? eng::res::LoadSprite("Sprites/" + name) : nullptr);
}

// Accepts a digit from 1 to 6, alone or followed by "star" or "rocket": "3" and "3rocket" pass,
// "7" and "12" do not. An empty name, as saved for an empty cell, is refused before its first
// character is read.
bool plainStarOrRocket(const std::string& n) {
    if (n.empty() || n[0] < '1' || n[0] > '6') return false;
    const std::string rest = n.substr(1);
    return rest.empty() || rest == "star" || rest == "rocket";
}

// Lays the kinds every mode restores; false for a name the caller handles or leaves.
bool layCommon(GameBoardGenerator& g, int i, const std::string& n, bool timeMode) {
    GamePlay* gp = GamePlay::_gameplay;
    if (!gp || static_cast<size_t>(i) >= gp->blockGrid.size()) return false;
    // The Time tutorial's star cell shows the plain star sprite.
    if (plainStarOrRocket(n) || (timeMode && n == "star")) {
        placeSprite(*gp->blockGrid[static_cast<size_t>(i)], n);
        SetBlockSaveOutGame(g, i);
        return true;
    }
    return false;
}

// Null when no game is running or the index is off the board, so the restore loops can skip such
// entries.
Block* cellOf(int i) {
    GamePlay* gp = GamePlay::_gameplay;
    if (!gp || i < 0 || static_cast<size_t>(i) >= gp->blockGrid.size()) return nullptr;
    return gp->blockGrid[static_cast<size_t>(i)];
}

// Called last by each restore step, so the saved id is the one that remains whatever the laying of
// pieces and items set. Empty cells get their -1 here too.
void restoreIds(const std::vector<int>& ids) {
    for (size_t i = 0; i < ids.size(); ++i)
        if (Block* b = cellOf(static_cast<int>(i))) b->blockID = ids[i];
}

}  // namespace

const Layout& LayoutOf(GameMode mode) {
    if (mode == GameMode::TIMED) return kTime;
    if (mode == GameMode::BLAST) return kBlast;
    return kLevel;
}

std::string Indexed(const char* base, int index) { return base + std::to_string(index); }

bool Write(GameBoardGenerator& g, GameMode m) {
    const Layout& k = LayoutOf(m);
    Lists l = listsOf(g, m);
    // The position file first (whole, through a temporary file), then every key, then the
    // one flush that commits them together.
    const eng::Vec2 p = g.object().worldPosition();
    const std::string text = nlohmann::json{{"Position", {p.x, p.y, 0.0}}}.dump();
    // The file is written (and synced to the disk) only when its text changes: the board
    // keeps its place, so most saves find the file as they would write it.
    const std::optional<std::string> onDisk = eng::files::ReadAllText(k.file);
    if ((!onDisk || *onDisk != text) && !eng::files::WriteAllText(k.file, text))
        eng::log::Error(std::string("cannot write the position file ") + (k.file + 1) + " of the saved game");
    eng::PrefStore& st = eng::PrefStore::current();
    writeList(st, k.tray, k.trayCount, l.tray);
    {
        std::string colours;
        for (size_t i = 0; i < l.colours.size(); ++i) colours += (i ? "," : "") + std::to_string(l.colours[i]);
        st.SetString(trayColourKey(m), colours);
    }
    if (m != GameMode::CLASSIC && !l.ids.empty()) st.SetInt(kLastBoardSize, static_cast<int>(l.ids.size()));
    writeList(st, k.names, k.namesCount, l.names);
    if (l.overlay) writeList(st, k.overlay, k.overlayCount, *l.overlay);
    writeList(st, k.ids, k.idsCount, l.ids);
    writeList(st, k.extra, k.extraCount, l.extra);
    if (m == GameMode::TIMED)
        if (GlobalVariables* gv = GlobalVariables::_globalVariables) st.SetFloat("_timeSur", gv->_timeSur);
    return st.Save();
}

bool SaveMode(GameMode m) {
    if (!playMode(m)) return false;
    GameBoardGenerator* g = GameBoardGenerator::_gameboard;
    // Capturing now would also empty the very lists that the waiting restore step is about to lay.
    // The names must match those given to Invoke in Resume.
    if (!g) return false;
    // The saved game read at the start is not on the board yet: it is what stays saved.
    if (g->IsInvoking("DelaySave") || g->IsInvoking("DelaySavetime") || g->IsInvoking("DelaySavebomb")) return true;
    capture(*g, m);
    traceBoard("save", m, listsOf(*g, m).ids);
    return Write(*g, m);
}

bool Read(GameBoardGenerator& g, GameMode m) {
    const Layout& k = LayoutOf(m);
    Lists l = listsOf(g, m);
    clearLists(l);
    std::optional<std::string> text = eng::files::ReadAllText(k.file);
    if (!text) return false;  // no file: the game starts new, whatever the keys hold
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        discard(g, m, std::string("its position file ") + (k.file + 1) + " cannot be read");
        return false;
    }
    float pos[3] = {0, 0, 0};
    const auto it = j.find("Position");
    if (it != j.end()) {
        if (!it->is_array()) {
            discard(g, m, "its position is not a list of numbers");
            return false;
        }
        for (size_t i = 0; i < 3 && i < it->size(); ++i) {
            const auto& v = (*it)[i];
            const double d = v.is_number() ? v.get<double>() : NAN;
            if (!std::isfinite(d) || std::fabs(d) > 1e9) {
                discard(g, m, "its position holds a value that is not a finite number");
                return false;
            }
            pos[i] = static_cast<float>(d);
        }
    }
    eng::PrefStore& st = eng::PrefStore::current();
    const int cells = g.TotalRows * g.TotalColumns;
    const int nNames = st.GetInt(k.namesCount, 0), nIds = st.GetInt(k.idsCount, 0), nTray = st.GetInt(k.trayCount, 0);
    const int nOverlay = k.overlay ? st.GetInt(k.overlayCount, 0) : 0;
    auto bad = [&](int n, int most) { return n < 0 || n > most; };
    if (bad(nNames, cells) || bad(nIds, cells) || bad(nOverlay, cells) || bad(nTray, static_cast<int>(kTraySize))) {
        discard(g, m, "a count is larger than the board or the tray");
        return false;
    }
    for (int i = 0; i < nNames; ++i) l.names.push_back(st.GetString(Indexed(k.names, i), ""));
    for (int i = 0; i < nOverlay; ++i) l.overlay->push_back(st.GetString(Indexed(k.overlay, i), ""));
    for (int i = 0; i < nIds; ++i) l.ids.push_back(st.GetInt(Indexed(k.ids, i), i));
    // The clock, counter and hit lists have one entry per cell: read with the id count.
    for (int i = 0; i < nIds; ++i) l.extra.push_back(st.GetInt(Indexed(k.extra, i), m == GameMode::CLASSIC ? 0 : i));
    for (int i = 0; i < nTray; ++i) l.tray.push_back(st.GetInt(Indexed(k.tray, i), i));
    {
        // A saved game from before the colours were kept draws them anew (-1).
        std::istringstream in(st.GetString(trayColourKey(m), ""));
        std::string part;
        while (std::getline(in, part, ',') && l.colours.size() < l.tray.size())
            l.colours.push_back(Extentions::TryParseInt(part, -1));
        l.colours.resize(l.tray.size(), -1);
    }
    if (it != j.end()) g.object().setWorldPosition({pos[0], pos[1]});
    traceBoard("resume", m, l.ids);
    return true;
}

void ClearBoard(GameMode m) {
    if (!playMode(m)) return;
    const Layout& k = LayoutOf(m);
    GameBoardGenerator* live = GameBoardGenerator::_gameboard;
    if (live) {
        // Emptying the lists before Write is what turns the stored counts to 0, and it keeps
        // memory and storage in agreement.
        clearLists(listsOf(*live, m));
        Write(*live, m);  // the position file, and every count at 0, in one flush
    } else {
        // No play screen: the counts go; the indexed entries stay and are ignored.
        eng::PrefStore& st = eng::PrefStore::current();
        // Level and Blast have no overlay count, so that entry is null and skipped.
        for (const char* c : {k.namesCount, k.overlayCount, k.idsCount, k.extraCount, k.trayCount})
            if (c) st.SetInt(c, 0);
        st.Save();
    }
}

bool Resume(GameBoardGenerator& g) {
    GlobalVariables* gv = GlobalVariables::_globalVariables;
    if (!gv) return false;
    switch (GameController::gameMode) {
        case GameMode::CLASSIC:
            if (gv->_CheckTutlevelMode == 0) return false;
            g.Invoke("DelaySave", 0.5f, [&g] { DelaySave(g); });
            Load(g);
            return true;
        case GameMode::TIMED:
            if (gv->_CheckTutTimeMode == 0) return false;
            Loadtime(g);
            g.Invoke("DelaySavetime", 0.1f, [&g] { DelaySavetime(g); });
            return true;
        case GameMode::BLAST:
            if (gv->_CheckTutBombMode == 0) return false;
            Loadbomb(g);
            g.Invoke("DelaySavebomb", 0.1f, [&g] { DelaySavebomb(g); });
            return true;
        default: return false;
    }
}

void OnLeaveApp(GameBoardGenerator& g) {
    // A generator that is no longer the current one must not save, since the board would be read
    // from the current game.
    if (GameBoardGenerator::_gameboard.get() != &g) return;
    GamePlay* gp = GamePlay::_gameplay;
    const GameMode m = GameController::gameMode;
    // ShowRescue has already cleared the save of an ended game and set this flag; saving again
    // would bring the lost board back.
    if (!gp || gp->_endgame || !playMode(m)) return;
    // A game that has ended without the rescue offer is on its game-over screen.
    if (StackManager* sm = StackManager::instance) {
        auto names = sm->ScreenNames();
        if (std::find(names.begin(), names.end(), "GameOver") != names.end()) return;
    }
    // Passed: the level is raised already, and the next level starts on an empty board.
    if (m == GameMode::CLASSIC && LevelMode::_lv && LevelMode::_lv->_checkPasslevel) {
        ResetNextLevel();
        return;
    }
    SaveMode(m);
}

// ---------------------------------------------------------------- the generator's lists

void Load(GameBoardGenerator& g) {
    Read(g, GameMode::CLASSIC);
    g.SaveListCount = {static_cast<int>(g.Name.size())};
    g.SaveListCount2 = {static_cast<int>(g.blockidSave.size())};
    g.countShape1 = {static_cast<int>(g.blocksaveShapeClassic.size())};
}
void Loadtime(GameBoardGenerator& g) {
    Read(g, GameMode::TIMED);
    g.SaveListCounttime = {static_cast<int>(g.Nametime.size())};
    g.SaveListCounttime2 = {static_cast<int>(g.Nametime2.size())};
    g.SaveListCount2time = {static_cast<int>(g.blockidSavetime.size())};
    g.countShape2 = {static_cast<int>(g.blocksaveShapeTime.size())};
}
void Loadbomb(GameBoardGenerator& g) {
    Read(g, GameMode::BLAST);
    g.SaveListCountbomb = {static_cast<int>(g.Namebomb.size())};
    g.SaveListCount2bomb = {static_cast<int>(g.blockidSavebomb.size())};
    g.countShape3 = {static_cast<int>(g.blocksaveShapebomb.size())};
}

void SetBlockSaveOutGame(GameBoardGenerator&, int index) {
    Block* b = cellOf(index);
    GamePlay* gp = GamePlay::_gameplay;
    if (!b || !gp) return;
    b->blockImage->setColor({1, 1, 1, 1});
    b->isFilled = true;
    gp->_rkBlockList.push_back(b);
}

void DelaySave(GameBoardGenerator& g) {
    GamePlay* gp = GamePlay::_gameplay;
    for (size_t i = 0; i < g.Name.size(); ++i) {
        const std::string& n = g.Name[i];
        if (layCommon(g, static_cast<int>(i), n, false)) continue;
        Block* b = cellOf(static_cast<int>(i));
        if (!b || !gp || (n != "block block_" && n != "rock 2")) continue;
        placeSprite(*b, n);
        b->blockImage->setColor({1, 1, 1, 1});
        b->isFilled = true;
        // A cracked barrier needs one more hit; the hit count is saved beside it.
        const int hits = i < g.blockidSaveHits.size() ? g.blockidSaveHits[i] : 0;
        b->_itemch = std::clamp(hits, 0, 1);
        if (n == "rock 2" && i >= g.blockidSaveHits.size()) b->_itemch = 1;
    }
    restoreIds(g.blockidSave);
}

void DelaySavetime(GameBoardGenerator& g) {
    for (size_t i = 0; i < g.Nametime.size(); ++i) layCommon(g, static_cast<int>(i), g.Nametime[i], true);
    for (size_t i = 0; i < g.Nametime2.size(); ++i) {
        if (g.Nametime2[i] != "Layer 113") continue;
        Block* b = cellOf(static_cast<int>(i));
        if (!b) continue;
        const int seconds = i < g.blockidSavetimeClock.size() ? g.blockidSavetimeClock[i] : 0;
        if (g._clockSprite) b->_clockSprite = g._clockSprite;
        rules::ConvertToTIMEE(*b, seconds);
    }
    restoreIds(g.blockidSavetime);
}

void DelaySavebomb(GameBoardGenerator& g) {
    GamePlay* gp = GamePlay::_gameplay;
    for (size_t i = 0; i < g.Namebomb.size(); ++i) {
        const std::string& n = g.Namebomb[i];
        if (layCommon(g, static_cast<int>(i), n, false)) continue;
        Block* b = cellOf(static_cast<int>(i));
        if (!b || n != "Bomb") continue;
        if (g.BombSprite) b->BombSprite = g.BombSprite;
        SetBlockSaveOutGame(g, static_cast<int>(i));
        const int counter = i < g.blockidSavebombCount.size() ? g.blockidSavebombCount[i] : 0;
        rules::ConvertToBomb(*b, counter);
        if (counter <= 4 && b->m_animator) {
            b->m_animator->Play(b->hashWarningBomb);
            if (counter > 0 && counter <= 3) b->m_animator->speed = 3.f / static_cast<float>(counter);
        }
        if (counter < 1 && GameController::gameMode == GameMode::BLAST && gp) {
            gp->_NomovePauseBlast = true;
            if (b->txtCounter) b->txtCounter->setText("0");
            rules::OnBombCounterOver(*gp);
        }
    }
    restoreIds(g.blockidSavebomb);
}

}  // namespace SavedGame
