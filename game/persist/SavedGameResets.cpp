// The discards of a mode's game: the saved board, then the profile's part (running
// score, Level back to the check point).
#include "game/persist/SavedGameResets.hpp"

#include "game/ads/AdmobController.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/persist/GamePlayUI.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/persist/SavedGame.hpp"

namespace SavedGame {

namespace {
bool playMode() {
    GameMode m = GameController::gameMode;
    return m == GameMode::CLASSIC || m == GameMode::TIMED || m == GameMode::BLAST;
}
// The revive offer of the game in play is on view: a revive video asked from it may
// still come back with the reward.
bool reviveOfferUp() {
    GamePlayUI* ui = GamePlayUI::_gameplayui;
    return ui && ui->_poupRive && ui->_poupRive->activeInHierarchy();
}
}  // namespace

void ResetSaveBackGameover() {
    if (!playMode()) return;
    ClearBoard(GameController::gameMode);
    GlobalVariables* gv = GlobalVariables::_globalVariables;
    if (!gv) return;
    switch (GameController::gameMode) {
        case GameMode::CLASSIC:
            gv->Add_CoinReset(0);
            gv->SetCheckPointLevelBasic(gv->_levelCheckPoint);
            break;
        case GameMode::TIMED: gv->Add_CoinResettime(0); break;
        default: gv->Add_CoinResetbomb(0); break;
    }
}

// Mended: the exception read the last reward kind asked for, which stays `rive` after a
// revive has been granted or declined, so a later discard kept the lost game's board and
// score. It now holds only while the revive offer is up.
void ResetSave() {
    if (AdmobController* ac = AdmobController::_ad; ac && ac->_plusskill == plusSkill::rive && reviveOfferUp()) return;
    ResetSaveBackGameover();
}

void ResetNextLevel() {
    ClearBoard(GameMode::CLASSIC);
    if (GlobalVariables* gv = GlobalVariables::_globalVariables) gv->Add_CoinReset(0);
}

void ResetSaveAds() {
    if (playMode()) ClearBoard(GameController::gameMode);
}

}  // namespace SavedGame
