// What the game keeps of the server's answers: the identity of the first login and of a
// name change, and the score reports of the game-over screen and of a passed level.
// A reply never lowers a stored best. Depends on the profile store and HttpController.
#pragma once
#include "game/online/Datas.hpp"

namespace online {
// The first login's reply: "u_id", "u_name", then the four scores, each kept at the
// higher of the stored value and the reply's. Flushed.
void StoreLogin(const Datas& reply);
// A name change's reply: "u_name"; "u_id" too when none is stored yet. Flushed.
void StoreRenamed(const Datas& reply);
// A new Time or Blast best ("best_score_survival" / "best_score_bomb"): the stored
// identity, the four scores 0 and the new best; the reply is only logged.
void PostNewBest(const char* key, int score);
// A passed level: the reset record with the level reached and the level's score.
void PostLevelResult(int level, int score);
}  // namespace online
