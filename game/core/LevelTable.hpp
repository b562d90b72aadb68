// Level mode's table of score targets (entry L is the target of level L) and its check
// points, loaded from the scene data. A level past the last entry keeps the last target.
#pragma once
#include <string>
#include <vector>

struct LevelTable {
    std::vector<int> _levelMode;
    std::vector<int> _checkPoint;
    int target(int level) const;
    static LevelTable& current();
};
