// Dealing, sliding together and refilling the tray.
#include "game/core/BlockShapeSpawner.hpp"

#include "engine/log.hpp"
#include "engine/res.hpp"
#include "engine/trace.hpp"
#include "engine/tween.hpp"
#include "game/core/GameBoardGenerator.hpp"
#include "game/core/GamePlay.hpp"
#include "game/core/LevelTable.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/persist/profile/GlobalVariables.hpp"

// Keeps the tray supplied with shapes and decides when no move is left. Shape ids wait in a
// shuffled pool weighted by spawn probability; a deal takes the front id, looks it up in the
// active catalogue and slides the new shape into a container. A fill closes gaps first, deals
// next, then schedules the move check, which asks GamePlay whether a shape on the tray still fits.
// GamePlay raises refillPending on a drop and the fill lowers it, so a check that falls between
// the two does not judge the board.
eng::Ref<BlockShapeSpawner> BlockShapeSpawner::_blockShape;
float (*BlockShapeSpawner::questTimer)(int) = nullptr;

void BlockShapeSpawner::Awake() { ActiveShapeBlockModule = shapeBlockList; }

void BlockShapeSpawner::OnDestroy() {
    // Another spawner may have registered itself by now, so the pointer is cleared only while it
    // still names this one.
    if (_blockShape == this) _blockShape = nullptr;
}

ShapeInfo* BlockShapeSpawner::ShapeIn(eng::Object* container) {
    if (!container) return nullptr;
    // Children already marked destroyed are passed over, so a container whose shape was just
    // dropped counts as empty. Only the first live child is asked; if it carries no ShapeInfo the
    // result is null.
    for (auto& c : container->children())
        if (!c->destroyed()) return c->Get<ShapeInfo>();
    return nullptr;
}

void BlockShapeSpawner::Start() {
    if (!ActiveShapeBlockModule) ActiveShapeBlockModule = shapeBlockList;
    _blockShape = this;
    GameMode m = GameController::gameMode;
    if (m == GameMode::BLAST || m == GameMode::CHALLENGE) keepFilledAlways = true;
    // Both calls wait 0.5 s, while the restore below runs at once. The first fill therefore finds
    // the restored or first-play shapes in place and, unless keepFilledAlways is set, adds nothing
    // beside them.
    Invoke("createShapeBlockProbabilityList", 0.5f, [this] { createShapeBlockProbabilityList(); });
    Invoke("FillShapeContainer", 0.5f, [this] { FillShapeContainer(); });

    GlobalVariables* gv = GlobalVariables::_globalVariables;
    GameBoardGenerator* gb = GameBoardGenerator::_gameboard;
    if (!gv || ShapeContainers.empty()) return;
    // The saved tray comes back in its colours.
    auto restore = [this, gb](const std::vector<int>& tray) {
        // Saved entry i goes to container i, and the shorter of the two lists sets the limit. The
        // colour is applied after creation because it is written to the ShapeInfo the new shape
        // brings; an id that produced no shape is skipped.
        for (size_t i = 0; i < tray.size() && i < ShapeContainers.size(); ++i) {
            CreateShapeWithID(ShapeContainers[i], tray[i]);
            if (i < gb->blocksaveShapeColour.size())
                if (ShapeInfo* s = ShapeIn(ShapeContainers[i])) s->colourIndex = gb->blocksaveShapeColour[i];
        }
    };
    switch (m) {
        case GameMode::CLASSIC:
            if (gv->_CheckTutlevelMode == 0) CreateShapeWithID(ShapeContainers[0], 3);
            else if (gb) restore(gb->blocksaveShapeClassic);
            break;
        case GameMode::TIMED:
            if (gv->_CheckTutTimeMode == 0) CreateShapeWithID(ShapeContainers[0], 1);
            else if (gb) restore(gb->blocksaveShapeTime);
            break;
        case GameMode::BLAST:
            if (gv->_CheckTutBombMode == 0) CreateShapeWithID(ShapeContainers[0], 7);
            else if (gb) restore(gb->blocksaveShapebomb);
            break;
        default: break;
    }
}

// Writes the locks straight into the active catalogue, so the caller must have checked that one is
// set. A true _checkblock keeps an entry out of the pool.
void BlockShapeSpawner::setQuestLocks() {
    auto& e = ActiveShapeBlockModule->ShapeBlocks;
    for (int pos = 19; pos <= 23 && pos < static_cast<int>(e.size()); ++pos) {
        // Positions 19 to 23 map to timers 1 to 5, so position 21 reads timer 3. The entry is open
        // only while its timer is above zero; with no timer function it is locked.
        float t = questTimer ? questTimer(pos - 18) : 0.f;
        e[static_cast<size_t>(pos)]._checkblock = !(t > 0);
    }
    GlobalVariables* gv = GlobalVariables::_globalVariables;
    if (!gv) return;
    // These three entries are only ever opened here: when a condition fails, the flag keeps the
    // value it had.
    if (e.size() > 24 && gv->_Q6 > 0) e[24]._checkblock = false;
    if (e.size() > 25 && gv->_Q7 >= 10000) e[25]._checkblock = false;
    if (e.size() > 26 && gv->_Q8 >= 15000) e[26]._checkblock = false;
}

// Drops the ids not yet dealt and starts a new pool. The locks are refreshed before the loop
// because it filters on them, and the shuffle fixes the deal order, since deals come from the
// front.
void BlockShapeSpawner::createShapeBlockProbabilityList() {
    shapeBlockProbabilityPool.clear();
    if (ActiveShapeBlockModule) {
        setQuestLocks();
        for (const auto& entry : ActiveShapeBlockModule->ShapeBlocks)
            if (!entry._checkblock) AddShapeInProbabilityPool(entry.BlockID, entry.spawnProbability);
    }
    Extentions::Shuffle(shapeBlockProbabilityPool);
}

void BlockShapeSpawner::AddShapeInProbabilityPool(int blockID, int probability) {
    // The weight is the number of copies: probability 3 with a pool count of 2 adds the id six
    // times. A product of zero or less adds none.
    int n = probability * shapeBlockPoolCount;
    for (int i = 0; i < n; ++i) shapeBlockProbabilityPool.push_back(blockID);
}

void BlockShapeSpawner::FillShapeContainer() {
    refillPending = false;
    // Gaps are closed before dealing, so new shapes land behind the ones that stayed. With
    // keepFilledAlways a tray of empty, A, B becomes A, B, new; otherwise A and B stay alone until
    // both are gone and the whole tray is dealt at once.
    ReorderShapes();
    bool allEmpty = true;
    for (eng::Object* c : ShapeContainers)
        if (ShapeIn(c)) allEmpty = false;
    if (keepFilledAlways) {
        for (eng::Object* c : ShapeContainers)
            if (!ShapeIn(c)) AddRandomShapeToContainer(c);
    } else if (allEmpty) {
        for (eng::Object* c : ShapeContainers) AddRandomShapeToContainer(c);
    }
    Invoke("CheckOnBoardShapeStatus", 0.2f, [this] { CheckOnBoardShapeStatus(); });
}

void BlockShapeSpawner::ReorderShapes() {
    std::vector<eng::Object*> empty;
    const ShapeInfo* held = GamePlay::_gameplay ? GamePlay::_gameplay->currentShape : nullptr;
    for (eng::Object* c : ShapeContainers) {
        ShapeInfo* s = ShapeIn(c);
        if (s && s == held) continue;  // under the player's finger: it stays in its container
        // The free containers form a queue in tray order. For empty, A, B: A moves to container 0
        // and frees 1, then B moves to 1 and frees 2, so the shapes keep their order.
        if (s && !empty.empty()) {
            eng::Object* to = empty.front();
            empty.erase(empty.begin());
            eng::Object* so = s->gameObject();
            so->SetParent(to, true);
            eng::DOLocalMove(so, {0, 0}, 0.3f);
            empty.push_back(c);
        } else if (!s) {
            empty.push_back(c);
        }
    }
}

void BlockShapeSpawner::place(eng::Object* container, const ShapeBlockSpawn& entry) {
    eng::Object* shape = eng::res::Instantiate(entry.shapeBlock, container);
    if (!shape) {
        eng::log::Error("shape template \"" + entry.shapeBlock + "\" is missing; container left empty");
        return;
    }
    shape->setLocalScale(0.9f);
    shape->setLocalPosition({800, 0});
    eng::DOLocalMove(shape, {0, 0}, 0.3f);
    // The slot is the container's zero-based index in the tray, and is used only for the trace.
    auto slot = std::find(ShapeContainers.begin(), ShapeContainers.end(), container) - ShapeContainers.begin();
    eng::trace::Event("deal", std::to_string(slot) + " " + std::to_string(entry.BlockID));
}

void BlockShapeSpawner::placeById(eng::Object* container, int id) {
    const ShapeBlockSpawn* e = ActiveShapeBlockModule ? ActiveShapeBlockModule->find(id) : nullptr;
    if (!e) {
        eng::log::Error("no shape with id " + std::to_string(id) + " in the catalogue; container left empty");
        return;
    }
    place(container, *e);
}

void BlockShapeSpawner::AddRandomShapeToContainer(eng::Object* container) {
    // The pool is rebuilt only once it has run dry, so each id comes up as often as its weight
    // before the next shuffle.
    if (shapeBlockProbabilityPool.empty()) createShapeBlockProbabilityList();
    if (shapeBlockProbabilityPool.empty()) return;  // every entry locked
    int id = shapeBlockProbabilityPool.front();
    shapeBlockProbabilityPool.erase(shapeBlockProbabilityPool.begin());
    placeById(container, id);
}

void BlockShapeSpawner::CreateShapeWithID(eng::Object* container, int shapeID) { placeById(container, shapeID); }

void BlockShapeSpawner::AddRandomShapeToContainerRaplace(eng::Object* container) {
    if (shapeBlockProbabilityPool.empty()) createShapeBlockProbabilityList();
    // One id is used up although the shape dealt is the catalogue's first entry, so later random
    // deals move on by one.
    if (!shapeBlockProbabilityPool.empty()) shapeBlockProbabilityPool.erase(shapeBlockProbabilityPool.begin());
    if (!ActiveShapeBlockModule || ActiveShapeBlockModule->ShapeBlocks.empty()) return;
    place(container, ActiveShapeBlockModule->ShapeBlocks.front());
}

constexpr float kSwapSeconds = 0.25f;  // a swapped-away shape shrinking away

namespace {
// A shape swapped away by a skill leaves its container at once (the new one takes it),
// and is seen going: it shrinks away where it stood, untouchable.
void swapOut(ShapeInfo* s) {
    eng::Object* o = s->gameObject();
    eng::Object* container = o->parent();
    if (!container || !container->parent()) {
        eng::Scene::current().Destroy(o);
        return;
    }
    // Moving the shape up to the container's parent takes it out of ShapeIn's sight, so the
    // container reads as empty when the replacement is dealt. Without such a parent there is
    // nowhere to show it, and it is destroyed directly.
    o->SetParent(container->parent(), true);
    for (eng::Object* part : s->shapeAllBlocks)
        if (auto* img = part ? part->Get<eng::Image>() : nullptr) img->raycastTarget = false;
    if (auto* img = o->Get<eng::Image>()) img->raycastTarget = false;
    o->setName("SwappedShape");
    eng::DOScale(o, 0.f, kSwapSeconds)->SetEase(eng::Ease::InBack);
    eng::Scene::current().Destroy(o, kSwapSeconds);
}
}  // namespace

void BlockShapeSpawner::SetSkillROTA() {
    for (size_t i = 0; i < 3 && i < ShapeContainers.size(); ++i) {
        // The old shape must leave before the deal, because ShapeIn returns the first live child
        // and would go on finding the old one.
        if (ShapeInfo* s = ShapeIn(ShapeContainers[i])) swapOut(s);
        AddRandomShapeToContainer(ShapeContainers[i]);
    }
    Invoke("CheckOnBoardShapeStatus", 0.2f, [this] { CheckOnBoardShapeStatus(); });
}

void BlockShapeSpawner::SetSkillReplace() {
    for (size_t i = 0; i < 3 && i < ShapeContainers.size(); ++i) {
        if (ShapeInfo* s = ShapeIn(ShapeContainers[i])) swapOut(s);
        AddRandomShapeToContainerRaplace(ShapeContainers[i]);
    }
    Invoke("CheckOnBoardShapeStatus", 0.2f, [this] { CheckOnBoardShapeStatus(); });
}

void BlockShapeSpawner::CheckOnBoardShapeStatus() {
    OnBoardBlockShapes.clear();
    for (eng::Object* c : ShapeContainers)
        if (ShapeInfo* s = ShapeIn(c)) OnBoardBlockShapes.push_back(s);
    GamePlay* gp = GamePlay::_gameplay;
    if (!gp) return;
    // A shape was placed after the refill that scheduled this check: its lines are not
    // cleared yet, so the board is not the one to judge. Its own refill checks again
    // 0.2 s after it.
    if (refillPending) return;
    canExistingBlocksPlaced = gp->CanExistingBlocksPlaced(OnBoardBlockShapes);
    if (!canExistingBlocksPlaced) {
        if (GameController::gameMode == GameMode::CLASSIC) {
            GlobalVariables* gv = GlobalVariables::_globalVariables;
            // A level being passed has raised the level already: its score is below the
            // next level's target, but this board is done with, not lost.
            const bool passing = GamePlay::levelBeingPassed && GamePlay::levelBeingPassed();
            // In CLASSIC a stuck tray ends the game only while _Coin is below the target of the
            // current level. The other modes end it without a score test.
            if (gv && !passing && gv->_Coin < LevelTable::current().target(gv->_txtlevel)) {
                gp->OnUnableToPlaceShape();
                gp->_checkNoTouch2Block = true;
            }
        } else {
            gp->OnUnableToPlaceShape();
            gp->_checkNoTouch2Block = true;
        }
    }
    // Runs whether or not a move exists, because single shapes may be stuck while another still
    // fits.
    gp->CheckCanExistingBlocksPlaced(OnBoardBlockShapes);
}
