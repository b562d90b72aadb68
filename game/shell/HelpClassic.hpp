// The hand of the first-play help screen "Help-Classic": one second after the screen's
// first frame the hand appears on the first tray container and the screen fades in over
// half a second; then, again and again, the hand waits 1 s, moves to the board in 1 s,
// waits 1 s and comes back in 0.5 s. The first press on a tray shape takes the screen
// away (the play controller does that). The screen dims everything but the first tray
// container, and takes every touch outside it: the shape waiting there is the one thing
// to press.
// Limits: one per help screen; main thread only; the tray and the board are read once,
// when the hand first appears.
// Depends on the play core (the tray's containers, the play controller's board area).
#pragma once
#include <vector>

#include "engine/components.hpp"

class HelpClassic : public eng::Component {
public:
    static constexpr float kAppear = 1.0f;        // from the screen's first frame to the hand
    static constexpr float kModeHelpPoll = 0.1f;  // how often the hand looks for a closed mode help
    static constexpr float kFadeIn = 0.5f;        // the screen fades in
    static constexpr float kWait = 1.0f;          // before each move
    static constexpr float kToBoard = 1.0f;       // the move onto the board
    static constexpr float kBack = 0.5f;          // the move back to the tray
    // The hand starts this far (world units) right of and below the container's centre.
    static constexpr eng::Vec2 kOffset{0.2f, -0.4f};

    eng::Ref<eng::Object> handImage;  // the hand: its position is the fingertip's
    // The dark layer in four parts around the first container (top, bottom, left,
    // right), the ring around the container and the caption above it.
    std::vector<eng::Ref<eng::Object>> shades;
    eng::Ref<eng::Object> spot, caption;
    eng::Vec2 firstPosition{}, secondPosition{};
    // Faded in with the screen, each to the alpha it was built with.
    std::vector<eng::Ref<eng::Image>> fadeImages;
    std::vector<eng::Ref<eng::Text>> fadeTexts;

    void Start() override;
    void StartHelp();
    // The hand is on view (after StartHelp), and the screen's opacity (0 to 1).
    bool handShown() const { return started_; }
    float opacity() const { return opacity_; }

private:
    bool modeHelpOpen() const;
    // Lays the dark layer, ring and caption around the first container.
    void frameFirstShape();
    void setOpacity(float a);
    void loop();
    bool started_ = false;
    float opacity_ = 0;
    std::vector<float> imageAlpha_, textAlpha_;
};
