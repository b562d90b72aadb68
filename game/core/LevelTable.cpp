/*
 * Answers questions about a level from the lists of one shared table, creating that table on first
 * use.
 */
#include "game/core/LevelTable.hpp"

#include <algorithm>

int LevelTable::TargetIn(const std::vector<int>& targets, int level) {
    if (targets.empty()) return 0;
    if (level < 0) level = 0;
    if (static_cast<size_t>(level) >= targets.size()) return targets.back();
    return targets[static_cast<size_t>(level)];
}

bool LevelTable::isCheckPoint(int level) const {
    return std::find(_checkPoint.begin(), _checkPoint.end(), level) != _checkPoint.end();
}

int LevelTable::barriers(int level) const {
    // The first match wins, so bands must ascend by `upTo`: with {5,2} then {10,4}, level 7 gets
    // 4.
    for (const BarrierBand& b : barrierBands)
        if (level <= b.upTo) return b.count;
    return 0;
}

LevelTable& LevelTable::current() {
    static LevelTable t;
    return t;
}
