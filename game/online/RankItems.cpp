/*
 * Fills one leaderboard row from a Datas record and an index counted from zero. Each of the three
 * fill calls picks its own mode's score, then goes through the same two helpers: one writes the
 * texts, the other chooses between medal and number. The colours of the player's own row are set
 * by a separate call. Since a row can be filled again for another record, both helpers set hidden
 * as well as shown states.
 */
#include <algorithm>

#include "engine/strings.hpp"
#include "game/online/RankItems.hpp"

#include <string>

namespace {
// A name too long for its column is cut with an ellipsis.
std::string fitName(const std::string& n) {
    // The limit counts bytes: a 14-letter name stays whole, a 15-letter one becomes its first 13
    // letters and the ellipsis.
    constexpr std::size_t kShown = 14;
    return n.size() <= kShown ? n : n.substr(0, kShown - 1) + "\u2026";
}
}  // namespace

void RankItems::nameAndScore(const Datas& data, int score, bool showLevel) {
    if (txtName) txtName->setText(fitName(data.uname));
    if (_txtlevelrRanks) {
        _txtlevelrRanks->gameObject()->SetActive(showLevel);
        // A stored level of 0 is shown as 1.
        if (showLevel) _txtlevelrRanks->setText(std::to_string(std::max(1, data.level_level_mode)));
    }
    if (txtScore) txtScore->setText(eng::strings::Score(score));
}

void RankItems::OnFill(int index, const Datas& data) {
    nameAndScore(data, data.score_level_mode, true);
    placeMark(index);
}
void RankItems::OnFillSurvi(int index, const Datas& data) {
    nameAndScore(data, data.best_score_survival, false);
    placeMark(index);
}
void RankItems::OnFillBomb(int index, const Datas& data) {
    nameAndScore(data, data.best_score_bomb, false);
    placeMark(index);
}

void RankItems::placeMark(int index) {
    _sttIndex = index;
    // The sprite count is checked too, so index 2 with only two sprites falls back to the number
    // 3.
    const bool medal = index >= 0 && index < 3 && static_cast<std::size_t>(index) < _imgrank.size();
    if (_imgRankLevel) {
        _imgRankLevel->gameObject()->SetActive(medal);
        if (medal) _imgRankLevel->setSprite(_imgrank[static_cast<std::size_t>(index)]);
    }
    if (_txtNumberRanks) {
        _txtNumberRanks->gameObject()->SetActive(!medal);
        _txtNumberRanks->setText(std::to_string(index + 1));
    }
}

// Both colour sets are written out, so a row that was lit goes back to plain when it is reused.
void RankItems::SetMine(bool mine) {
    // The player's row: a gold plate, its score in white to stand out on it.
    if (_imgBack)
        _imgBack->setColor(mine ? eng::Color{0.98f, 0.74f, 0.22f, 0.9f} : eng::Color{0.26f, 0.23f, 0.5f, 0.85f});
    if (txtScore) txtScore->setColor(mine ? eng::kWhite : eng::Color{1, 0.85f, 0.3f, 1});
    if (_txtlevelrRanks) _txtlevelrRanks->setColor(mine ? eng::kWhite : eng::Color{0.8f, 0.85f, 1, 1});
}
