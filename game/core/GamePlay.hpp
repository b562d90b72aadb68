// The play controller: owns the list of cells, starts a game on its first frame, turns
// pointer input on the tray into moves (lift, drag with preview, drop or return), runs
// the after-drop step, clears completed lines and decides when no move is left.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "engine/components.hpp"
#include "game/core/Block.hpp"
#include "game/core/ShapeInfo.hpp"

class GamePlay : public eng::Component,
                 public eng::IPointerDownHandler,
                 public eng::IBeginDragHandler,
                 public eng::IDragHandler,
                 public eng::IPointerUpHandler {
public:
    static eng::Ref<GamePlay> _gameplay;

    std::vector<eng::Ref<Block>> blockGrid;
    eng::Ref<ShapeInfo> currentShape;
    eng::Ref<eng::Object> hittingBlock;
    std::vector<eng::Ref<Block>> highlightingBlocks;
    // The cells of each drop still waiting for its after-drop step, oldest first: the
    // player may lift the next shape (and preview it) before the step runs.
    std::deque<std::vector<eng::Ref<Block>>> placedBlocks;
    std::string blockPlaceSound = "blockPlace", blockSelectSound = "blockSelect", blockNotPlacedSound = "blockNotPlaced";
    std::string lineClear1 = "lineClear1", lineClear2 = "lineClear2", lineClear3 = "lineClear3", lineClear4 = "lineClear4";
    int MaxAllowedRescuePerGame = 1;
    int TotalRescueDone = 0;
    int MoveCount = 0;
    eng::SpritePtr _itemchan, _itemchan1;
    std::vector<eng::SpritePtr> _rocket;
    eng::Ref<eng::Object> timeSlider;
    eng::Ref<eng::Object> _sldClassic;
    bool _endgame = false;
    bool _endgameTime = false;
    bool _checkClickPause = false;
    eng::SpritePtr _ClockSprite;
    bool _sdBomb = false;
    bool _NomovePauseBlast = false;
    bool _checkSLDlassic = false;
    bool _checkViewAds = false;
    std::string WhatToHit;
    eng::Ref<eng::Object> helpObject;
    bool _checkNoTouch2Block = false;
    int placingShapeBlockCount = 0;
    std::vector<int> updatedRows, updatedColumns;
    std::vector<std::vector<eng::Ref<Block>>> breakingRows, breakingColumns;
    int TotalBreakingLines = 0;
    // The cells of the lines being cleared that the clearing has not reached yet, once
    // per line through the cell (a saved game counts them as cleared).
    std::vector<eng::Ref<Block>> clearPending;
    std::vector<eng::Ref<Block>> _rkBlockList;
    std::vector<eng::Ref<Block>> _rkBlockList2;

    // Where praise overlays and flying stars go (the main screen's effects layer).
    eng::Ref<eng::Object> effectsLayer;
    // Where a collected star flies to.
    eng::Ref<eng::Object> starCounter;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    eng::Routine SetOnGamePlay();
    void CreateDaChan(int value);
    void CreateChan();
    void CheckForHelp();
    void OnHelpPopupClosed();

    void OnPointerDown(eng::PointerEventData& e) override;
    void OnBeginDrag(eng::PointerEventData& e) override;
    void OnDrag(eng::PointerEventData& e) override;
    void OnPointerUp(eng::PointerEventData& e) override;

    bool CanPlaceShape(eng::Object* currentHittingBlock);
    void SetHighLightImage();
    void StopHighlighting();
    void SetImageToPlacingBlocks();
    void CheckBoardStatus();

    // Move availability.
    bool CanExistingBlocksPlaced(const std::vector<eng::Ref<ShapeInfo>>& OnBoardBlockShapes);
    // Rebuilds _rkBlockList2: the occupied cells without an item, in grid order (the
    // item step draws from them).
    void getFilledBocks();
    bool CheckShapeCanPlace(Block* placingBlock, ShapeInfo* placingBlockShape);
    void CheckCanExistingBlocksPlaced(const std::vector<eng::Ref<ShapeInfo>>& OnBoardBlockShapes);
    void OnUnableToPlaceShape();

    // Line detection and clearing.
    void onCheckBreakingBlock();
    std::vector<eng::Ref<Block>> GetEntireRow(int rowID);  // empty when the row is not complete
    std::vector<eng::Ref<Block>> GetEntireColumn(int columnID);
    void setBreakingSprite(const std::vector<std::vector<eng::Ref<Block>>>& rows, const std::vector<std::vector<eng::Ref<Block>>>& columns);
    eng::Routine BreakAllCompletedLines(std::vector<std::vector<eng::Ref<Block>>> rows, std::vector<std::vector<eng::Ref<Block>>> columns,
                                        int placedCount);
    eng::Routine BreakThisLine(std::vector<eng::Ref<Block>> breakingLine);
    void TextNice();
    void TextAwesome();
    void TextAmazing();
    void TextFantastic();

    // The per-drop item step and the placing of items by the mode's schedule.
    void UpdateBlockCount();
    void PlaceAtRandomPlace();
    void PlaceBombAtRow(int rowIndex);
    void PlaceBombAtRowRocket();

    // Every clock on the board stops (true) or runs on (false): the Time-mode countdown
    // calls it when it pauses and resumes.
    void SetClocksFrozen(bool frozen);

    // Blast mode: a bomb at 0, the bomb skill, the explosion over the board.
    void OnBombCounterOver();
    void ClickBuyAndSDBomb();
    void onSpawnBombBlashFX();

    Block* cellAt(int row, int column) const;
    // Hooks the end-of-game screens plug into (rescue offer, game over).
    static void (*onShowRescue)(GamePlay&, int reason);
    static void (*onGameOver)(GamePlay&, int reason);
    // Rules of later systems that hook into play (skills, items, level bar, help).
    static void (*onSkillsReset)();
    static void (*onItemStep)(GamePlay&);
    static void (*onHelp)(GamePlay&);
    static void (*onHelpClosed)(GamePlay&);
    static void (*onLevelCheck)();
    static void (*onScoreBar)(int points);
    // True while the level of this play screen is being passed (the move check then ends
    // nothing).
    static bool (*levelBeingPassed)();
    static void (*onAddScore)(int points, bool animate);  // the score of the game in progress
    static void (*onStarsChanged)(int total);
    // A collected clock's whole seconds, handed to the game's countdown.
    static void (*onAddCountdownSeconds)(int seconds);
    // The skills bar's part of play: a flying star reached the counter, a time token
    // reached the timer (their collection effects), the bomb skill went off on a cell.
    static void (*onStarCollected)();
    static void (*onTimeCollected)();
    static void (*onBombSkillFired)();

private:
    // "item KIND CELL move=M" in the event trace.
    void traceItem(const char* what, const Block& b) const;
    // The distinct rows and columns of `cells` (into updatedRows / updatedColumns), and
    // those of them that are full (into `rows` and `columns`).
    void findCompletedLines(const std::vector<eng::Ref<Block>>& cells, std::vector<std::vector<eng::Ref<Block>>>& rows,
                            std::vector<std::vector<eng::Ref<Block>>>& columns);
    void showPraise(const std::string& templateName);
    void traceDrop();
    void lineBonus(int lines);
    std::vector<eng::Ref<Block>> targetCells(Block* anchor, ShapeInfo* shape) const;
};
