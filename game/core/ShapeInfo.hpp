// A shape in the tray: its squares with their offsets in the shape's own grid, colour
// and star chosen on its first frame. The catalogue lists every shape the tray can deal.
#pragma once
#include <string>
#include <vector>

#include "engine/components.hpp"

struct ShapeBlock {
    eng::Ref<eng::Object> block;
    int rowID = 0;
    int columnID = 0;
};

class ShapeInfo : public eng::Component {
public:
    std::vector<ShapeBlock> ShapeBlocks;
    int ShapeID = 0;
    ShapeBlock firstBlock;
    int startOffsetX = 0, startOffsetY = 0;
    std::vector<eng::SpritePtr> _img;
    std::vector<eng::SpritePtr> _star;
    std::vector<eng::Ref<eng::Object>> shapeAllBlocks;
    bool _checkStar = false;
    bool _checknoCreateBlock = false;
    // The colour (index into _img) its squares took; set before the first frame to give a
    // shape a known colour (a resumed game's tray), -1 to draw one.
    int colourIndex = -1;

    void Start() override;
    void CreateBlockList();
};

struct ShapeBlockSpawn {
    int BlockID = 0;
    std::string shapeBlock;  // template name
    int spawnProbability = 1;
    bool _checkblock = false;
};

// The catalogue: an ordered list. Position 0 is the single square the exchange skill
// deals; positions 19 to 26 are the quest reward shapes.
struct ShapeBlockList {
    std::vector<ShapeBlockSpawn> ShapeBlocks;
    const ShapeBlockSpawn* find(int blockID) const;
};
