// A shape's first frame: colour, optional star, and the list of its squares.
#include "game/core/ShapeInfo.hpp"

#include <sstream>

#include "game/core/mode/GameMode.hpp"

namespace {
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep)) out.push_back(part);
    // getline yields no empty last part, so "a-1-" would give two parts; this adds the third.
    if (!s.empty() && s.back() == sep) out.push_back("");
    return out;
}
}  // namespace

const ShapeBlockSpawn* ShapeBlockList::find(int blockID) const {
    for (const auto& e : ShapeBlocks)
        if (e.BlockID == blockID) return &e;
    return nullptr;
}

void ShapeInfo::Start() {
    CreateBlockList();
    if (!ShapeBlocks.empty()) {
        firstBlock = ShapeBlocks.front();
        startOffsetX = firstBlock.rowID;
        startOffsetY = firstBlock.columnID;
    }
}

void ShapeInfo::CreateBlockList() {
    ShapeBlocks.clear();
    shapeAllBlocks.clear();
    std::vector<eng::Object*> tree;
    object().collectTree(tree);
    shapeAllBlocks.assign(tree.begin() + 1, tree.end());  // not the root itself

    int a = _img.empty() ? 0 : GameRandom::Range(0, static_cast<int>(_img.size()));
    int b = GameRandom::Range(1, 3);
    // A colour given beforehand wins; the draw is made all the same, so that the game's
    // sequence of draws does not depend on it.
    if (colourIndex >= 0 && colourIndex < static_cast<int>(_img.size())) a = colourIndex;
    colourIndex = a;

    for (eng::Object* t : shapeAllBlocks) {
        auto* img = t->Get<eng::Image>();
        if (!_checknoCreateBlock && img && !_img.empty()) {
            if (shapeAllBlocks.size() > 3 && _checkStar && static_cast<size_t>(a) < _star.size()) {
                if (auto* starImg = shapeAllBlocks[static_cast<size_t>(b)]->Get<eng::Image>())
                    starImg->setSprite(_star[static_cast<size_t>(a)]);
                if (img->sprite() != _star[static_cast<size_t>(a)]) img->setSprite(_img[static_cast<size_t>(a)]);
            } else {
                img->setSprite(_img[static_cast<size_t>(a)]);
            }
        }
        auto parts = split(t->name(), '-');
        if (parts.size() == 3)
            ShapeBlocks.push_back({t, Extentions::TryParseInt(parts[1], 0), Extentions::TryParseInt(parts[2], 0)});
    }
}
