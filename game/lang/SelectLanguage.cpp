/*
 * Each tap must pass the input gate before it clicks or acts, so a refused tap does nothing at
 * all.
 */
#include "game/lang/SelectLanguage.hpp"

#include "game/lang/Localization.hpp"
#include "game/shell/audio/AudioManager.hpp"
#include "game/shell/stack/InputManager.hpp"
#include "game/shell/stack/StackManager.hpp"

void SelectLanguage::OnLanguageButtonPressed(const std::string& code) {
    if (!GateInput()) return;
    PlayClick();
    Localization::Choose(code);
    Refresh();
}

void SelectLanguage::OnCloseButtonPressed() {
    if (!GateInput()) return;
    PlayClick();
    if (StackManager::instance) StackManager::instance->OnBackButtonPressed();
}

void SelectLanguage::Refresh() {
    // Compares with Current() because Choose ignores an unknown code, in which case the old tick
    // stays.
    for (const Row& r : _rows)
        if (r.tick) r.tick->SetActive(r.code == Localization::Current());
}
