#include "app/BotPlan.hpp"

#include <algorithm>
#include <bit>

namespace botplan {

namespace {

// What a board is worth, set by hand and checked against the bot's games (see the
// README's "Level mode's curve"): a single hole costs more than a few lines' points,
// because only the one-square shape can ever fill it.
constexpr double kPoint = 0.35;        // per point scored on the way
constexpr double kEmpty = 1.0;         // per empty cell left
constexpr double kHole = 9.0;          // per empty cell shut in on all four sides
constexpr double kTransition = 1.6;    // per change between empty and occupied along a line (walls count as occupied)
constexpr double kNoSquare = 24.0;     // no room left for the 3x3 square
constexpr double kSquareRoom = 1.5;    // per place the 3x3 square fits, up to four
constexpr double kNoBar = 10.0;        // no room for the bar of five, per direction
constexpr double kUnplaced = 1000.0;   // per tray shape that would find no place: the game ends
constexpr double kBombNear = 30.0;     // a bomb with f drops left costs kBombNear / f
constexpr double kBombOff = 100000.0;  // a bomb that goes off
constexpr double kClock = 6.0;         // a clock cleared in Time mode

// The beam: how many of the best first and second drops are followed further.
constexpr int kKeepFirst = 40;
constexpr int kKeepSecond = 16;

int bonus(int lines) {
    static const int table[] = {0, 10, 25, 35, 50, 70};
    return lines >= 5 ? 70 : table[lines];
}

struct Mask {
    int height = 0, width = 0, top = 0, left = 0,
        count = 0;  // top, left: offsets of the mask's corner from the first square
    std::array<std::uint32_t, kMaxSide> row{};
};

bool makeMask(const Shape& s, Mask& m) {
    if (s.squares.empty()) return false;
    int minR = 0, minC = 0, maxR = 0, maxC = 0;
    for (auto& q : s.squares) {
        minR = std::min(minR, q[0]);
        minC = std::min(minC, q[1]);
        maxR = std::max(maxR, q[0]);
        maxC = std::max(maxC, q[1]);
    }
    m.height = maxR - minR + 1;
    m.width = maxC - minC + 1;
    if (m.height > kMaxSide || m.width > kMaxSide) return false;
    m.top = minR;
    m.left = minC;
    m.row = {};
    for (auto& q : s.squares) m.row[static_cast<size_t>(q[0] - minR)] |= 1u << (q[1] - minC);
    m.count = 0;
    for (int i = 0; i < m.height; ++i) m.count += std::popcount(m.row[static_cast<size_t>(i)]);
    return true;
}

// The lines of a drop, with barriers, rockets, bombs and clocks: the slow path, taken
// only when a barrier or a rocket is in a completed line.
void clearWithItems(Board& b, const std::array<std::uint32_t, kMaxSide>& lines, int& points, int& clocks) {
    const int R = b.rows, C = b.columns;
    std::array<std::uint8_t, kMaxSide * kMaxSide> hits{};
    std::array<std::uint32_t, kMaxSide> fired{};
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c)
            if (lines[static_cast<size_t>(r)] >> c & 1) hits[static_cast<size_t>(r * C + c)] = 1;
    // Rockets fire when hit and sweep their row and column; a rocket they reach fires too.
    for (bool more = true; more;) {
        more = false;
        for (int r = 0; r < R; ++r)
            for (int c = 0; c < C; ++c) {
                const auto k = static_cast<size_t>(r * C + c);
                if (!hits[k] || !(b.rocket[static_cast<size_t>(r)] >> c & 1) ||
                    (fired[static_cast<size_t>(r)] >> c & 1))
                    continue;
                fired[static_cast<size_t>(r)] |= 1u << c;
                more = true;
                for (int x = 0; x < C; ++x)
                    if (x != c) ++hits[static_cast<size_t>(r * C + x)];
                for (int y = 0; y < R; ++y)
                    if (y != r) ++hits[static_cast<size_t>(y * C + c)];
            }
    }
    for (int r = 0; r < R; ++r) {
        const auto ri = static_cast<size_t>(r);
        for (int c = 0; c < C; ++c) {
            const auto k = static_cast<size_t>(r * C + c);
            const std::uint32_t bit = 1u << c;
            if (!hits[k] || !(b.filled[ri] & bit)) continue;
            if (b.barrier[ri] & bit) {
                b.barrier[ri] &= ~bit;
                if (hits[k] < 2) {
                    b.cracked[ri] |= bit;
                    continue;
                }
                points += 10;
            } else if (b.cracked[ri] & bit) {
                b.cracked[ri] &= ~bit;
                points += 10;
            }
            if (b.clock[ri] & bit) ++clocks;
            b.filled[ri] &= ~bit;
            b.rocket[ri] &= ~bit;
            b.bomb[ri] &= ~bit;
            b.clock[ri] &= ~bit;
        }
    }
}

bool applyMask(Board& b, const Mask& m, int top, int left, int& points, int& lines, int& clocks) {
    if (top < 0 || left < 0 || top + m.height > b.rows || left + m.width > b.columns) return false;
    for (int i = 0; i < m.height; ++i)
        if (b.filled[static_cast<size_t>(top + i)] & (m.row[static_cast<size_t>(i)] << left)) return false;
    for (int i = 0; i < m.height; ++i) b.filled[static_cast<size_t>(top + i)] |= m.row[static_cast<size_t>(i)] << left;
    points += m.count;
    const std::uint32_t full = b.fullRow();
    std::uint32_t fullRows = 0, fullCols = full;
    for (int r = 0; r < b.rows; ++r) {
        if (b.filled[static_cast<size_t>(r)] == full) fullRows |= 1u << r;
        fullCols &= b.filled[static_cast<size_t>(r)];
    }
    lines = std::popcount(fullRows) + std::popcount(fullCols);
    if (!lines) return true;
    points += bonus(lines);
    std::array<std::uint32_t, kMaxSide> gone{};
    bool items = false;
    for (int r = 0; r < b.rows; ++r) {
        const auto ri = static_cast<size_t>(r);
        gone[ri] = ((fullRows >> r & 1) ? full : 0) | fullCols;
        if (gone[ri] & (b.barrier[ri] | b.cracked[ri] | b.rocket[ri])) items = true;
    }
    if (items) {
        clearWithItems(b, gone, points, clocks);
        return true;
    }
    for (int r = 0; r < b.rows; ++r) {
        const auto ri = static_cast<size_t>(r);
        clocks += std::popcount(b.clock[ri] & gone[ri]);
        b.filled[ri] &= ~gone[ri];
        b.bomb[ri] &= ~gone[ri];
        b.clock[ri] &= ~gone[ri];
    }
    return true;
}

bool bombGoesOff(const Board& b, int drops) {
    for (int r = 0; r < b.rows; ++r)
        for (std::uint32_t m = b.bomb[static_cast<size_t>(r)]; m; m &= m - 1) {
            const int c = std::countr_zero(m);
            if (b.fuse[static_cast<size_t>(r * b.columns + c)] - drops <= 0) return true;
        }
    return false;
}

struct Search {
    Goal goal;
    std::vector<Mask> masks;  // by slot
    std::vector<bool> present;
    std::vector<const Shape*> shapes;
    Result best;
    std::vector<Placement> path;
    bool any = false;

    double leafValue(const Board& b, int points, int clocks, int drops, int unplaced) const {
        return kPoint * points + kClock * clocks * (goal.clocks ? 1 : 0) + Fitness(b, goal, drops) -
               kUnplaced * unplaced;
    }

    void consider(double v) {
        ++best.leaves;
        if (!any || v > best.value) {
            any = true;
            best.value = v;
            best.steps = path;
        }
    }

    struct Child {
        Board board;
        Placement at;
        int points, clocks;
        double value;
    };

    void expand(const Board& b, unsigned used, int depth, int points, int clocks) {
        int left = 0;
        for (size_t s = 0; s < masks.size(); ++s) left += present[s] && !(used >> s & 1);
        if (left == 0) {
            consider(leafValue(b, points, clocks, depth, 0));
            return;
        }
        std::vector<Child> kids;
        for (size_t s = 0; s < masks.size(); ++s) {
            if (!present[s] || (used >> s & 1)) continue;
            // The same shape in two containers: one of them is enough to try first.
            bool twin = false;
            for (size_t t = 0; t < s && !twin; ++t)
                twin = present[t] && !(used >> t & 1) && shapes[t]->squares == shapes[s]->squares;
            if (twin) continue;
            const Mask& m = masks[s];
            for (int top = 0; top + m.height <= b.rows; ++top)
                for (int lft = 0; lft + m.width <= b.columns; ++lft) {
                    Child k{b, {static_cast<int>(s), top - m.top, lft - m.left}, points, clocks, 0};
                    int lines = 0;
                    if (!applyMask(k.board, m, top, lft, k.points, lines, k.clocks)) continue;
                    if (goal.bombs && bombGoesOff(k.board, depth + 1)) continue;
                    k.value = leafValue(k.board, k.points, k.clocks, depth + 1, left - 1);
                    kids.push_back(std::move(k));
                }
        }
        if (kids.empty()) {
            // Nothing more fits: the game would end here (in Blast a bomb would go off).
            consider(leafValue(b, points, clocks, depth, left));
            return;
        }
        if (left == 1) {
            for (auto& k : kids) {
                path.push_back(k.at);
                consider(k.value);
                path.pop_back();
            }
            return;
        }
        const size_t keep = static_cast<size_t>(depth == 0 ? kKeepFirst : kKeepSecond);
        if (kids.size() > keep) {
            std::partial_sort(kids.begin(), kids.begin() + static_cast<long>(keep), kids.end(),
                              [](const Child& a, const Child& z) { return a.value > z.value; });
            kids.resize(keep);
        }
        for (auto& k : kids) {
            path.push_back(k.at);
            expand(k.board, used | (1u << k.at.slot), depth + 1, k.points, k.clocks);
            path.pop_back();
        }
    }
};

}  // namespace

void Board::Set(int row, int column, Cell kind, int bombCounter) {
    const auto r = static_cast<size_t>(row);
    const std::uint32_t bit = 1u << column;
    for (auto* m : {&filled, &barrier, &cracked, &rocket, &bomb, &clock}) (*m)[r] &= ~bit;
    if (kind == Cell::Empty) return;
    filled[r] |= bit;
    if (kind == Cell::Barrier) barrier[r] |= bit;
    if (kind == Cell::CrackedBarrier) cracked[r] |= bit;
    if (kind == Cell::Rocket) rocket[r] |= bit;
    if (kind == Cell::Clock) clock[r] |= bit;
    if (kind == Cell::Bomb) {
        bomb[r] |= bit;
        fuse[static_cast<size_t>(row * columns + column)] = static_cast<std::int8_t>(std::clamp(bombCounter, 0, 100));
    }
}

Cell Board::At(int row, int column) const {
    const auto r = static_cast<size_t>(row);
    const std::uint32_t bit = 1u << column;
    if (!(filled[r] & bit)) return Cell::Empty;
    if (barrier[r] & bit) return Cell::Barrier;
    if (cracked[r] & bit) return Cell::CrackedBarrier;
    if (rocket[r] & bit) return Cell::Rocket;
    if (bomb[r] & bit) return Cell::Bomb;
    if (clock[r] & bit) return Cell::Clock;
    return Cell::Plain;
}

bool Apply(Board& board, const Shape& shape, int row, int column, int& points, int& lines, int& clocks) {
    Mask m;
    if (!makeMask(shape, m)) return false;
    return applyMask(board, m, row + m.top, column + m.left, points, lines, clocks);
}

double Fitness(const Board& b, Goal goal, int dropsAhead) {
    const int R = b.rows, C = b.columns;
    const std::uint32_t full = b.fullRow();
    std::array<std::uint32_t, kMaxSide> e{};
    int empty = 0, holes = 0, transitions = 0;
    for (int r = 0; r < R; ++r) {
        const auto ri = static_cast<size_t>(r);
        const std::uint32_t f = b.filled[ri];
        e[ri] = ~f & full;
        empty += std::popcount(e[ri]);
        const std::uint32_t up = r > 0 ? b.filled[ri - 1] : full;
        const std::uint32_t down = r + 1 < R ? b.filled[ri + 1] : full;
        const std::uint32_t left = ((f << 1) | 1u) & full;
        const std::uint32_t right = (f >> 1) | (1u << (C - 1));
        holes += std::popcount(e[ri] & up & down & left & right);
        // Along the row, the walls on both ends counting as occupied.
        const std::uint64_t y = (std::uint64_t{f} << 1) | 1u | (std::uint64_t{1} << (C + 1));
        transitions += std::popcount((y ^ (y >> 1)) & ((std::uint64_t{1} << (C + 1)) - 1));
        transitions += std::popcount(f ^ up);
    }
    transitions += std::popcount(b.filled[static_cast<size_t>(R - 1)] ^ full);
    int squares = 0;
    bool barH = false, barV = false;
    for (int r = 0; r < R; ++r) {
        const auto ri = static_cast<size_t>(r);
        const std::uint32_t h3 = e[ri] & (e[ri] >> 1) & (e[ri] >> 2);
        if (r + 2 < R)
            squares += std::popcount(h3 & (e[ri + 1] & (e[ri + 1] >> 1) & (e[ri + 1] >> 2)) &
                                     (e[ri + 2] & (e[ri + 2] >> 1) & (e[ri + 2] >> 2)));
        if (e[ri] & (e[ri] >> 1) & (e[ri] >> 2) & (e[ri] >> 3) & (e[ri] >> 4)) barH = true;
        if (r + 4 < R && (e[ri] & e[ri + 1] & e[ri + 2] & e[ri + 3] & e[ri + 4])) barV = true;
    }
    double v = kEmpty * empty - kHole * holes - kTransition * transitions + kSquareRoom * std::min(squares, 4);
    if (!squares) v -= kNoSquare;
    if (!barH) v -= kNoBar;
    if (!barV) v -= kNoBar;
    if (goal.bombs)
        for (int r = 0; r < R; ++r)
            for (std::uint32_t m = b.bomb[static_cast<size_t>(r)]; m; m &= m - 1) {
                const int c = std::countr_zero(m);
                const int f = b.fuse[static_cast<size_t>(r * C + c)] - dropsAhead;
                v -= f <= 0 ? kBombOff : kBombNear / f;
            }
    return v;
}

Result Plan(const Board& board, const std::vector<const Shape*>& tray, Goal goal) {
    Search s;
    s.goal = goal;
    s.masks.resize(tray.size());
    s.present.assign(tray.size(), false);
    s.shapes = tray;
    for (size_t i = 0; i < tray.size() && i < 31; ++i) s.present[i] = tray[i] && makeMask(*tray[i], s.masks[i]);
    s.expand(board, 0, 0, 0, 0);
    // Every drop sets a bomb off: the game ends anyway, but a drop is still a drop.
    if (s.best.steps.empty() && goal.bombs) return Plan(board, tray, Goal{false, goal.clocks});
    return s.best;
}

}  // namespace botplan
