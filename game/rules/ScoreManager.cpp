// Score of the game in progress, its count-up and the floating "+N".
#include "game/rules/ScoreManager.hpp"
#include "engine/strings.hpp"

#include "engine/input.hpp"
#include "engine/math.hpp"
#include "engine/prefs.hpp"
#include "game/core/GamePlay.hpp"
#include "game/core/LevelTable.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/persist/profile/GameControllerContent.hpp"
#include "game/persist/profile/GlobalVariables.hpp"

// Adds points to the profile counter of the current mode and keeps the score texts in step with
// it. Start publishes the instance and fills the texts; AddScore reads the mode's counter before
// and after raising it and hands both values to the SetScore coroutine, which counts the text up
// and then hides the floating label. Scoreanim ties the two together: AddScore sums gains into it
// and SetScore clears it, so gains that come close together show as one sum.
eng::Ref<ScoreManager> ScoreManager::_scoremanager;

std::string ScoreManager::FormatScore(int value) {
    if (value == 0) return "";
    // Widened before the sign is dropped, because the lowest int has no positive counterpart in
    // int.
    long long v = value;
    bool neg = v < 0;
    if (neg) v = -v;
    std::string digits = std::to_string(v), out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        out += digits[static_cast<size_t>(i)];
        int left = n - 1 - i;
        // A comma follows a digit when the digits left after it form whole groups of three: in
        // 1234567 that is after the 1 (6 left) and after the 4 (3 left).
        if (left > 0 && left % 3 == 0) out += ',';
    }
    if (neg) out.insert(out.begin(), '-');
    return out;
}

void ScoreManager::Start() {
    _scoremanager = this;
    SetTextInGame();
}

void ScoreManager::OnDestroy() {
    // Clears the pointer only if it is still this instance, so a successor that has already
    // started stays registered.
    if (_scoremanager == this) _scoremanager = nullptr;
}

void ScoreManager::SetTextInGame() {
    GlobalVariables* gv = GlobalVariables::_globalVariables;
    if (!gv) return;
    GameMode m = GameController::gameMode;
    if (txtlevel) txtlevel->setText(std::to_string(gv->_txtlevel));
    if (m == GameMode::CLASSIC) {
        if (txtScore) txtScore->setText(eng::strings::Score(gv->_Coin));
    } else if (m == GameMode::TIMED) {
        if (txtScore) txtScore->setText(eng::strings::Score(gv->_CoinTime));
        if (highScore)
            highScore->setText(
                eng::strings::Score(eng::PlayerPrefs::GetInt(GameControllerContent::BEST_SCORE_SURVIVAL_PREF, 0)));
    } else if (m == GameMode::BLAST) {
        if (txtScore) txtScore->setText(eng::strings::Score(gv->_CoinBomb));
        if (highScore)
            highScore->setText(
                eng::strings::Score(eng::PlayerPrefs::GetInt(GameControllerContent::BEST_SCORE_BOMB_PREF, 0)));
    }
    Invoke("settxtlv", 0.3f, [this] { settxtlv(); });
    if ((m == GameMode::TIMED || m == GameMode::BLAST) && _txtdkLevlv) _txtdkLevlv->object().SetActive(false);
}

void ScoreManager::settxtlv() {
    GlobalVariables* gv = GlobalVariables::_globalVariables;
    // Checked again here because this runs 0.3 s after SetTextInGame, when the mode or the profile
    // may have changed.
    if (GameController::gameMode != GameMode::CLASSIC || !gv || !_txtdkLevlv) return;
    _txtdkLevlv->setText("/" + eng::strings::Score(LevelTable::current().target(gv->_txtlevel)));
}

void ScoreManager::AddScore(int scoreToAdd, bool doAnimate) {
    GlobalVariables* gv = GlobalVariables::_globalVariables;
    if (!gv) return;
    GameMode m = GameController::gameMode;
    int before = m == GameMode::TIMED ? gv->_CoinTime : m == GameMode::BLAST ? gv->_CoinBomb : gv->_Coin;
    Scoreanim = eng::SaturatedAdd(Scoreanim, scoreToAdd);
    Score = eng::SaturatedAdd(Score, scoreToAdd);
    if (GamePlay::onLevelCheck) GamePlay::onLevelCheck();
    int after = before;
    if (m == GameMode::TIMED) {
        gv->Add__Q7(scoreToAdd);
        gv->Add_Cointime(scoreToAdd);
        after = gv->_CoinTime;
    } else if (m == GameMode::BLAST) {
        gv->Add__Q8(scoreToAdd);
        gv->Add_CoinBomb(scoreToAdd);
        after = gv->_CoinBomb;
    } else if (m == GameMode::CLASSIC) {
        gv->Add_Coin(scoreToAdd);
        after = gv->_Coin;
        if (GamePlay::onLevelCheck) GamePlay::onLevelCheck();
    }
    if (m == GameMode::CLASSIC || m == GameMode::TIMED || m == GameMode::BLAST) StartCoroutine(SetScore(before, after));
    if (doAnimate && scoreAnimator) {
        eng::Vec2 w = eng::Camera::ScreenToWorldPoint(eng::InputSystem::instance().pointerPosition());
        scoreAnimator->setWorldPosition(w);
        if (txtAnimatedText) txtAnimatedText->setText("+" + std::to_string(Scoreanim));
        scoreAnimator->SetActive(true);
    }
}

eng::Routine ScoreManager::SetScore(int lastScore, int currentScore) {
    // A seventh of the gain per frame, cut to a whole number: 100 to 170 gives 10. The subtraction
    // is done in 64 bits so that distant values cannot overflow.
    int step = static_cast<int>((static_cast<long long>(currentScore) - lastScore) / 7);
    int shown = lastScore;
    for (int i = 0; i < 9; ++i) {
        shown = eng::SaturatedAdd(shown, step);
        if (txtScore) txtScore->setText(FormatScore(shown));
        co_await eng::NextFrame();
    }
    // Whole-number steps need not land on the total, so the exact value is written last. A gain
    // below 7 has step 0 and shows only here.
    if (txtScore) txtScore->setText(FormatScore(currentScore));
    co_await eng::Wait(1.0);
    if (scoreAnimator) scoreAnimator->SetActive(false);
    Scoreanim = 0;
}
