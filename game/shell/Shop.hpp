// The "Shop" screen of the options panel: the player's stars and the four skills, each
// with the charges held and a button that buys one charge for its price in stars (the
// skill shop's prices). A price the stars do not cover greys its button, and a tap on it
// only clicks. Every button goes through the input gate and clicks.
// Depends on the profile, the stack, the input gate, the audio, the skills bar's prices.
#pragma once
#include <array>
#include <cstdint>

#include "engine/components.hpp"

class Shop : public eng::Component {
public:
    struct Item {
        const char* kind;  // the skill's reward kind: exchange, time, rota, bomb
        std::int32_t price;
    };
    static const std::array<Item, 4> kItems;

    eng::Ref<eng::Text> _txtStar;                    // the stars held
    std::array<eng::Ref<eng::Text>, 4> _txtCount;    // the charges held, per skill
    std::array<eng::Ref<eng::Image>, 4> _btBuyFace;  // _faceOn when affordable, grey otherwise
    eng::Color _faceOn = eng::kWhite, _faceOff{0.55f, 0.56f, 0.62f, 1};

    void OnEnable() override { Refresh(); }
    // Buys one charge of skill `index` (0 exchange, 1 time, 2 rota, 3 bomb); false when
    // the gate refused the tap or the stars do not cover the price.
    bool BuySkill(int index);
    void OnCloseButtonPressed();
    void Refresh();

    static std::int32_t Charges(int index);  // the profile's charges of that skill
};
