// The rating popup.
#include "game/shell/Rate.hpp"

#include "game/shell/Share.hpp"

void Rate::OnEnable() {
    for (eng::Object* s : _starRate)
        if (s) s->SetActive(false);
    _starRatenumber = 1;
}

void Rate::RateApp(int value) {
    for (int i = 0; i <= value && i < static_cast<int>(_starRate.size()); ++i)
        if (_starRate[static_cast<size_t>(i)]) _starRate[static_cast<size_t>(i)]->SetActive(true);
    _starRatenumber = value > 1 ? 3 : 1;
}

void Rate::RateSucess() {
    object().SetActive(false);
    if (_starRatenumber > 1) RateApp();
}

// The app's store page. On the phone the app's own platform code opens the store; here
// the host opens the page's address.
void Rate::RateApp() { ShellSettings::OpenWebPage(ShellSettings::StoreURL()); }

void Rate::ClosePoupRate() { object().SetActive(false); }
