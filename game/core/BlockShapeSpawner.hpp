// The tray: three containers below the board, dealt from a shuffled bag of shape ids,
// slid together after each drop and refilled by the mode's rule. Schedules the move
// check after every fill.
#pragma once
#include <vector>

#include "engine/components.hpp"
#include "game/core/ShapeInfo.hpp"

class BlockShapeSpawner : public eng::Component {
public:
    static eng::Ref<BlockShapeSpawner> _blockShape;

    bool keepFilledAlways = false;
    ShapeBlockList* shapeBlockList = nullptr;
    ShapeBlockList* ActiveShapeBlockModule = nullptr;
    std::vector<eng::Ref<eng::Object>> ShapeContainers;
    std::vector<int> shapeBlockProbabilityPool;
    int shapeBlockPoolCount = 1;
    std::vector<eng::Ref<ShapeInfo>> OnBoardBlockShapes;
    bool canExistingBlocksPlaced = true;
    // A drop was released and its refill has not come yet. A move check that finds the
    // tray empty then waits for that refill instead of ending the game.
    bool refillPending = false;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void createShapeBlockProbabilityList();
    void AddShapeInProbabilityPool(int blockID, int probability);
    void FillShapeContainer();
    void ReorderShapes();
    void AddRandomShapeToContainer(eng::Object* shapeContainer);
    void CreateShapeWithID(eng::Object* shapeContainer, int shapeID);
    void AddRandomShapeToContainerRaplace(eng::Object* shapeContainer);
    void SetSkillROTA();
    void SetSkillReplace();
    void CheckOnBoardShapeStatus();

    // The shape held by a container, or null.
    static ShapeInfo* ShapeIn(eng::Object* container);
    // Quest timer i (1..5) of the quest timekeeper, in seconds; 0 when it is not running.
    static float (*questTimer)(int i);

private:
    void place(eng::Object* container, const ShapeBlockSpawn& entry);
    void placeById(eng::Object* container, int id);
    void setQuestLocks();
};
