// The main scene: the long-lived objects that live for the whole run.
#include "engine/res.hpp"
#include "game/core/GameMode.hpp"
#include "game/persist/GlobalVariables.hpp"
#include "game/scene/Templates.hpp"

using eng::Color;

namespace {
MainScene g_main;
}

MainScene& mainScene() { return g_main; }


MainScene& BuildMainScene() {
    auto& sc = eng::Scene::current();
    g_main = {};
    g_main.canvas = sc.Create("Canvas");
    g_main.canvas->setSize({eng::kCanvasWidth, eng::kCanvasHeight});
    ui::image(g_main.canvas, "Background", "UI/background", {eng::kCanvasWidth, eng::kCanvasHeight}, {0, 0},
              ui::sprite("UI/background") ? eng::kWhite : Color{0.09f, 0.1f, 0.24f, 1});
    g_main.controller = sc.Create("GameController", g_main.canvas);
    g_main.controller->Add<GameController>();
    g_main.controller->Add<GlobalVariables>();
    auto* info = g_main.controller->Add<GameInfo>();
    info->gameModesInfo = {{"Level", GameMode::CLASSIC, 0, true}, {"Time", GameMode::TIMED, 1, true},
                           {"Blast", GameMode::BLAST, 2, true}};
    g_main.screens = sc.Create("Screens", g_main.canvas);
    g_main.effects = sc.Create("Effects", g_main.canvas);
    return g_main;
}


