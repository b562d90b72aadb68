// The play controller's line rules: the completed rows and columns of a drop, the preview
// of the lines a drag would complete, the clearing routine cell by cell with the line
// bonus, stars and praise.
#include "game/core/GamePlay.hpp"

#include <algorithm>

#include "engine/res.hpp"
#include "engine/trace.hpp"
#include "engine/tween.hpp"
#include "game/core/BlockShapeSpawner.hpp"
#include "game/core/GameBoardGenerator.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/rules/ScoreManager.hpp"
#include "game/shell/audio/Sfx.hpp"

using eng::Vec2;

namespace {
// Finds full rows and columns, clears them over several frames and pays for them.
// findCompletedLines serves the drag preview through onCheckBreakingBlock, and its two lists have
// the form BreakAllCompletedLines takes. That routine starts one BreakThisLine per line, and these
// run side by side while it goes on to the bonus, the praise and the next shapes. They share
// clearPending, which holds the cells still waiting for their turn, and TotalBreakingLines, which
// must be set before any level check runs.
constexpr float U = eng::kUnitsPerWorld;  // one world unit in layout units
}  // namespace

// ---------------------------------------------------------------- lines -------------

std::vector<eng::Ref<Block>> GamePlay::GetEntireRow(int rowID) {
    // An empty result means "not complete": the first missing or unfilled cell drops everything
    // collected so far. Without a board the column count is 0, which also gives an empty result.
    std::vector<eng::Ref<Block>> line;
    int cols = GameBoardGenerator::_gameboard ? GameBoardGenerator::_gameboard->TotalColumns : 0;
    for (int c = 0; c < cols; ++c) {
        Block* b = cellAt(rowID, c);
        if (!b || !b->isFilled) return {};
        line.push_back(b);
    }
    return line;
}

std::vector<eng::Ref<Block>> GamePlay::GetEntireColumn(int columnID) {
    std::vector<eng::Ref<Block>> line;
    int rows = GameBoardGenerator::_gameboard ? GameBoardGenerator::_gameboard->TotalRows : 0;
    for (int r = 0; r < rows; ++r) {
        Block* b = cellAt(r, columnID);
        if (!b || !b->isFilled) return {};
        line.push_back(b);
    }
    return line;
}

// Looks only at the rows and columns that the given cells touch, each once. Cells at row 2 column
// 3, row 2 column 4 and row 3 column 4 lead to checks of rows 2 and 3 and columns 3 and 4. A cell
// where a full row meets a full column ends up in both results.
void GamePlay::findCompletedLines(const std::vector<eng::Ref<Block>>& cells, std::vector<std::vector<eng::Ref<Block>>>& rows,
                                  std::vector<std::vector<eng::Ref<Block>>>& columns) {
    updatedRows.clear();
    updatedColumns.clear();
    rows.clear();
    columns.clear();
    for (Block* b : cells) {
        if (std::find(updatedRows.begin(), updatedRows.end(), b->rowID) == updatedRows.end()) updatedRows.push_back(b->rowID);
        if (std::find(updatedColumns.begin(), updatedColumns.end(), b->columnID) == updatedColumns.end())
            updatedColumns.push_back(b->columnID);
    }
    for (int r : updatedRows) {
        auto line = GetEntireRow(r);
        if (!line.empty()) rows.push_back(line);
    }
    for (int c : updatedColumns) {
        auto line = GetEntireColumn(c);
        if (!line.empty()) columns.push_back(line);
    }
}

void GamePlay::onCheckBreakingBlock() {
    // GetEntireRow and GetEntireColumn accept only filled cells, so a line is previewed only when
    // its highlighted cells already count as filled.
    findCompletedLines(highlightingBlocks, breakingRows, breakingColumns);
    if (!breakingRows.empty() || !breakingColumns.empty()) setBreakingSprite(breakingRows, breakingColumns);
}

void GamePlay::setBreakingSprite(const std::vector<std::vector<eng::Ref<Block>>>& rows,
                                 const std::vector<std::vector<eng::Ref<Block>>>& columns) {
    for (auto& line : rows)
        for (Block* b : line) b->onChangeBreakingSprite();
    for (auto& line : columns)
        for (Block* b : line) b->onChangeBreakingSprite();
}

// The lists are taken by value because the routine outlives the call that starts it. It also
// serves a drop that completes nothing: with both lists empty there is no bonus or praise, but the
// placed cells still score and the shape container is still filled.
eng::Routine GamePlay::BreakAllCompletedLines(std::vector<std::vector<eng::Ref<Block>>> rows,
                                              std::vector<std::vector<eng::Ref<Block>>> columns, int placedCount) {
    // Stored before the bonus is paid, since LevelMode::setLevelMode reads it to choose between
    // the immediate and the late level-complete popup.
    TotalBreakingLines = static_cast<int>(rows.size() + columns.size());
    eng::trace::Event("lines", std::to_string(TotalBreakingLines));
    // Every cell is entered before the first wait, so clearPending covers the columns even while
    // only rows are being cleared. A crossing cell is entered twice, once for each line that will
    // visit it.
    for (auto& line : rows) clearPending.insert(clearPending.end(), line.begin(), line.end());
    for (auto& line : columns) clearPending.insert(clearPending.end(), line.begin(), line.end());
    if (!rows.empty()) {
        for (auto& line : rows) StartCoroutine(BreakThisLine(line));
        co_await eng::Wait(0.1);
    }
    if (!columns.empty())
        for (auto& line : columns) StartCoroutine(BreakThisLine(line));
    lineBonus(TotalBreakingLines);
    // The placed cells are paid on top of the line bonus: two lines with a four-cell shape give 25
    // and then 4, 29 in all.
    if (ScoreManager::_scoremanager) ScoreManager::_scoremanager->AddScore(placedCount, true);
    if (!_checkSLDlassic && onScoreBar && GameController::gameMode == GameMode::CLASSIC) onScoreBar(placedCount);
    switch (TotalBreakingLines) {
        case 1: break;
        case 2: TextNice(); break;
        case 3: TextAwesome(); break;
        case 4: TextAmazing(); break;
        default: if (TotalBreakingLines >= 5) TextFantastic(); break;
    }
    // The refill follows its own short waits and not the end of the line routines. A ten-cell row
    // spends at least 0.2 s on its cells, while a drop that clears only rows refills about 0.1 s
    // after the start.
    co_await eng::NextFrame();
    if (!columns.empty()) co_await eng::Wait(0.1);
    if (BlockShapeSpawner* sp = BlockShapeSpawner::_blockShape) sp->FillShapeContainer();
}

void GamePlay::lineBonus(int lines) {
    struct Row { const std::string* sound; int bonus; int stars; };
    Row row{};
    // Must come before the sound is played, because the empty Row holds a null sound pointer.
    if (lines <= 0) return;
    // The bonus grows by steps and not per line: 10, 25, 35, 50, then 70 for five or more. Stars
    // start at three lines.
    if (lines == 1) row = {&lineClear1, 10, 0};
    else if (lines == 2) row = {&lineClear2, 25, 0};
    else if (lines == 3) row = {&lineClear3, 35, 3};
    else if (lines == 4) row = {&lineClear4, 50, 4};
    else row = {&lineClear4, 70, 5};
    Sfx::Play(*row.sound);
    if (ScoreManager::_scoremanager) ScoreManager::_scoremanager->AddScore(row.bonus, true);
    if (!_checkSLDlassic && GameController::gameMode == GameMode::CLASSIC && onScoreBar) onScoreBar(row.bonus);
    if (onLevelCheck) onLevelCheck();
    if (row.stars > 0)
        if (GlobalVariables* gv = GlobalVariables::_globalVariables) {
            gv->Add_Star(row.stars);
            if (onStarsChanged) onStarsChanged(gv->_Star);
        }
}

void (*GamePlay::onStarsChanged)(int) = nullptr;

eng::Routine GamePlay::BreakThisLine(std::vector<eng::Ref<Block>> line) {
    for (Block* b : line) {
        // Removes a single entry, so a crossing cell stays pending until its second line has
        // reached it too.
        if (auto it = std::find(clearPending.begin(), clearPending.end(), b); it != clearPending.end()) clearPending.erase(it);
        // The sprite shown at this moment decides the cell's treatment: a barrier takes its hit, a
        // rocket fires, and anything else, including a cell with no image, is cleared. It is read
        // at the cell's turn, so changes made by a rocket or a crossing line count.
        auto s = b->blockImage ? b->blockImage->sprite() : nullptr;
        if (s && (s == _itemchan || s == _itemchan1)) {
            b->SetItemChan();
        } else if (s && std::find(_rocket.begin(), _rocket.end(), s) != _rocket.end()) {
            b->FireRockets();
            Sfx::Play("SoundRocket");
        } else {
            b->ClearBlock();
        }
        co_await eng::Wait(0.02);
    }
    co_await eng::NextFrame();
}

void GamePlay::showPraise(const std::string& name) {
    // The praise object sits one world unit above the play controller and is removed after 2 s, so
    // callers need not keep track of it.
    eng::Object* o = eng::res::Instantiate(name, effectsLayer);
    if (!o) return;
    o->setWorldPosition(object().worldPosition() + Vec2{0, 1.f * U});
    o->setLocalScale(1.f);
    scene().Destroy(o, 2.f);
}

void GamePlay::TextNice() { showPraise("Prefabs/UIScreens/Nice"); }
void GamePlay::TextAwesome() { showPraise("Prefabs/UIScreens/Awesome"); }
void GamePlay::TextAmazing() { showPraise("Prefabs/UIScreens/Amazing"); }
void GamePlay::TextFantastic() { showPraise("Prefabs/UIScreens/Fantastic"); }
