// The state of the running game as one JSON object, for tools and tests. Keys are only
// ever added, never renamed (see README).
#include <nlohmann/json.hpp>

#include "app/GameApp.hpp"
#include "engine/input.hpp"
#include "game/core/BlockShapeSpawner.hpp"
#include "game/core/GameBoardGenerator.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/core/GamePlay.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/rules/CellItems.hpp"
#include "game/scene/Templates.hpp"
#include "game/scene/ShellScreens.hpp"
#include "game/shell/stack/StackManager.hpp"

using nlohmann::json;

std::string DumpState(const GameApp& app) {
    auto& sc = const_cast<GameApp&>(app).scene();
    json j;
    j["frame"] = sc.frameCount();
    j["time"] = sc.time();
    j["mode"] = GameModeName(GameController::gameMode);
    json screens = json::array();  // the stack's live entries, top first
    if (StackManager* sm = StackManager::instance)
        for (const auto& n : sm->ScreenNames()) screens.push_back(n);
    j["screens"] = screens;
    json popups = json::array();
    for (const auto& n : ShownPopups()) popups.push_back(n);
    j["popups"] = popups;
    GamePlay* gp = GamePlay::_gameplay;
    j["touchLock"] = gp ? gp->_checkNoTouch2Block : false;
    j["moveCount"] = gp ? gp->MoveCount : 0;
    GlobalVariables* gv = GlobalVariables::_globalVariables;
    j["scores"] = {{"_Coin", gv ? gv->_Coin : 0}, {"_CoinTime", gv ? gv->_CoinTime : 0}, {"_CoinBomb", gv ? gv->_CoinBomb : 0}};
    json board;
    GameBoardGenerator* gb = GameBoardGenerator::_gameboard;
    board["rows"] = gb ? gb->TotalRows : 0;
    board["columns"] = gb ? gb->TotalColumns : 0;
    json cells = json::array();
    if (gp)
        for (Block* b : gp->blockGrid) {
            eng::Vec2 p = eng::Camera::WorldToScreenPoint(b->object().worldPosition());
            json cell = {{"row", b->rowID}, {"column", b->columnID}, {"kind", b->kind()}, {"blockID", b->blockID},
                         {"isFilled", b->isFilled}, {"x", p.x}, {"y", p.y}};
            // The items: the clock overlay's sprite and seconds, the bomb's counter, the
            // barrier's hits, how many of the cell's two rockets are out.
            const eng::SpritePtr ov = b->_imgEndTime && b->_imgEndTime->object().activeSelf() ? b->_imgEndTime->sprite() : nullptr;
            cell["overlay"] = ov ? ov->name : "";
            SaveTime* st = b->_saveTime;
            cell["clock"] = st && st->enabled() ? json(st->timer) : json(nullptr);
            cell["bomb"] = b->isBomb ? json(b->bombCounter) : json(nullptr);
            cell["hits"] = b->_itemch;
            int out = 0;
            for (eng::Object* r : {b->_clearRocketgo.get(), b->_clearRocketgo2.get()}) out += r && r->activeSelf() ? 1 : 0;
            cell["rockets"] = out;
            cells.push_back(cell);
        }
    board["cells"] = cells;
    j["board"] = board;
    json tray = json::array();
    if (BlockShapeSpawner* sp = BlockShapeSpawner::_blockShape)
        for (size_t i = 0; i < sp->ShapeContainers.size(); ++i) {
            ShapeInfo* s = BlockShapeSpawner::ShapeIn(sp->ShapeContainers[i]);
            if (!s) { tray.push_back(nullptr); continue; }
            json sq = json::array();
            for (auto& b : s->ShapeBlocks) sq.push_back({b.rowID - s->firstBlock.rowID, b.columnID - s->firstBlock.columnID});
            eng::Vec2 p = eng::Camera::WorldToScreenPoint(s->object().worldPosition());
            auto* img = s->object().Get<eng::Image>();
            tray.push_back({{"slot", i}, {"id", s->ShapeID}, {"squares", sq}, {"x", p.x}, {"y", p.y},
                            {"touchable", img ? img->raycastTarget : false}});
        }
    j["tray"] = tray;
    return j.dump(1);
}
