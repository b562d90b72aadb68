// The play controller: owns the list of cells, starts a game on its first frame, turns
// pointer input on the tray into moves (lift, drag with preview, drop or return), runs
// the after-drop step, clears completed lines and decides when no move is left.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "engine/components.hpp"
#include "game/core/Block.hpp"
#include "game/core/GameOverReason.hpp"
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
    std::string blockPlaceSound = "blockPlace", blockSelectSound = "blockSelect",
                blockNotPlacedSound = "blockNotPlaced";
    std::string lineClear1 = "lineClear1", lineClear2 = "lineClear2", lineClear3 = "lineClear3",
                lineClear4 = "lineClear4";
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
    // The first Time game's prepared clocks stand still until the first shape is placed:
    // the hand shows that drop, and the clocks are there for it to clear.
    bool _tutClocksHeld = false;
    int placingShapeBlockCount = 0;
    std::vector<int> updatedRows, updatedColumns;
    std::vector<std::vector<eng::Ref<Block>>> breakingRows, breakingColumns;
    int TotalBreakingLines = 0;
    // The cells of the lines being cleared that the clearing has not reached yet, once
    // per line through the cell (a saved game counts them as cleared).
    std::vector<eng::Ref<Block>> clearPending;
    std::vector<eng::Ref<Block>> _rkBlockList;
    std::vector<eng::Ref<Block>> _rkBlockList2;

    // Where praise overlays and flying stars go (the board's part of the main screen's
    // effects layer, drawn under the play screen's popups).
    eng::Ref<eng::Object> effectsLayer;
    // The play screen's own place of the board's feedback (the effects that go with the
    // screen, as a collected clock's token): under its popups.
    eng::Ref<eng::Object> screenEffects;
    // Where a collected star flies to.
    eng::Ref<eng::Object> starCounter;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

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

    Block* cellAt(int row, int column) const;
    // The clearing of lines, the items of each drop and Blast mode's bombs are the rules'
    // code (game/rules/PlayRules.hpp), reached from here through the hooks below.
    // Hooks the end-of-game screens plug into (rescue offer, game over).
    static void (*onShowRescue)(GamePlay&, GameOverReason reason);
    static void (*onGameOver)(GamePlay&, GameOverReason reason);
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
    // The rules of play: the barriers of a new Level board (a routine started on the
    // first frame), the preview of the lines a held shape would complete, and the clear
    // of the lines a drop completed (false when it completed none).
    static eng::Routine (*onNewBoard)(GamePlay&);
    static void (*onPreviewLines)(GamePlay&);
    static bool (*onClearLines)(GamePlay&, const std::vector<eng::Ref<Block>>& placed);
    // The clocks on the board stop (true) or run on (false).
    static void (*onClocksFrozen)(GamePlay&, bool frozen);

private:
    void traceDrop();
    std::vector<eng::Ref<Block>> targetCells(Block* anchor, ShapeInfo* shape) const;
};
