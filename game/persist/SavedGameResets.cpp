// The discards of a mode's game: the profile's part (running score, Level back to the
// check point); the saved board's part runs through clearSavedBoard once saved games
// exist. Depends on the profile and the ad controller's reward kind.
#include "game/persist/SavedGameResets.hpp"

#include "game/ads/AdmobController.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/persist/profile/GlobalVariables.hpp"

namespace SavedGame {

void (*clearSavedBoard)() = nullptr;

namespace {
bool playMode() {
    GameMode m = GameController::gameMode;
    return m == GameMode::CLASSIC || m == GameMode::TIMED || m == GameMode::BLAST;
}
}  // namespace

void ResetSaveBackGameover() {
    if (!playMode()) return;
    if (clearSavedBoard) clearSavedBoard();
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

void ResetSave() {
    if (AdmobController* ac = AdmobController::_ad; ac && ac->_plusskill == plusSkill::rive) return;
    ResetSaveBackGameover();
}

void ResetNextLevel() {
    if (GameController::gameMode == GameMode::CLASSIC && clearSavedBoard) clearSavedBoard();
    if (GlobalVariables* gv = GlobalVariables::_globalVariables) gv->Add_CoinReset(0);
}

void ResetSaveAds() {
    if (playMode() && clearSavedBoard) clearSavedBoard();
}

}  // namespace SavedGame
