/*
 * Writes checked replies into the current preference store and builds the score records that go
 * the other way. The storing functions expect a record that has passed Datas::Parse and save once,
 * after their last write. The posting functions start from the stored identity, clear the scores
 * and fill in only what is new.
 */
#include "game/online/Identity.hpp"

#include <cstring>

#include "engine/prefs.hpp"
#include "game/online/HttpController.hpp"
#include "game/persist/profile/GameControllerContent.hpp"

using K = GameControllerContent;

namespace online {
namespace {
// A missing key is written whatever the value, even 0, so the key exists afterwards. With 500
// stored, a reply of 300 changes nothing and one of 700 replaces it.
void keepHigher(eng::PrefStore& p, const char* key, int value) {
    if (!p.HasKey(key) || p.GetInt(key, 0) < value) p.SetInt(key, value);
}
}  // namespace

void StoreLogin(const Datas& d) {
    auto& p = eng::PrefStore::current();
    p.SetInt(K::USE_ID, d.id);
    p.SetString(K::USE_NAME, d.uname);
    keepHigher(p, K::BEST_SCORE_SURVIVAL_PREF, d.best_score_survival);
    keepHigher(p, K::BEST_SCORE_BOMB_PREF, d.best_score_bomb);
    keepHigher(p, K::BEST_SCORE_LEVEL_PREF, d.score_level_mode);
    keepHigher(p, K::BEST_LEVEL_PREF, d.level_level_mode);
    p.Save();
}

void StoreRenamed(const Datas& d) {
    auto& p = eng::PrefStore::current();
    // A missing id reads as -1, so it is filled from the reply; an id from 1 up is kept.
    if (p.GetInt(K::USE_ID, -1) < 1) p.SetInt(K::USE_ID, d.id);
    p.SetString(K::USE_NAME, d.uname);
    p.Save();
}

void PostNewBest(const char* key, int score) {
    Datas d;
    // The default record carries the stored scores; without the reset they would be sent along
    // with the new one.
    d.reset();
    if (std::strcmp(key, K::BEST_SCORE_SURVIVAL_PREF) == 0) d.best_score_survival = score;
    else if (std::strcmp(key, K::BEST_SCORE_BOMB_PREF) == 0) d.best_score_bomb = score;
    else return;
    HttpController::postRequest(nullptr, d, nullptr);
}

void PostLevelResult(int level, int score) {
    Datas d;
    d.reset();
    d.level_level_mode = level;
    d.score_level_mode = score;
    HttpController::postRequest(nullptr, d, nullptr);
}
}  // namespace online
