// The layers of the long-lived main scene that screens and effects are placed under: the
// canvas, the parent of every screen, the effects layer of play, and the object that
// carries the long-lived controllers. Built once by the main scene; weak
// handles, so a cleared scene reads as absent layers.
// Also the play screen opened straight under the screens layer, for tests of play
// without the stack.
// Depends on: engine/scene, engine/res, the current mode.
#pragma once
#include <string>

#include "engine/scene.hpp"
#include "game/core/mode/GameMode.hpp"

struct MainScene {
    eng::Ref<eng::Object> canvas;
    eng::Ref<eng::Object> screens;  // parent of every screen
    // Praise, flying stars, the floating "+N": among the screens, just above the last play
    // screen opened, so that a screen opened over play (the pause screen, the game-over
    // screens) covers them too.
    eng::Ref<eng::Object> effects;
    // The board's feedback (praise, the "+N", flying stars), under `effects`: drawn in the
    // open play screen's place for it, over the board, the tray and the skills bar and
    // under the screen's own popups (see PlaceBoardEffects).
    eng::Ref<eng::Object> boardEffects;
    eng::Ref<eng::Object> controller;
};

MainScene& mainScene();

// Puts the effects layer directly above `playScreen`, a screen just opened.
void EffectsAbove(eng::Object* playScreen);

// Puts the board's feedback in `playScreen` just before its child `firstPopup` (or last
// when null): an object of the screen, returned, after which the layer is drawn.
eng::Object* PlaceBoardEffects(eng::Object* playScreen, eng::Object* firstPopup);

// Opens the play screen of the mode under the screens layer (the mode is set first).
eng::Object* OpenPlayScreen(GameMode mode);
// Removes the play screen opened that way (at the end of the frame).
void ClosePlayScreen();
eng::Object* currentPlayScreen();

// A notice of the language tag `tag` for a moment (kNoticeSeconds), above every screen:
// the object "Notice" with its text "NoticeText" (a share copied, the time already full).
constexpr float kNoticeSeconds = 1.6f;
void ShowNotice(const std::string& tag);
