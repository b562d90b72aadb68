// The main scene: the long-lived objects that live for the whole run, created in the
// start-up order (game controller, profile, offered modes, screen stack, input gate,
// audio, ads, the quest timekeeper, UIMain), then the home screen, which opens the mode
// selection. The screens live under "Screens", with the effects of play just above the
// play screen (the board's among them drawn in the play screen, under its popups); the
// shell's popups (the quest list among them) above everything.
// Depends on the play core's controller, the profile, the shell and the ad service.
#include "engine/res.hpp"
#include "game/ads/AdmobController.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/lang/Localization.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/progress/TimeQuest.hpp"
#include "game/scene/Palette.hpp"
#include "game/scene/QuestScreens.hpp"
#include "game/scene/ShellScreens.hpp"
#include "game/scene/SkillScreens.hpp"
#include "game/scene/Templates.hpp"
#include "game/shell/audio/AudioManager.hpp"
#include "game/shell/FocusRing.hpp"
#include "game/shell/Share.hpp"
#include "game/shell/stack/InputManager.hpp"
#include "game/shell/stack/StackManager.hpp"
#include "game/shell/UIMain.hpp"

using eng::Color;

MainScene& BuildMainScene() {
    auto& sc = eng::Scene::current();
    const eng::Vec2 canvas{eng::kCanvasWidth, eng::kCanvasHeight};
    MainScene& m = mainScene();
    m = {};
    m.canvas = sc.Create("Canvas");
    m.canvas->setSize(canvas);
    ui::image(m.canvas.get(), {.name = "Background",
                               .sprite = "UI/background",
                               .size = canvas,
                               .color = ui::sprite("UI/background") ? eng::kWhite : Palette::kBackdrop});
    m.screens = sc.Create("Screens", m.canvas.get());
    m.screens->setSize(canvas);
    m.effects = sc.Create("Effects", m.screens.get());
    m.effects->setSize(canvas);
    m.boardEffects = sc.Create("", m.effects.get());  // nameless, as its place in play
    m.boardEffects->setSize(canvas);
    eng::Object* popups = sc.Create("Popups", m.canvas.get());
    popups->setSize(canvas);

    eng::Object* controller = sc.Create("GameController", m.canvas.get());
    m.controller = controller;
    controller->Add<GameController>();
    controller->Add<GlobalVariables>();
    Localization::UseProfile();  // the labels built from here on show the player's language
    auto* info = controller->Add<GameInfo>();
    info->gameModesInfo = {
        {"Level", GameMode::CLASSIC, 0, true}, {"Time", GameMode::TIMED, 1, true}, {"Blast", GameMode::BLAST, 2, true}};
    info->ReviewURL_Google = ShellSettings::StoreURL();
    auto* stack = controller->Add<StackManager>();
    stack->parentOfScreens = m.screens.get();
    controller->Add<InputManager>();
    InstallAudio(controller);
    InstallAds(controller);
    controller->Add<TimeQuest>();
    auto* hub = controller->Add<UIMain>();
    hub->_demoposParStar = m.effects.get();
    BuildShellPopups(popups);
    eng::Object* quests = BuildQuestPopup(popups);
    hub->_Quest = quests;
    BuildSkillShellPopups(popups);

    // The keyboard's focus ring, over everything the game draws.
    // (Nameless: it is no object to tap.)
    ui::image(nullptr, {.sprite = "UI/focus", .color = {1, 1, 1, 0}})->Add<FocusRing>();

    stack->SpawnUIScreen("MainScreen", true);
    return m;
}
