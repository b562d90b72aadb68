// One row of the leaderboard: the place (a medal for the first three, the number from the
// fourth on), the name, the level (Level tab only) and the score. The player's own row
// in the list is lit. Depends on the engine's components and Datas.
#pragma once
#include <vector>

#include "engine/components.hpp"
#include "game/online/Datas.hpp"

class RankItems : public eng::Component {
public:
    eng::Ref<eng::Text> txtName, txtScore, _txtNumberRanks, _txtlevelrRanks;
    eng::Ref<eng::Image> _imgRankLevel;
    std::vector<eng::SpritePtr> _imgrank;  // the sprites of the first three places
    eng::Ref<eng::Image> _imgBack;         // the row's plate
    int _sttIndex = 0;

    void OnFill(int index, const Datas& data);       // Level tab
    void OnFillSurvi(int index, const Datas& data);  // Time tab
    void OnFillBomb(int index, const Datas& data);   // Blast tab
    // Lights the row when it is the player's own.
    void SetMine(bool mine);

private:
    void placeMark(int index);
    void nameAndScore(const Datas& data, int score, bool showLevel);
};
