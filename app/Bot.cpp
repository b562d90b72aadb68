#include "app/Bot.hpp"

#include <vector>

#include "app/Drive.hpp"
#include "engine/input.hpp"
#include "game/core/BlockShapeSpawner.hpp"
#include "game/core/GameBoardGenerator.hpp"
#include "game/core/GameMode.hpp"
#include "game/core/GamePlay.hpp"
#include "game/persist/GlobalVariables.hpp"
#include "game/scene/Templates.hpp"

bool Bot::Next(eng::FrameInput& in) {
    if (games_ >= target_) return false;
    eng::Object* popup = outOfMovesPopup();
    if (eng::Object* again = popup ? popup->Find("PlayAgain") : nullptr) {
        auto* gv = GlobalVariables::_globalVariables;
        GameMode m = GameController::gameMode;
        if (gv) totalScore_ += m == GameMode::TIMED ? gv->_CoinTime : m == GameMode::BLAST ? gv->_CoinBomb : gv->_Coin;
        ++games_;
        if (games_ >= target_) return false;
        eng::Vec2 p = eng::Camera::WorldToScreenPoint(again->worldPosition());
        in.pointer.push_back({eng::PointerInput::Down, p});
        in.pointer.push_back({eng::PointerInput::Up, p});
        return true;
    }
    auto* gp = GamePlay::_gameplay;
    auto* sp = BlockShapeSpawner::_blockShape;
    if (!gp || !sp || gp->_checkNoTouch2Block || gp->IsInvoking("CheckBoardStatus")) return true;

    // Every placement of every touchable shape; the bot prefers the ones that clear the
    // most lines, as a player would, and picks among equals at random.
    struct Move { int slot; Block* cell; };
    std::vector<Move> moves;
    int bestLines = -1;
    const int rows = GameBoardGenerator::_gameboard ? GameBoardGenerator::_gameboard->TotalRows : 0;
    const int cols = GameBoardGenerator::_gameboard ? GameBoardGenerator::_gameboard->TotalColumns : 0;
    std::vector<char> filled(gp->blockGrid.size());
    for (size_t i = 0; i < sp->ShapeContainers.size(); ++i) {
        ShapeInfo* s = BlockShapeSpawner::ShapeIn(sp->ShapeContainers[i]);
        if (!s || !s->firstBlock.block) continue;
        auto* img = s->object().Get<eng::Image>();
        if (img && !img->raycastTarget) continue;
        for (Block* b : gp->blockGrid) {
            if (b->isFilled || !gp->CheckShapeCanPlace(b, s)) continue;
            int lines = 0;
            if (rows * cols == static_cast<int>(filled.size())) {
                for (size_t k = 0; k < filled.size(); ++k) filled[k] = gp->blockGrid[k]->isFilled;
                for (auto& sq : s->ShapeBlocks)
                    filled[static_cast<size_t>((b->rowID + sq.rowID - s->firstBlock.rowID) * cols + b->columnID +
                                               sq.columnID - s->firstBlock.columnID)] = 1;
                for (int r = 0; r < rows; ++r) {
                    bool full = true;
                    for (int c = 0; c < cols && full; ++c) full = filled[static_cast<size_t>(r * cols + c)];
                    lines += full;
                }
                for (int c = 0; c < cols; ++c) {
                    bool full = true;
                    for (int r = 0; r < rows && full; ++r) full = filled[static_cast<size_t>(r * cols + c)];
                    lines += full;
                }
            }
            if (lines > bestLines) {
                bestLines = lines;
                moves.clear();
            }
            if (lines == bestLines) moves.push_back({static_cast<int>(i), b});
        }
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
