// Why a game ends: no shape of the tray fits, a bomb counter reached zero, or the
// Time-mode countdown ran out. A plain code; no behaviour. Depends on: nothing.
#pragma once

enum class GameOverReason { OUT_OF_MOVES = 0, BOMB_COUNTER_ZERO = 1, TIME_OVER = 2 };
