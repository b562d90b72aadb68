/*
 * Sells skill charges for the stars held in the shared profile. kItems, Charges, the switch in
 * BuySkill and the screen's count and button arrays use the same index order, so a change to one
 * has to be made in the others. A purchase changes the profile first and then calls Refresh, which
 * reads the stars and charges back from it; the screen keeps no totals of its own.
 */
#include "game/shell/Shop.hpp"

#include <string>

#include "engine/trace.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/progress/Slskill.hpp"
#include "game/shell/audio/AudioManager.hpp"
#include "game/shell/stack/InputManager.hpp"
#include "game/shell/stack/StackManager.hpp"

// The skill shop's prices (the skills bar's table).
const std::array<Shop::Item, 4> Shop::kItems = {{{"exchange", skills::Price(plusSkill::exchange)},
                                                 {"time", skills::Price(plusSkill::time)},
                                                 {"rota", skills::Price(plusSkill::rota)},
                                                 {"bomb", skills::Price(plusSkill::bomb)}}};

std::int32_t Shop::Charges(int index) {
    const GlobalVariables* gv = GlobalVariables::_globalVariables;
    if (!gv) return 0;
    switch (index) {
        case 0: return gv->_raplace;
        case 1: return gv->_sdTime;
        case 2: return gv->_sdRota;
        case 3: return gv->_sdBomb;
        default: return 0;
    }
}

bool Shop::BuySkill(int index) {
    if (index < 0 || index >= static_cast<int>(kItems.size())) return false;
    if (!GateInput()) return false;
    PlayClick();
    GlobalVariables* gv = GlobalVariables::_globalVariables;
    const Item& it = kItems[static_cast<size_t>(index)];
    // Without a profile nothing is sold. Holding exactly the price is enough: 10 stars buy an item
    // priced at 10, in step with the >= that colours the button in Refresh.
    if (!gv || gv->_Star < it.price) return false;
    gv->Add_truStar(it.price);
    switch (index) {
        case 0: gv->Add_plusRaplace(1); break;
        case 1: gv->Add_plusTime(1); break;
        case 2: gv->Add_plusROta(1); break;
        // The range check above leaves only index 3 for this branch.
        default: gv->Add_plusBomb(1); break;
    }
    eng::trace::Event("buy", it.kind);
    Refresh();
    return true;
}

void Shop::OnCloseButtonPressed() {
    if (!GateInput()) return;
    PlayClick();
    if (StackManager::instance) StackManager::instance->OnBackButtonPressed();
}

void Shop::Refresh() {
    const GlobalVariables* gv = GlobalVariables::_globalVariables;
    const std::int32_t stars = gv ? gv->_Star : 0;
    if (_txtStar) _txtStar->setText(std::to_string(stars));
    for (size_t k = 0; k < kItems.size(); ++k) {
        if (_txtCount[k]) _txtCount[k]->setTag("shop.owned", {std::to_string(Charges(static_cast<int>(k)))});
        if (_btBuyFace[k]) _btBuyFace[k]->setColor(stars >= kItems[k].price ? _faceOn : _faceOff);
    }
}
