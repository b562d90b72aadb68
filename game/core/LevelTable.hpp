// Level mode's table of score targets (entry L is the target of level L) and its check
// points, loaded from the scene data. A level past the last entry keeps the last target.
#pragma once
#include <string>
#include <vector>

struct LevelTable {
    std::vector<int> _levelMode;
    std::vector<int> _checkPoint;
    int target(int level) const { return TargetIn(_levelMode, level); }
    bool isCheckPoint(int level) const;
    // The target of `level` in a list of targets: below 0 reads as level 0, past the last
    // entry the last target holds, an empty list has 0.
    static int TargetIn(const std::vector<int>& targets, int level);
    static LevelTable& current();
};
