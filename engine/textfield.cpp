/*
 * Keeps the text of one-line input fields and decides which of them has the keyboard. One shared
 * reference, g_focus, names the focused field: activating a field moves it there, and
 * deactivating, disabling or destroying that field clears it. Type edits the text and calls the
 * handlers, and refresh redraws the label from the text and the focus.
 */
#include "engine/textfield.hpp"

namespace eng {

namespace {
Ref<InputField> g_focus;

std::size_t utf8Length(const std::string& s) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx, so counting the others counts characters:
    // C3 A9 is one character, since only C3 counts.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}
// Removes the last character (not the last byte) of a UTF-8 text.
void popCharacter(std::string& s) {
    while (!s.empty()) {
        unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}
}  // namespace

InputField* InputField::focused() { return g_focus.get(); }
bool InputField::isFocused() const { return g_focus.get() == this; }

void InputField::SetTextWithoutNotify(const std::string& t) {
    text_ = t;
    refresh();
}

void InputField::ActivateInputField() {
    InputField* was = g_focus.get();
    g_focus = this;
    // Redrawn after g_focus has moved, so that the old field finds itself unfocused and drops its
    // caret.
    if (was && was != this) was->refresh();
    refresh();
}

void InputField::DeactivateInputField() {
    if (g_focus.get() != this) return;
    g_focus.reset();
    refresh();
}

void InputField::Type(const std::string& utf8, int backspaces, bool submit) {
    bool changed = false;
    // Control characters never enter the text; a character past the limit is dropped.
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t len = 1;
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0xF0) len = 4;
        else if (c >= 0xE0) len = 3;
        else if (c >= 0xC0) len = 2;
        std::string ch = utf8.substr(i, len);
        i += len;
        if (c < 0x20 || c == 0x7F) continue;
        // Measured anew for each character, because the handler may have rewritten text_
        // meanwhile.
        if (characterLimit && utf8Length(text_) >= characterLimit) continue;
        text_ += ch;
        changed = true;
        if (onValueChanged) onValueChanged(text_);
    }
    // Backspaces act after the typed characters: "ab" with one backspace adds only "a".
    for (int k = 0; k < backspaces && !text_.empty(); ++k) {
        popCharacter(text_);
        changed = true;
        if (onValueChanged) onValueChanged(text_);
    }
    if (changed) refresh();
    if (submit) {
        // The focus goes first, so a handler that activates the field again keeps it focused.
        DeactivateInputField();
        if (onEndEdit) onEndEdit(text_);
    }
}

void InputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }

void InputField::OnDisable() {
    if (isFocused()) g_focus.reset();
    refresh();
}
void InputField::OnDestroy() {
    if (isFocused()) g_focus.reset();
}

void InputField::refresh() {
    if (!textComponent) return;
    // The caret is a steady bar after the text: the picture only changes with the text.
    std::string shown = text_;
    if (isFocused()) shown += "|";
    else if (text_.empty() && !placeholderTag.empty()) {
        textComponent->setTag(placeholderTag);
        return;
    } else if (text_.empty()) shown = placeholder;
    textComponent->setText(shown);
}

}  // namespace eng
