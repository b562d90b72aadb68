// The game's colours, in one place: the six square colours and the inks and golds the
// looks are painted in (Art.cpp), and the tones the screens are built in (Templates.cpp,
// ShellScreens.cpp, GameOverScreens.cpp, MainScene.cpp). Tints multiply a sprite, so a
// white sprite shows the tint itself.
// Depends on: engine/math.hpp, engine/paint.hpp (rgb).
#pragma once
#include <array>

#include "engine/math.hpp"
#include "engine/paint.hpp"

namespace Palette {

using eng::Color;
using eng::paint::rgb;

// ------------------------------------------------------------------ the looks --------

// The squares in kind order: 1 red, 2 orange, 3 yellow, 4 green, 5 blue, 6 purple.
inline constexpr std::array<Color, 6> kSquare{{
    rgb(0xF0473F),
    rgb(0xFF8B1E),
    rgb(0xFFCB2B),
    rgb(0x43C552),
    rgb(0x2F8DF2),
    rgb(0x9B52E8),
}};
inline constexpr Color kInk = rgb(0x1E2340);  // outlines of the item drawings
inline constexpr Color kGoldTop = rgb(0xFFE46A), kGoldBottom = rgb(0xFFA51A), kGoldEdge = rgb(0xC97700);
inline constexpr Color kStarSquare = rgb(0xFFB21C);  // the square under the star item
// The background picture, top to bottom.
inline constexpr Color kSkyTop = rgb(0x0B1238), kSkyMid = rgb(0x1A1A5C), kSkyBottom = rgb(0x34206E);

// Tones that match the art, for screens that want to sit beside it.
inline constexpr Color kArtGold{1.00f, 0.80f, 0.22f, 1};
inline constexpr Color kArtNavy{0.05f, 0.07f, 0.20f, 1};    // top of the background
inline constexpr Color kArtIndigo{0.20f, 0.12f, 0.44f, 1};  // bottom of the background
inline constexpr Color kArtPanelText{1, 1, 1, 1};
inline constexpr Color kArtButtonGreen{0.30f, 0.80f, 0.36f, 1};  // tints for "UI/button"
inline constexpr Color kArtButtonBlue{0.22f, 0.56f, 0.96f, 1};
inline constexpr Color kArtButtonOrange{1.00f, 0.58f, 0.16f, 1};
inline constexpr Color kArtButtonRed{0.94f, 0.30f, 0.30f, 1};

// ------------------------------------------------------------------ the screens ------

inline constexpr Color kBackdrop{0.09f, 0.1f, 0.24f, 1};        // behind everything when there is no background art
inline constexpr Color kShade{0.02f, 0.02f, 0.08f, 0.72f};      // the dark layer under a popup
inline constexpr Color kPanel{0.16f, 0.14f, 0.34f, 1};          // a panel's tint
inline constexpr Color kAlertPanel{0.1f, 0.08f, 0.22f, 0.92f};  // the out-of-moves strip
inline constexpr Color kNotice{0.06f, 0.07f, 0.2f, 0.92f};      // a short notice's plate (as the shell's notices)

// Button tints.
inline constexpr Color kGreen{0.3f, 0.78f, 0.45f, 1};
inline constexpr Color kBlue{0.3f, 0.55f, 0.95f, 1};
inline constexpr Color kOrange{1, 0.6f, 0.25f, 1};
inline constexpr Color kPink{0.92f, 0.38f, 0.62f, 1};
inline constexpr Color kGrey{0.45f, 0.47f, 0.62f, 1};     // the quiet buttons of the shell
inline constexpr Color kDimGrey{0.45f, 0.45f, 0.55f, 1};  // declining the revive

// The leaderboard.
inline constexpr Color kRanksButton{0.95f, 0.7f, 0.2f, 1};    // its button on the selection screen
inline constexpr Color kTabOff{0.3f, 0.28f, 0.52f, 1};        // a tab not shown
inline constexpr Color kFieldBack{0.08f, 0.07f, 0.2f, 0.9f};  // the name field
inline constexpr Color kListBack{0.08f, 0.07f, 0.2f, 0.55f};  // behind the rows
inline constexpr Color kRowPlate{0.26f, 0.23f, 0.5f, 0.85f};  // a row
inline constexpr Color kMinePlate{0.55f, 0.33f, 0.9f, 1};     // the player's own row below the list
inline constexpr Color kMineCaption{1, 0.92f, 0.7f, 1};
inline constexpr Color kRankNumber{0.8f, 0.82f, 1, 1};

// Text.
inline constexpr Color kTextShadow{0, 0, 0, 0.35f};
inline constexpr Color kGold{1, 0.85f, 0.3f, 1};  // titles, and stars tinted gold
inline constexpr Color kTitleOutline{0.1f, 0.05f, 0.2f, 0.8f};
inline constexpr Color kLogoOutline{0.1f, 0.05f, 0.25f, 0.8f};
inline constexpr Color kRecordOutline{0.3f, 0.1f, 0, 0.8f};
inline constexpr Color kLogoPuzzle{0.6f, 0.85f, 1, 1};
inline constexpr Color kLogoGlow{0.55f, 0.45f, 1, 0.45f};
inline constexpr Color kCaption{0.75f, 0.78f, 0.95f, 1};
inline constexpr Color kLevelCaption{0.7f, 0.75f, 0.95f, 1};
inline constexpr Color kLevelText{0.8f, 0.85f, 1, 1};
inline constexpr Color kBestCaption{0.95f, 0.85f, 0.6f, 1};
inline constexpr Color kBestText{1, 0.9f, 0.6f, 1};
inline constexpr Color kReasonText{0.8f, 0.82f, 1, 1};
inline constexpr Color kBodyText{0.9f, 0.92f, 1, 1};
inline constexpr Color kButtonCaption{0.85f, 0.88f, 1, 1};
inline constexpr Color kHintText{1, 1, 1, 0.85f};
inline constexpr Color kStarText{1, 0.95f, 0.8f, 1};
inline constexpr Color kPlusText{1, 0.95f, 0.5f, 1};
// The praise words.
inline constexpr Color kNice{0.55f, 0.95f, 1, 1};
inline constexpr Color kAwesome{0.6f, 1, 0.55f, 1};
inline constexpr Color kAmazing{1, 0.8f, 0.35f, 1};
inline constexpr Color kFantastic{1, 0.5f, 0.85f, 1};

// Stars, glows and particles.
inline constexpr Color kStarTint{1, 0.84f, 0.3f, 1};
inline constexpr Color kStarFly{1, 0.86f, 0.3f, 1};
inline constexpr Color kRateStarOff{0.35f, 0.35f, 0.5f, 1};
inline constexpr Color kRecordGlow{1, 0.8f, 0.3f, 0.7f};
inline constexpr Color kSparkle{1, 1, 1, 0.9f};
// The clear bursts of each square colour, in kind order.
inline constexpr std::array<Color, 6> kBurst{{{1, .35f, .35f, 1},
                                              {1, .62f, .2f, 1},
                                              {1, .86f, .25f, 1},
                                              {.35f, .9f, .4f, 1},
                                              {.3f, .62f, 1, 1},
                                              {.75f, .45f, 1, 1}}};

}  // namespace Palette
