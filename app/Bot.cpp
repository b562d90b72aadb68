#include "app/Bot.hpp"

#include <vector>

#include "app/Drive.hpp"
#include "game/core/BlockShapeSpawner.hpp"
#include "game/core/GameMode.hpp"
#include "game/core/GamePlay.hpp"
#include "game/persist/GlobalVariables.hpp"

bool Bot::Next(eng::FrameInput& in) {
    if (games_ >= target_) return false;
    auto& sc = eng::Scene::current();
    if (eng::Object* again = sc.Find("PlayAgain")) {
        auto* gv = GlobalVariables::_globalVariables;
        GameMode m = GameController::gameMode;
        if (gv) totalScore_ += m == GameMode::TIMED ? gv->_CoinTime : m == GameMode::BLAST ? gv->_CoinBomb : gv->_Coin;
        ++games_;
        if (games_ >= target_) return false;
        std::string err;
        for (auto& e : drive::TapEvents(again->name(), err)) in.pointer.push_back(e);
        return true;
    }
    auto* gp = GamePlay::_gameplay;
    auto* sp = BlockShapeSpawner::_blockShape;
    if (!gp || !sp || gp->_checkNoTouch2Block || gp->IsInvoking("CheckBoardStatus")) return true;

    struct Move { int slot; Block* cell; };
    std::vector<Move> moves;
    for (size_t i = 0; i < sp->ShapeContainers.size(); ++i) {
        ShapeInfo* s = BlockShapeSpawner::ShapeIn(sp->ShapeContainers[i]);
        if (!s || !s->firstBlock.block) continue;
        auto* img = s->object().Get<eng::Image>();
        if (img && !img->raycastTarget) continue;
        for (Block* b : gp->blockGrid)
            if (!b->isFilled && gp->CheckShapeCanPlace(b, s)) moves.push_back({static_cast<int>(i), b});
    }
    if (moves.empty()) {
        // Nothing to do until the tray refills or the game ends; a game that stalls for
        // a minute of game time is a bug worth hearing about.
        if (++idleFrames_ > 3600) {
            idleFrames_ = 0;
            std::fprintf(stderr, "bot: no move and no end of game for 60 s of game time\n");
        }
        return true;
    }
    idleFrames_ = 0;
    std::uniform_int_distribution<size_t> pick(0, moves.size() - 1);
    Move m = moves[pick(rng_)];
    std::string err;
    auto ev = drive::DropEvents(m.slot, m.cell->rowID, m.cell->columnID, err);
    if (ev.empty()) return true;
    for (auto& e : ev) in.pointer.push_back(e);
    ++drops_;
    return true;
}
