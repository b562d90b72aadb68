// A one-line text field: a tap gives it the keyboard; typed text is appended, backspace
// takes the last character away, Enter (or a tap elsewhere) ends the editing. The field
// shows its text in its label with a caret at the end while it has the keyboard.
// Only one field has the keyboard at a time.
#pragma once
#include <functional>
#include <string>

#include "engine/components.hpp"

namespace eng {

class InputField : public Component, public IPointerClickHandler {
public:
    const std::string& text() const { return text_; }
    // Sets the text without the change notice (as a program sets it, not a player).
    void SetTextWithoutNotify(const std::string& t);
    Text* textComponent = nullptr;   // the label showing the text
    std::string placeholder;         // shown (dimmed) while the text is empty and the field idle
    std::string placeholderTag;      // when set, the placeholder is this tag's text (engine/strings)
    std::size_t characterLimit = 0;  // 0: no limit; counted in characters, not bytes
    // Called after each change by typing; the handler may rewrite the text.
    std::function<void(const std::string&)> onValueChanged;
    // Called when the editing ends, with the text.
    std::function<void(const std::string&)> onEndEdit;

    bool isFocused() const;
    void ActivateInputField();    // takes the keyboard
    void DeactivateInputField();  // lets it go (no end-of-edit notice)

    // The frame's typing, given by the input system to the focused field.
    void Type(const std::string& utf8, int backspaces, bool submit);
    void OnPointerClick(PointerEventData&) override;
    void OnDisable() override;
    void OnDestroy() override;

    static InputField* focused();  // the field with the keyboard, or null

private:
    void refresh();
    std::string text_;
};

}  // namespace eng
