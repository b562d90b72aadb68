#include "game/core/LevelTable.hpp"

int LevelTable::target(int level) const {
    if (_levelMode.empty()) return 0;
    if (level < 0) level = 0;
    if (static_cast<size_t>(level) >= _levelMode.size()) return _levelMode.back();
    return _levelMode[static_cast<size_t>(level)];
}

LevelTable& LevelTable::current() {
    static LevelTable t;
    return t;
}
