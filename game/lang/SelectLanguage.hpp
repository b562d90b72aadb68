// The "SelectLanguage" screen: one button per shipped language, each written in its own
// language, the one in use ticked. A tap shows the game in that language at once (every
// label on screen follows) and stores the choice; the screen stays until closed. The
// buttons go through the input gate and click.
// Depends on the localization, the stack, the input gate, the audio.
#pragma once
#include <string>
#include <vector>

#include "engine/scene.hpp"

class SelectLanguage : public eng::Component {
public:
    struct Row {
        std::string code;
        eng::Ref<eng::Object> tick;  // shown on the language in use
    };
    std::vector<Row> _rows;

    void OnEnable() override { Refresh(); }
    void OnLanguageButtonPressed(const std::string& code);
    void OnCloseButtonPressed();
    void Refresh();
};
