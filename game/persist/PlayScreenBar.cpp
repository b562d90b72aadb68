// The play screen's heads-up bar, GamePlayUI's part: the tall layout and the
// mode icons on the screen's first frame, and the pause and quit buttons.
// Depends on the play core, the profile, the stack and the input gate.
#include "engine/host.hpp"
#include "game/core/GamePlay.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/persist/GameOverSupport.hpp"
#include "game/persist/GamePlayUI.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/shell/stack/InputManager.hpp"
#include "game/shell/stack/StackManager.hpp"

using gameover::mode;

namespace {
void show(eng::Object* o, bool on) {
    if (o) o->SetActive(on);
}
}  // namespace

void GamePlayUI::Start() {
    _gameplayui = this;
    // The tall layout, before the screen's first frame is drawn.
    eng::host::Screen s = eng::host::screen();
    if (s.width > 0 && static_cast<float>(s.height) / static_cast<float>(s.width) >= kTallRatio) {
        if (_sldLevelMode && _pos) _sldLevelMode->setWorldPosition(_pos->worldPosition());
        if (_BlockShapePanel && _posBottom) _BlockShapePanel->setWorldPosition(_posBottom->worldPosition());
        if (_Bottom && _posBottomSkill) _Bottom->setWorldPosition(_posBottomSkill->worldPosition());
    }
    switch (mode()) {
        case GameMode::CLASSIC:
            show(_IconReplace, true);
            show(_IconTime, false);
            break;
        case GameMode::TIMED:
            show(_IconReplace, false);
            show(_IconTime, true);
            show(_levelgo, false);
            show(_sldTime, true);
            break;
        default:
            show(_IconReplace, true);
            show(_IconTime, false);
            show(_levelgo, false);
            show(_sldTime, false);
            break;
    }
}

void GamePlayUI::OnPauseButtonPressed() {
    GamePlay* gp = GamePlay::_gameplay;
    if (gp && gp->_checkNoTouch2Block) return;
    switch (mode()) {
        case GameMode::BLAST:
            if (gp && gp->_NomovePauseBlast) return;
            [[fallthrough]];
        case GameMode::CLASSIC:
            gameover::click();
            gameover::openScreen("Paused");
            break;
        default: {
            auto* gv = gameover::profile();
            if (!gv || gv->_timeSur <= 2.0f) return;
            gameover::click();
            gameover::openScreen("Paused");
            pauseCountdown();
            break;
        }
    }
}

void GamePlayUI::OnQuitButtonPressed() {
    if (!GateInput()) return;
    gameover::click();
    gameover::closeGameplay();
    // Closing the play area alone would leave no screen at all: go home.
    if (StackManager* sm = StackManager::instance; sm && sm->ScreenNames().empty())
        sm->SpawnUIScreen("MainScreen", true);
}
