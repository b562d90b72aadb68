// The rating popup: a row of stars; the third star or a later one gives grade 3, which
// opens the app's store page on submit; a lower grade only closes the popup. Depends on
// the shell's settings (the store page) and the host.
#pragma once
#include <vector>

#include "engine/scene.hpp"

class Rate : public eng::Component {
public:
    std::vector<eng::Ref<eng::Object>> _starRate;  // the lit star of each position, in order
    int _starRatenumber = 1;

    void RateApp(int value);
    void RateSucess();
    void RateApp();
    void ClosePoupRate();
    void OnEnable() override;  // a fresh popup shows no lit star
};
