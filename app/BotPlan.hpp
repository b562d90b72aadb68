// The planning player's head: given the board and the tray, it tries the tray's shapes
// in every order and (nearly) every place, plays out the lines each drop would clear
// (barriers taking their hits, rockets clearing their row and column, bombs and clocks
// going with their lines), and scores where it would leave the board: points made,
// single holes, ragged edges, room for the big 3x3 square and the long bars, and in
// Blast mode how close the bombs left are to going off. It knows nothing of the game's
// objects; the bot reads the board into it and plays its first placement through the
// pointer.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace botplan {

inline constexpr int kMaxSide = 20;

enum class Cell : std::uint8_t { Empty, Plain, Barrier, CrackedBarrier, Rocket, Bomb, Clock };

struct Board {
    int rows = 8;
    int columns = 8;
    std::array<std::uint32_t, kMaxSide> filled{};   // bit c of entry r: cell (r, c) is occupied
    std::array<std::uint32_t, kMaxSide> barrier{};  // a barrier with both hits to go
    std::array<std::uint32_t, kMaxSide> cracked{};  // a barrier with one hit to go
    std::array<std::uint32_t, kMaxSide> rocket{};
    std::array<std::uint32_t, kMaxSide> bomb{};
    std::array<std::uint32_t, kMaxSide> clock{};
    // Drops left before each bomb goes off, by cell index (row * columns + column).
    std::array<std::int8_t, kMaxSide * kMaxSide> fuse{};

    Board() = default;
    Board(int r, int c) : rows(r), columns(c) {}
    void Set(int row, int column, Cell kind, int bombCounter = 9);
    Cell At(int row, int column) const;
    std::uint32_t fullRow() const { return columns >= 32 ? ~0u : (1u << columns) - 1; }
};

// A tray shape: its squares as (row, column) offsets from its first square, the one the
// pointer path aims at a cell.
struct Shape {
    std::vector<std::array<int, 2>> squares;
};

struct Placement {
    int slot = -1;  // tray container
    int row = 0;    // the cell its first square lands on
    int column = 0;
};

struct Goal {
    bool bombs = false;   // Blast: bombs count down by one per drop
    bool clocks = false;  // Time: a cleared clock gives seconds back
};

struct Result {
    std::vector<Placement> steps;  // the best order found; empty when nothing fits
    double value = 0;
    long leaves = 0;  // boards scored, for the benchmark's curiosity
};

// `tray[i]` is the shape in container i, or null for an empty or untouchable one.
Result Plan(const Board& board, const std::vector<const Shape*>& tray, Goal goal);

// What one placement of `shape` with its first square on (row, column) does to the
// board: false when it does not fit; else `points` gets the squares, the line bonus and
// the broken barriers' points, `lines` the rows and columns completed.
bool Apply(Board& board, const Shape& shape, int row, int column, int& points, int& lines, int& clocks);

// How good a board is to go on from (higher is better), without points.
double Fitness(const Board& board, Goal goal, int dropsAhead);

}  // namespace botplan
