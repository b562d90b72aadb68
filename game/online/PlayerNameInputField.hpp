// The player's name on the leaderboard, edited in a text field: the typed text keeps only
// ASCII letters, digits and spaces (at most the name length the server takes); Enter
// sends the name to the server and the name it answers with is stored under "u_name".
// An empty name puts the stored one back and sends nothing. Depends on the engine's text
// field, the profile store and HttpController.
#pragma once
#include <optional>
#include <string>

#include "engine/textfield.hpp"
#include "game/online/Datas.hpp"

class PlayerNameInputField : public eng::Component {
public:
    eng::Ref<eng::InputField> _inputField;
    eng::Ref<eng::Text> _txtNameChange;  // mirrors the typed name

    void Awake() override;
    void OnEnable() override;
    void SetPlayerName();
    void inputSubmitCallBack(const std::string& text);
    void onUpdateNameSuccess(const std::optional<Datas>& data);

private:
    void showStored();
    void show(const std::string& name);
};
