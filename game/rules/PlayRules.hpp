// The rules of play, acting on the play controller and its cells: the completed lines of
// a drop and their clearing with the line bonus, stars and praise (LineClearing.cpp);
// the items each drop places by the mode's schedule and the barriers of a new Level
// board (ItemSpawning.cpp); what the items of a cell do when it is cleared (CellItems.cpp);
// Blast mode's bombs and the two blasts (BlastMode.cpp). The play core reaches them
// through its hooks (GamePlay::onNewBoard, onPreviewLines, onClearLines, onItemStep and
// Block::onCleared), which game/scene/Hooks.cpp sets; everything above the rules calls
// them directly.
#pragma once
#include <vector>

#include "engine/components.hpp"
#include "game/core/Block.hpp"
#include "game/core/GamePlay.hpp"

namespace rules {

using Lines = std::vector<std::vector<eng::Ref<Block>>>;

// ---- lines
std::vector<eng::Ref<Block>> GetEntireRow(GamePlay& gp, int rowID);  // empty when the row is not complete
std::vector<eng::Ref<Block>> GetEntireColumn(GamePlay& gp, int columnID);
// The distinct rows and columns of `cells` (into gp.updatedRows / updatedColumns), and
// those of them that are full (into `rows` and `columns`).
void findCompletedLines(GamePlay& gp, const std::vector<eng::Ref<Block>>& cells, Lines& rows, Lines& columns);
// The preview of a held shape: the lines it would complete show their breaking look.
void onCheckBreakingBlock(GamePlay& gp);
void setBreakingSprite(const Lines& rows, const Lines& columns);
// The after-drop step's clear: the lines the drop completed are cleared (a routine on
// the play controller); false when it completed none. A shape held meanwhile keeps its
// own preview lines.
bool BreakCompletedLinesOf(GamePlay& gp, const std::vector<eng::Ref<Block>>& placed);
eng::Routine BreakAllCompletedLines(GamePlay& gp, Lines rows, Lines columns, int placedCount);
eng::Routine BreakThisLine(GamePlay& gp, std::vector<eng::Ref<Block>> breakingLine);
void TextNice(GamePlay& gp);
void TextAwesome(GamePlay& gp);
void TextAmazing(GamePlay& gp);
void TextFantastic(GamePlay& gp);

// ---- the per-drop item step and the barriers of a new Level board
eng::Routine SetOnGamePlay(GamePlay& gp);
void CreateDaChan(GamePlay& gp, int value);
void CreateChan(GamePlay& gp);
void UpdateBlockCount(GamePlay& gp);
void PlaceAtRandomPlace(GamePlay& gp);
void PlaceBombAtRow(GamePlay& gp, int rowIndex);
void PlaceBombAtRowRocket(GamePlay& gp);
// Every clock on the board stops (true) or runs on (false): the Time-mode countdown
// calls it when it pauses and resumes.
void SetClocksFrozen(GamePlay& gp, bool frozen);

// ---- the items of a cell
void SetItemChan(Block& b);
void ConvertToItemRocket(Block& b);
void ConvertToTIMEE(Block& b, int counterValue);
void ConvertToBomb(Block& b, int counterValue);
void SetCounter(Block& b, int counterValue);
void RemoveCounter(Block& b);
void ClearClockRocket(Block& b);
eng::Routine offBoxRocket(Block& b);
void ClearClock(Block& b);
// The clock's remaining whole seconds fly to the countdown; the clock stops.
void CollectClock(Block& b);
// Both rocket objects out, drawn over the other cells.
void FireRockets(Block& b);
// A clear's part for the cell's item (Block::onCleared): a bomb's counter goes (Blast),
// a clock's seconds are collected (Time).
void OnCellCleared(Block& b);

// ---- Blast mode
void DecreaseCounter(Block& b);
void OnBombCounterOver(GamePlay& gp);
void ClickBuyAndSDBomb(GamePlay& gp);
void ClickBomb(Block& b);
void SetAboxnoBomb(Block& b);
eng::Routine SetGameoverWhensdSkillClearBlock(Block& b);
void ClearBlockWhenBombBlast(Block& b);
void onSpawnBombBlashFX(GamePlay& gp);

}  // namespace rules
