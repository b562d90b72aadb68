// The player's accessibility options, kept in the profile: inner marks on the six square
// colours ("patterns"), movement replaced by short fades ("reduced motion") and every
// text a step larger ("large text"). Each is an int key of the store, 1 on, read when the
// profile loads and not written while missing. Depends on engine/prefs and the key names.
#pragma once

class AccessOptions {
public:
    static bool patterns;
    static bool reducedMotion;  // as stored
    static bool largeText;
    // `--reduced-motion`: on for this run whatever the profile says (the profile's key
    // is left alone).
    static bool reducedMotionByFlag;

    static bool ReducedMotion() { return reducedMotion || reducedMotionByFlag; }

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
