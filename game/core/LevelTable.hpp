// Level mode's table of score targets (entry L is the target of level L) and its check
// points, loaded from the scene data. A level past the last entry keeps the last target.
#pragma once
#include <string>
#include <vector>

struct LevelTable {
    std::vector<int> _levelMode;
    std::vector<int> _checkPoint;
    // The barriers of a new board, by band: levels up to `upTo` (and above the band
    // before) get `count` barriers; past the last band, none.
    struct BarrierBand {
        int upTo = 0, count = 0;
    };
    std::vector<BarrierBand> barrierBands;
    int barriers(int level) const;
    int target(int level) const { return TargetIn(_levelMode, level); }
    bool isCheckPoint(int level) const;
    // The target of `level` in a list of targets: below 0 reads as level 0, past the last
    // entry the last target holds, an empty list has 0.
    static int TargetIn(const std::vector<int>& targets, int level);
    static LevelTable& current();
};
