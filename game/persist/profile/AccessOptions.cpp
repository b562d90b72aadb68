/*
 * Keeps three display switches as static fields mirrored in the preference store. Load fills all
 * three and then calls onChanged once, while each setter goes through store, which changes one
 * field, flushes and notifies.
 */
#include "game/persist/profile/AccessOptions.hpp"

#include "engine/prefs.hpp"
#include "game/persist/profile/GameControllerContent.hpp"

bool AccessOptions::patterns = false;
bool AccessOptions::reducedMotion = false;
bool AccessOptions::largeText = false;
bool AccessOptions::reducedMotionByFlag = false;
void (*AccessOptions::onChanged)() = nullptr;

namespace {
using GCC = GameControllerContent;

// The field is set and the store flushed before the callback runs, so onChanged already reads the
// new value; a null callback is skipped.
void store(const char* key, bool& field, bool on) {
    field = on;
    eng::PlayerPrefs::SetInt(key, on ? 1 : 0);
    eng::PlayerPrefs::Save();
    if (AccessOptions::onChanged) AccessOptions::onChanged();
}
}  // namespace

void AccessOptions::Load() {
    patterns = eng::PlayerPrefs::GetInt(GCC::PATTERNS, 0) != 0;
    reducedMotion = eng::PlayerPrefs::GetInt(GCC::REDUCED_MOTION, 0) != 0;
    largeText = eng::PlayerPrefs::GetInt(GCC::LARGE_TEXT, 0) != 0;
    if (onChanged) onChanged();
}

void AccessOptions::SetPatterns(bool on) { store(GCC::PATTERNS, patterns, on); }
void AccessOptions::SetReducedMotion(bool on) { store(GCC::REDUCED_MOTION, reducedMotion, on); }
void AccessOptions::SetLargeText(bool on) { store(GCC::LARGE_TEXT, largeText, on); }
