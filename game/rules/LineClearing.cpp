// The play controller's line rules: the completed rows and columns of a drop, the preview
// of the lines a drag would complete, the clearing routine cell by cell with the line
// bonus, stars and praise.
#include "game/rules/PlayRules.hpp"

#include <algorithm>

#include "engine/res.hpp"
#include "engine/trace.hpp"
#include "engine/tween.hpp"
#include "game/core/BlockShapeSpawner.hpp"
#include "game/core/GameBoardGenerator.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/persist/profile/Statistics.hpp"
#include "game/rules/ScoreManager.hpp"
#include "game/shell/audio/Sfx.hpp"

using eng::Vec2;

namespace rules {

namespace {
constexpr float U = eng::kUnitsPerWorld;  // one world unit in layout units

void lineBonus(GamePlay& gp, int lines);
void showPraise(GamePlay& gp, const std::string& templateName);
}  // namespace

// ---------------------------------------------------------------- lines -------------

std::vector<eng::Ref<Block>> GetEntireRow(GamePlay& gp, int rowID) {
    // Built cell by cell and given up at the first missing or unfilled cell, so a caller gets the
    // whole row in column order or nothing. Without a game board the count is 0 and the result is
    // empty too, which callers read as "not complete".
    std::vector<eng::Ref<Block>> line;
    int cols = GameBoardGenerator::_gameboard ? GameBoardGenerator::_gameboard->TotalColumns : 0;
    for (int c = 0; c < cols; ++c) {
        Block* b = gp.cellAt(rowID, c);
        if (!b || !b->isFilled) return {};
        line.push_back(b);
    }
    return line;
}

std::vector<eng::Ref<Block>> GetEntireColumn(GamePlay& gp, int columnID) {
    // The same test down a column, with the cells from row 0 on. That order is also the order in
    // which BreakThisLine clears them.
    std::vector<eng::Ref<Block>> line;
    int rows = GameBoardGenerator::_gameboard ? GameBoardGenerator::_gameboard->TotalRows : 0;
    for (int r = 0; r < rows; ++r) {
        Block* b = gp.cellAt(r, columnID);
        if (!b || !b->isFilled) return {};
        line.push_back(b);
    }
    return line;
}

void findCompletedLines(GamePlay& gp, const std::vector<eng::Ref<Block>>& cells,
                        std::vector<std::vector<eng::Ref<Block>>>& rows,
                        std::vector<std::vector<eng::Ref<Block>>>& columns) {
    // The gp lists are working space, overwritten on each call by the preview and the drop alike.
    // Clearing the outputs as well lets a caller pass lists that still hold an earlier result.
    std::vector<int>& updatedRows = gp.updatedRows;
    std::vector<int>& updatedColumns = gp.updatedColumns;
    updatedRows.clear();
    updatedColumns.clear();
    rows.clear();
    columns.clear();
    for (Block* b : cells) {
        // Keeps each index once, so that no line is tested or cleared twice. Three cells at row 4,
        // columns 2 to 4, give rows {4} and columns {2, 3, 4}: four lines to test.
        if (std::find(updatedRows.begin(), updatedRows.end(), b->rowID) == updatedRows.end())
            updatedRows.push_back(b->rowID);
        if (std::find(updatedColumns.begin(), updatedColumns.end(), b->columnID) == updatedColumns.end())
            updatedColumns.push_back(b->columnID);
    }
    for (int r : updatedRows) {
        auto line = GetEntireRow(gp, r);
        if (!line.empty()) rows.push_back(line);
    }
    for (int c : updatedColumns) {
        auto line = GetEntireColumn(gp, c);
        if (!line.empty()) columns.push_back(line);
    }
}

void onCheckBreakingBlock(GamePlay& gp) {
    // The result goes straight into the gp lists, so a position that completes nothing also
    // empties the lines of the previous preview.
    findCompletedLines(gp, gp.highlightingBlocks, gp.breakingRows, gp.breakingColumns);
    if (!gp.breakingRows.empty() || !gp.breakingColumns.empty()) setBreakingSprite(gp.breakingRows, gp.breakingColumns);
}

bool BreakCompletedLinesOf(GamePlay& gp, const std::vector<eng::Ref<Block>>& placed) {
    std::vector<std::vector<eng::Ref<Block>>> rows, columns;
    findCompletedLines(gp, placed, rows, columns);
    // A shape held meanwhile keeps its own preview lines.
    if (!gp.currentShape) {
        // Copied here because the local lists are moved into the routine below.
        gp.breakingRows = rows;
        gp.breakingColumns = columns;
    }
    if (rows.empty() && columns.empty()) return false;
    // The routine outlives this call, so it owns its lines, and it takes the placed-cell count by
    // value as it stands at this drop.
    gp.StartCoroutine(BreakAllCompletedLines(gp, std::move(rows), std::move(columns), gp.placingShapeBlockCount));
    return true;
}

void setBreakingSprite(const std::vector<std::vector<eng::Ref<Block>>>& rows,
                       const std::vector<std::vector<eng::Ref<Block>>>& columns) {
    for (auto& line : rows)
        for (Block* b : line) b->onChangeBreakingSprite();
    for (auto& line : columns)
        for (Block* b : line) b->onChangeBreakingSprite();
}

eng::Routine BreakAllCompletedLines(GamePlay& gp, std::vector<std::vector<eng::Ref<Block>>> rows,
                                    std::vector<std::vector<eng::Ref<Block>>> columns, int placedCount) {
    int& TotalBreakingLines = gp.TotalBreakingLines;
    // Kept on the play controller because LevelMode::setLevelMode reads it: more than one line
    // delays the level-complete popup.
    TotalBreakingLines = static_cast<int>(rows.size() + columns.size());
    eng::trace::Event("lines", std::to_string(TotalBreakingLines));
    stats::LinesCleared(TotalBreakingLines);
    // All cells are entered before the first wait. A cell where a row and a column cross is
    // entered twice, once for each line that will visit it.
    for (auto& line : rows) gp.clearPending.insert(gp.clearPending.end(), line.begin(), line.end());
    for (auto& line : columns) gp.clearPending.insert(gp.clearPending.end(), line.begin(), line.end());
    if (!rows.empty()) {
        for (auto& line : rows) gp.StartCoroutine(BreakThisLine(gp, line));
        co_await eng::Wait(0.1);
    }
    if (!columns.empty())
        for (auto& line : columns) gp.StartCoroutine(BreakThisLine(gp, line));
    lineBonus(gp, TotalBreakingLines);
    // The placed cells score on top of the line bonus: a four-cell shape that completes two lines
    // brings 25 + 4 = 29.
    if (ScoreManager::_scoremanager) ScoreManager::_scoremanager->AddScore(placedCount, true);
    if (!gp._checkSLDlassic && GamePlay::onScoreBar && GameController::gameMode == GameMode::CLASSIC)
        GamePlay::onScoreBar(placedCount);
    switch (TotalBreakingLines) {
        case 1: break;
        case 2: TextNice(gp); break;
        case 3: TextAwesome(gp); break;
        case 4: TextAmazing(gp); break;
        default:
            if (TotalBreakingLines >= 5) TextFantastic(gp);
            break;
    }
    // The refill runs on its own short wait and not on the end of the line routines, which spend
    // 0.02 s on each cell. Cells can therefore still be in clearPending when the new shapes
    // arrive.
    co_await eng::NextFrame();
    if (!columns.empty()) co_await eng::Wait(0.1);
    if (BlockShapeSpawner* sp = BlockShapeSpawner::_blockShape) sp->FillShapeContainer();
}

namespace {
void lineBonus(GamePlay& gp, int lines) {
    struct Row {
        const std::string* sound;
        int bonus;
        int stars;
    };
    Row row{};
    // Must stay ahead of the sound: row.sound is null until one of the tiers below is chosen.
    if (lines <= 0) return;
    if (lines == 1) row = {&gp.lineClear1, 10, 0};
    else if (lines == 2) row = {&gp.lineClear2, 25, 0};
    else if (lines == 3) row = {&gp.lineClear3, 35, 3};
    else if (lines == 4) row = {&gp.lineClear4, 50, 4};
    else row = {&gp.lineClear4, 70, 5};
    Sfx::Play(*row.sound);
    if (ScoreManager::_scoremanager) ScoreManager::_scoremanager->AddScore(row.bonus, true);
    if (!gp._checkSLDlassic && GameController::gameMode == GameMode::CLASSIC && GamePlay::onScoreBar)
        GamePlay::onScoreBar(row.bonus);
    // Runs after the bonus has been added; the points for the placed cells follow later, in
    // BreakAllCompletedLines.
    if (GamePlay::onLevelCheck) GamePlay::onLevelCheck();
    if (row.stars > 0)
        if (GlobalVariables* gv = GlobalVariables::_globalVariables) {
            gv->Add_Star(row.stars);
            if (GamePlay::onStarsChanged) GamePlay::onStarsChanged(gv->_Star);
        }
}

void showPraise(GamePlay& gp, const std::string& name) {
    eng::Object* o = eng::res::Instantiate(name, gp.effectsLayer);
    // Without an instance the praise is skipped and the clear goes on.
    if (!o) return;
    o->setWorldPosition(gp.object().worldPosition() + Vec2{0, 1.f * U});
    o->setLocalScale(1.f);
    gp.scene().Destroy(o, 2.f);
}
}  // namespace

eng::Routine BreakThisLine(GamePlay& gp, std::vector<eng::Ref<Block>> line) {
    std::vector<eng::Ref<Block>>& clearPending = gp.clearPending;
    for (Block* b : line) {
        // Removes one entry only, so a crossing cell stays pending until its second line has
        // reached it too.
        if (auto it = std::find(clearPending.begin(), clearPending.end(), b); it != clearPending.end())
            clearPending.erase(it);
        // The sprite shown at this moment decides what happens, not the one at the drop. On a
        // crossing cell the second line acts on whatever the first one left there.
        auto s = b->blockImage ? b->blockImage->sprite() : nullptr;
        if (s && (s == gp._itemchan || s == gp._itemchan1)) {
            SetItemChan(*b);
        } else if (s && std::find(gp._rocket.begin(), gp._rocket.end(), s) != gp._rocket.end()) {
            FireRockets(*b);
            Sfx::Play("SoundRocket");
        } else {
            b->ClearBlock();
        }
        co_await eng::Wait(0.02);
    }
    co_await eng::NextFrame();
}

// Praise starts at two lines; five or more share the last template.
void TextNice(GamePlay& gp) { showPraise(gp, "Prefabs/UIScreens/Nice"); }
void TextAwesome(GamePlay& gp) { showPraise(gp, "Prefabs/UIScreens/Awesome"); }
void TextAmazing(GamePlay& gp) { showPraise(gp, "Prefabs/UIScreens/Amazing"); }
void TextFantastic(GamePlay& gp) { showPraise(gp, "Prefabs/UIScreens/Fantastic"); }

}  // namespace rules
