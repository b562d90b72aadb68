// The quest screen and its success popup, drawn in code: eight rows, each with the
// picture of its reward shape (catalogue positions 19 to 26), the title and task, the
// counter, progress bar or timer, and the done mark or the watch-video button; and the
// art they use ("Quest/check", "Quest/video", "Quest/scroll", "Quest/hourglass").
// Depends on the engine, the scene data (the catalogue), the quest components.
#pragma once
#include "engine/components.hpp"

// Builds the quest popup, hidden, under `layer` and hands its timer labels to the quest
// timekeeper; returns its root ("PopupQuest").
eng::Object* BuildQuestPopup(eng::Object* layer);
// Paints the quest art once: the selection screen's quest button shows its scroll.
void RegisterQuestArt();
