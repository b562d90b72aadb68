/*
 * Runs the name field: it filters the text as it changes, posts the name when editing ends and
 * shows what the server returns. The stored name changes only after a checked reply, through
 * StoreRenamed.
 */
#include "game/online/PlayerNameInputField.hpp"

#include "game/online/Ranks.hpp"

#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "game/online/HttpController.hpp"
#include "game/online/Identity.hpp"
#include "game/persist/profile/GameControllerContent.hpp"

void PlayerNameInputField::Awake() {
    _inputField = object().Get<eng::InputField>();
    if (!_inputField) return;
    _inputField->characterLimit = online::kMaxNameLength;
    _inputField->onValueChanged = [this](const std::string&) { SetPlayerName(); };
    _inputField->onEndEdit = [this](const std::string& t) { inputSubmitCallBack(t); };
}

void PlayerNameInputField::OnEnable() { showStored(); }

void PlayerNameInputField::show(const std::string& name) {
    if (_inputField) _inputField->SetTextWithoutNotify(name);
    if (_txtNameChange) _txtNameChange->setText(name);
}

void PlayerNameInputField::showStored() {
    auto& p = eng::PrefStore::current();
    // With no name stored the field is left empty, not filled with the "Player" that Datas falls
    // back to.
    show(p.HasKey(GameControllerContent::USE_NAME) ? p.GetString(GameControllerContent::USE_NAME) : "");
}

void PlayerNameInputField::SetPlayerName() {
    if (!_inputField) return;
    const std::string kept = online::FilterName(_inputField->text());
    if (_txtNameChange) _txtNameChange->setText(kept);
    _inputField->ActivateInputField();
    // Written without notifying, as this method is itself the change handler. "Bob!" becomes
    // "Bob".
    if (kept != _inputField->text()) _inputField->SetTextWithoutNotify(kept);
}

void PlayerNameInputField::inputSubmitCallBack(const std::string& text) {
    eng::log::Info("Input Submitted");
    if (_inputField) _inputField->DeactivateInputField();
    // The filter has run on every keystroke; it runs once more on what is sent.
    const std::string name = online::FilterName(text);
    // Input such as "!!!" filters down to nothing, so no request is made and the stored name
    // returns.
    if (name.empty()) {
        showStored();
        return;
    }
    // Passing `this` as owner matters because the lambda holds a raw pointer: no callback is made
    // once this component's object is gone.
    HttpController::postRequest(this, Datas(name), [this](std::optional<Datas> d) { onUpdateNameSuccess(d); });
}

void PlayerNameInputField::onUpdateNameSuccess(const std::optional<Datas>& data) {
    if (!data) return;  // the stored name stays
    online::StoreRenamed(*data);
    // Shows the name from the reply, which may differ from the one typed.
    show(data->uname);
    if (Ranks* r = Ranks::_ranks) r->Renamed(data->uname);
}
