// The player's accessibility options, kept in the profile: inner marks on the six square
// colours ("patterns"), movement replaced by short fades ("reduced motion") and every
// text a step larger ("large text"). Each is an int key of the store, 1 on, read when the
// profile loads and not written while missing. Depends on engine/prefs, engine/tween
// and the key names.
#pragma once
#include "engine/tween.hpp"

class AccessOptions {
public:
    static bool patterns;
    static bool reducedMotion;  // as stored
    static bool largeText;
    // `--reduced-motion`: on for this run whatever the profile says (the profile's key
    // is left alone).
    static bool reducedMotionByFlag;

    // The step of "large text": every text a quarter larger.
    static constexpr float kLargeTextScale = 1.25f;

    static bool ReducedMotion() { return reducedMotion || reducedMotionByFlag; }
    // A flight across the screen (a star to its counter, the hand of the first game): a
    // move, or with reduced motion a fade out and in of the same time, so that what waits
    // for its end waits as long.
    static eng::TweenPtr Move(eng::Object* o, eng::Vec2 worldTo, float duration) {
        return ReducedMotion() ? eng::DOMoveAsFade(o, worldTo, duration) : eng::DOMove(o, worldTo, duration);
    }

    // Reads the three keys (absent: off) and applies them through `onChanged`.
    static void Load();
    // Each writes its key and flushes the store, then applies the options.
    static void SetPatterns(bool on);
    static void SetReducedMotion(bool on);
    static void SetLargeText(bool on);

    // Applies the options to the looks (the squares' marks, the text size); set by the
    // scene.
    static void (*onChanged)();
};
