// The main scene: the long-lived objects that live for the whole run, created in the
// start-up order (game controller, profile, offered modes, screen stack, input gate,
// audio, ads, UIMain), then the home screen, which opens the mode selection. The screens
// live under "Screens", the effects above them, the shell's popups above everything.
// Depends on the play core's controller, the profile, the shell and the ad service.
#include "engine/res.hpp"
#include "game/ads/AdmobController.hpp"
#include "game/core/GameMode.hpp"
#include "game/persist/GlobalVariables.hpp"
#include "game/scene/Templates.hpp"
#include "game/shell/AudioManager.hpp"
#include "game/shell/InputManager.hpp"
#include "game/shell/Share.hpp"
#include "game/shell/ShellScreens.hpp"
#include "game/shell/StackManager.hpp"
#include "game/shell/UIMain.hpp"

using eng::Color;

namespace {
MainScene g_main;
}

MainScene& mainScene() { return g_main; }

MainScene& BuildMainScene() {
    auto& sc = eng::Scene::current();
    const eng::Vec2 canvas{eng::kCanvasWidth, eng::kCanvasHeight};
    g_main = {};
    g_main.canvas = sc.Create("Canvas");
    g_main.canvas->setSize(canvas);
    ui::image(g_main.canvas, "Background", "UI/background", canvas, {0, 0},
              ui::sprite("UI/background") ? eng::kWhite : Color{0.09f, 0.1f, 0.24f, 1});
    g_main.screens = sc.Create("Screens", g_main.canvas);
    g_main.screens->setSize(canvas);
    g_main.effects = sc.Create("Effects", g_main.canvas);
    g_main.effects->setSize(canvas);
    eng::Object* popups = sc.Create("Popups", g_main.canvas);
    popups->setSize(canvas);

    g_main.controller = sc.Create("GameController", g_main.canvas);
    g_main.controller->Add<GameController>();
    g_main.controller->Add<GlobalVariables>();
    auto* info = g_main.controller->Add<GameInfo>();
    info->gameModesInfo = {{"Level", GameMode::CLASSIC, 0, true}, {"Time", GameMode::TIMED, 1, true},
                           {"Blast", GameMode::BLAST, 2, true}};
    info->ReviewURL_Google = ShellSettings::StoreURL();
    auto* stack = g_main.controller->Add<StackManager>();
    stack->parentOfScreens = g_main.screens;
    g_main.controller->Add<InputManager>();
    InstallAudio(g_main.controller);
    InstallAds(g_main.controller);
    auto* hub = g_main.controller->Add<UIMain>();
    hub->_demoposParStar = g_main.effects;
    BuildShellPopups(popups);

    stack->SpawnUIScreen("MainScreen", true);
    return g_main;
}
