#include "app/Bot.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "app/BotPlan.hpp"
#include "app/Drive.hpp"
#include "engine/input.hpp"
#include "engine/trace.hpp"
#include "game/ads/AdManager.hpp"
#include "game/ads/Admob.hpp"
#include "game/ads/AdmobController.hpp"
#include "game/core/BlockShapeSpawner.hpp"
#include "game/core/GameBoardGenerator.hpp"
#include "game/core/GamePlay.hpp"
#include "game/core/mode/GameMode.hpp"
#include "game/persist/GamePlayUI.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/progress/SkillPopups.hpp"
#include "game/progress/Slskill.hpp"
#include "game/rules/Timer.hpp"
#include "game/scene/Templates.hpp"
#include "game/shell/stack/StackManager.hpp"
#include "game/shell/UIMain.hpp"

namespace {
void tap(eng::FrameInput& in, eng::Object* o) {
    eng::Vec2 p = eng::Camera::WorldToScreenPoint(o->worldPosition());
    in.pointer.push_back({eng::PointerInput::Down, p});
    in.pointer.push_back({eng::PointerInput::Up, p});
}
eng::Object* shown(eng::Object* root, const std::string& name) {
    eng::Object* o = root ? root->Find(name) : nullptr;
    return o && o->activeInHierarchy() ? o : nullptr;
}
eng::Object* adOverlay() {
    for (auto& r : eng::Scene::current().roots())
        if (!r->destroyed() && r->activeSelf() && r->name() == "AdOverlay") return r.get();
    return nullptr;
}
int runningScore() {
    GlobalVariables* gv = GlobalVariables::_globalVariables;
    if (!gv) return 0;
    GameMode m = GameController::gameMode;
    return m == GameMode::TIMED ? gv->_CoinTime : m == GameMode::BLAST ? gv->_CoinBomb : gv->_Coin;
}
}  // namespace

bool Bot::settled(const std::string& what, int frames) {
    if (what != seen_) {
        seen_ = what;
        seenFrames_ = 0;
    }
    return ++seenFrames_ > frames;
}

bool Bot::Next(eng::FrameInput& in) {
    // A use of a skill takes one of its uses in this game (a new game gives them back).
    if (UIMain* ui = UIMain::_UImain) {
        const int left = ui->_dksdSkillEX + ui->_dksdSkilltime + ui->_dksdSkillRota + ui->_dksdSkillBomb;
        if (left < usesLeft_) skillsUsed_ += usesLeft_ - left;
        usesLeft_ = left;
    }
    if (finishing_) return !settled("gameover", 30);
    if (games_ >= target_) return false;
    if (gameFramesLimit_ > 0 && GamePlay::_gameplay && ++gameFrames_ > gameFramesLimit_ && !losing_) {
        losing_ = true;
        ++gamesCut_;
    }
    // Away from the app for half a second: nothing is touched, then it comes back.
    if (awayFrames_ > 0) {
        if (--awayFrames_ == 0) in.appState = 1;
        return true;
    }
    if (handleScreens(in)) return true;
    return play(in);
}

bool Bot::handleScreens(eng::FrameInput& in) {
    // An advert in front of everything: watch the revive video to its end, or close it
    // early on every third game; close interstitials when they finish.
    if (eng::Object* ad = adOverlay()) {
        eng::Object* statusObj = ad->Find("Panel/Status");
        auto* status = statusObj ? statusObj->Get<eng::Text>() : nullptr;
        const bool finished = status && (status->text() == "Reward earned!" || status->text() == "Ad finished");
        bool closeEarly = games_ % 3 == 1;
        if ((finished || (closeEarly && settled("ad", 40))) && settled("ad", 5))
            if (eng::Object* close = shown(ad, "Close")) tap(in, close);
        if (!finished && !closeEarly) settled("ad", 0);
        return true;
    }
    StackManager* stack = StackManager::instance;
    // The top live screen (the stack keeps dead entries of screens that removed themselves).
    eng::Object* top = nullptr;
    if (stack)
        for (auto it = stack->WindowStack.rbegin(); it != stack->WindowStack.rend() && !top; ++it) top = it->get();
    const std::string topName = top ? top->name() : "";

    // The used-up notice sits above every screen: read and closed before anything else.
    if (eng::Object* usedUp = UIMain::_UImain ? UIMain::_UImain->_poupDksdSkill.get() : nullptr;
        usedUp && usedUp->activeInHierarchy()) {
        if (settled("usedup", 25))
            if (eng::Object* b = shown(usedUp, "BtnUsedUpClose")) tap(in, b);
        return true;
    }
    GamePlayUI* ui = GamePlayUI::_gameplayui;
    const bool offerUp = ui && ui->_poupRive && ui->_poupRive->activeInHierarchy();
    if (!offerUp) answeredOffer_ = false;
    if (offerUp) {
        // Answered once: the offer stays up until the reward (or the game over) comes,
        // later or sooner as the advert's thread delivers its close.
        if (answeredOffer_ || !settled("revive", 30)) return true;
        // Two games in three take the revive video; the third declines.
        bool watch = !losing_ && games_ % 3 != 2;
        if (watch) {
            // Only with a video to watch; offline, no thanks. The network's answer
            // decides, not how soon it comes (its thread may lag behind the frames), so
            // that a seed always plays the same games.
            AdManager* ads = AdManager::_ads;
            eng::ads::AdNetwork* net = ads && ads->AdmobHandler() ? &ads->AdmobHandler()->network() : nullptr;
            if (net) net->WaitIdle(5.0);
            watch = net && net->IsRewardedLoaded();
        }
        if (eng::Object* b = shown(ui->_poupRive, watch ? "btnWatchVideo" : "btnNoThanks")) {
            tap(in, b);
            answeredOffer_ = true;
        }
        return true;
    }
    if (topName == "GameOver") {
        if (!countedThisEnd_) {
            totalScore_ += runningScore();
            ++games_;
            countedThisEnd_ = true;
            gameFrames_ = 0;
            losing_ = false;
            if (games_ >= target_) {
                finishing_ = true;
                return true;
            }
        }
        // Every fifth game looks at the settings from here and leaves them with the back key.
        eng::Object* settings = UIMain::_UImain ? UIMain::_UImain->_poupSeting : nullptr;
        if (settings && settings->activeInHierarchy()) {
            if (settled("settings", 20)) in.backKey = true;
            return true;
        }
        if (!settled("gameover", 30)) return true;
        if (eng::Object* ok = shown(top, "btnNewRecordOk")) {
            tap(in, ok);
            return true;
        }
        if (games_ % 5 == 4 && !sawSettings_) {
            if (eng::Object* b = shown(top, "btnSettings")) {
                tap(in, b);
                sawSettings_ = true;
                return true;
            }
        }
        const char* choice = games_ % 4 == 3 ? "btnHome" : "btnReplay";
        if (eng::Object* b = shown(top, choice)) tap(in, b);
        return true;
    }
    countedThisEnd_ = false;
    sawSettings_ = false;
    if (topName == "SelectMode") {
        if (!pickMode_ || !settled("select", 20)) return true;
        const char* mode = GameController::gameMode == GameMode::BLAST     ? "btn-blast"
                           : GameController::gameMode == GameMode::CLASSIC ? "btn-classic"
                                                                           : "btn-timed";
        if (eng::Object* b = shown(top, mode)) tap(in, b);
        return true;
    }
    if (topName == "Paused") {
        if (!settled("paused", 20)) return true;
        // Mostly back to the game; now and then start the game again, or go home and
        // pick the mode anew.
        // The planning and person bots, which stand for players in the level figures,
        // always go back to their game.
        const int k = pauses_++;
        const char* choice = skill_ != BotSkill::Greedy ? "BtnPauseClose"
                             : k % 7 == 6               ? "BtnPauseHome"
                             : k % 5 == 4               ? "BtnPauseReset"
                                                        : "BtnPauseClose";
        if (eng::Object* b = shown(top, choice)) tap(in, b);
        return true;
    }
    if (topName == "GamePlay" || topName == "GamePlay8") pickMode_ = true;
    if (topName != "GamePlay" && topName != "GamePlay8") {
        // Any other screen (help, main screen in passing): close it the way back does.
        if (settled("other:" + topName, 60)) in.backKey = true;
        return true;
    }
    if (skillPopups(in)) return true;
    seen_.clear();
    return false;
}

namespace {
bool rewardedReady() {
    // The network's answer decides, not how soon it comes, so that a seed always plays
    // the same games.
    AdManager* ads = AdManager::_ads;
    eng::ads::AdNetwork* net = ads && ads->AdmobHandler() ? &ads->AdmobHandler()->network() : nullptr;
    if (net) net->WaitIdle(5.0);
    return net && net->IsRewardedLoaded();
}
}  // namespace

bool Bot::skillPopups(eng::FrameInput& in) {
    Slskill* bar = Slskill::_skill;
    if (!bar) return false;
    // The explaining popups: read, then closed with their button.
    struct Pop {
        eng::Object* popup;
        const char* close;
    };
    eng::Object* usedUp = UIMain::_UImain ? UIMain::_UImain->_poupDksdSkill.get() : nullptr;
    for (Pop p : {Pop{bar->_poupIcreaFirst, "BtnFirstUseClose"}, Pop{bar->_poupNotUnLockSkll, "BtnLockedClose"},
                  Pop{bar->_popupNhanSkill, "BtnReceivedClose"}, Pop{usedUp, "BtnUsedUpClose"}}) {
        if (!p.popup || !p.popup->activeInHierarchy()) continue;
        if (settled(std::string("skillpopup:") + p.close, 25))
            if (eng::Object* b = shown(p.popup, p.close)) tap(in, b);
        return true;
    }
    eng::Object* shopObj = bar->_poupIcrea;
    if (!shopObj || !shopObj->activeInHierarchy()) {
        answeredShop_ = false;
        return false;
    }
    // The shop: one charge with stars when they reach the price, otherwise a video when
    // one is there; then closed (a granted video closes it by itself).
    if (answeredShop_) {
        if (settled("shop:done", 40))
            if (eng::Object* b = shown(shopObj, "BtnSkillShopClose")) tap(in, b);
        return true;
    }
    if (!settled("shop", 25)) return true;
    answeredShop_ = true;
    AdmobController* ac = AdmobController::_ad;
    GlobalVariables* gv = GlobalVariables::_globalVariables;
    const plusSkill kind = ac ? ac->_plusskill : plusSkill::rota;
    static const char* const kBuy[4] = {"BtnBuyExchange", "BtnBuyTime", "BtnBuyRota", "BtnBuyBomb"};
    if (IsSkillKind(kind) && gv && gv->_Star >= skills::Price(kind)) {
        if (eng::Object* b = shown(shopObj, kBuy[static_cast<int>(kind)])) {
            tap(in, b);
            ++skillsBought_;
        }
    } else if (rewardedReady()) {
        if (eng::Object* b = shown(shopObj, "BtnShopVideo")) {
            tap(in, b);
            ++skillVideos_;
        }
    }
    return true;
}

// A tight board (more than half full and no drop that clears a line) asks for a skill,
// at most once every twelve drops of a play screen; in Time mode the time skill when
// less than 20 s are left. The armed bomb goes on the fullest 3x3 of the board.
bool Bot::useSkill(eng::FrameInput& in, int bestLines) {
    GamePlay* gp = GamePlay::_gameplay;
    Slskill* bar = Slskill::_skill;
    if (!gp || !bar) return false;
    if (gp->_sdBomb) {
        Block* best = nullptr;
        int most = 0;
        for (Block* b : gp->blockGrid) {
            if (!b->isFilled) continue;
            int n = 0;
            for (Block* o : gp->blockGrid)
                n += o->isFilled && std::abs(o->rowID - b->rowID) <= 1 && std::abs(o->columnID - b->columnID) <= 1;
            if (n > most) most = n, best = b;
        }
        if (!best) return false;
        tap(in, best->gameObject());
        return true;
    }
    if (gp->MoveCount < lastSkillMove_) lastSkillMove_ = -1000;  // a new play screen
    if (gp->MoveCount - lastSkillMove_ < 12) return false;
    eng::Object* screen = bar->object().parent();
    auto usable = [&](const char* name, eng::Object* lock) -> eng::Object* {
        eng::Object* b = shown(screen, name);
        return b && !(lock && lock->activeInHierarchy()) ? b : nullptr;
    };
    eng::Object* button = nullptr;
    GlobalVariables* gv = GlobalVariables::_globalVariables;
    if (GameController::gameMode == GameMode::TIMED && Timer::_time && gv && gv->_timeSur < 20)
        button = usable("BtnSkillTime", nullptr);
    if (!button) {
        int filled = 0;
        for (Block* b : gp->blockGrid) filled += b->isFilled;
        if (bestLines > 0 || filled * 2 <= static_cast<int>(gp->blockGrid.size())) return false;
        const int turn = skillTurn_++ % 3;
        if (turn == 0) button = usable("BtnSkillExchange", bar->_clockSkilExchange);
        else if (turn == 2) button = usable("BtnSkillBomb", bar->_clockSkilBomb);
        if (!button) button = usable("BtnSkillRota", nullptr);
    }
    if (!button) return false;
    lastSkillMove_ = gp->MoveCount;
    tap(in, button);
    return true;
}

// Nothing to do until the tray refills or the game ends; a game that stalls for a minute
// of game time is a bug worth hearing about. Always true: the frame is the bot's.
bool Bot::waitWithoutMove() {
    if (++idleFrames_ > 3600) {
        idleFrames_ = 0;
        std::fprintf(stderr, "bot: no move and no end of game for 60 s of game time\n");
    }
    return true;
}

bool Bot::play(eng::FrameInput& in) {
    GamePlay* gp = GamePlay::_gameplay;
    BlockShapeSpawner* sp = BlockShapeSpawner::_blockShape;
    if (!gp || !sp || gp->_checkNoTouch2Block || gp->IsInvoking("CheckBoardStatus")) return true;
    if (gp->MoveCount == 0) pausedThisGame_ = awayThisGame_ = false;
    if (!awayThisGame_ && gp->MoveCount == 30) {
        // Once a play screen, after 30 drops, the app goes to the background (its game is saved) and
        // comes back.
        awayThisGame_ = true;
        in.appState = -1;
        awayFrames_ = 30;
        return true;
    }
    if (!pausedThisGame_ && gp->MoveCount == 6) {
        // Pause once a game, after a few drops, and resume.
        pausedThisGame_ = true;
        if (eng::Object* p = shown(gp->gameObject()->parent(), "btnPause")) {
            tap(in, p);
            return true;
        }
    }

    // The planning bot falls back on the greedy rule only if the board it read and the
    // game disagree on a drop.
    if (skill_ == BotSkill::Plan && !losing_ && planDrop(in)) return true;
    if (skill_ == BotSkill::Person && !losing_ && personDrop(in)) return true;

    // Every placement of every touchable shape; the bot prefers the ones that clear the
    // most lines, as a player would, and picks among equals at random.
    struct Move {
        int slot;
        Block* cell;
    };
    std::vector<Move> moves;
    // Past the game's bound the fewest lines win: the board fills and the game ends.
    int bestLines = losing_ ? std::numeric_limits<int>::min() : -1;
    const int rows = GameBoardGenerator::_gameboard ? GameBoardGenerator::_gameboard->TotalRows : 0;
    const int cols = GameBoardGenerator::_gameboard ? GameBoardGenerator::_gameboard->TotalColumns : 0;
    // The board as it stands, then per placement the rows and columns it would fill.
    std::vector<char> base(gp->blockGrid.size()), filled;
    for (size_t k = 0; k < base.size(); ++k) base[k] = gp->blockGrid[k]->isFilled;
    const bool grid = rows * cols == static_cast<int>(base.size());
    for (size_t i = 0; i < sp->ShapeContainers.size(); ++i) {
        ShapeInfo* s = BlockShapeSpawner::ShapeIn(sp->ShapeContainers[i]);
        if (!s || !s->firstBlock.block) continue;
        auto* img = s->object().Get<eng::Image>();
        if (img && !img->raycastTarget) continue;
        for (Block* b : gp->blockGrid) {
            if (b->isFilled || !gp->CheckShapeCanPlace(b, s)) continue;
            int lines = 0;
            if (grid) {
                filled = base;
                for (auto& sq : s->ShapeBlocks)
                    filled[static_cast<size_t>((b->rowID + sq.rowID - s->firstBlock.rowID) * cols + b->columnID +
                                               sq.columnID - s->firstBlock.columnID)] = 1;
                for (int r = 0; r < rows; ++r) {
                    bool full = true;
                    for (int c = 0; c < cols && full; ++c) full = filled[static_cast<size_t>(r * cols + c)];
                    lines += full;
                }
                for (int c = 0; c < cols; ++c) {
                    bool full = true;
                    for (int r = 0; r < rows && full; ++r) full = filled[static_cast<size_t>(r * cols + c)];
                    lines += full;
                }
            }
            if (losing_) lines = -lines;
            if (lines > bestLines) {
                bestLines = lines;
                moves.clear();
            }
            if (lines == bestLines) moves.push_back({static_cast<int>(i), b});
        }
    }
    if (!losing_ && useSkill(in, moves.empty() ? 0 : bestLines)) return true;
    if (moves.empty()) {
        return waitWithoutMove();
    }
    idleFrames_ = 0;
    std::uniform_int_distribution<size_t> pick(0, moves.size() - 1);
    Move m = moves[pick(rng_)];
    std::string err;
    auto ev = drive::DropEvents(m.slot, m.cell->rowID, m.cell->columnID, err);
    if (ev.empty()) return true;
    for (auto& e : ev) in.pointer.push_back(e);
    ++drops_;
    return true;
}

namespace {
// The board as a player reads it once it has settled: the lines of the last drop gone and
// its rockets landed; in Blast mode also the bombs counted down. False while it has not
// (or when the board is not one the planner holds).
bool readBoard(botplan::Board& board) {
    GamePlay* gp = GamePlay::_gameplay;
    GameBoardGenerator* gen = GameBoardGenerator::_gameboard;
    if (!gp || !gen) return false;
    const int rows = gen->TotalRows, cols = gen->TotalColumns;
    if (rows < 1 || cols < 1 || rows > botplan::kMaxSide || cols > botplan::kMaxSide ||
        rows * cols != static_cast<int>(gp->blockGrid.size()))
        return false;
    if (gp->IsInvoking("UpdateBlockCount") && GameController::gameMode == GameMode::BLAST) return false;
    board = botplan::Board(rows, cols);
    for (Block* b : gp->blockGrid) {
        for (eng::Object* r : {b->_clearRocketgo.get(), b->_clearRocketgo2.get()})
            if (r && r->activeSelf()) return false;
        if (!b->isFilled) continue;
        const eng::SpritePtr s = b->blockImage ? b->blockImage->sprite() : nullptr;
        botplan::Cell kind = botplan::Cell::Plain;
        if (s && s == gp->_itemchan) kind = botplan::Cell::Barrier;
        else if (s && s == gp->_itemchan1) kind = botplan::Cell::CrackedBarrier;
        else if (b->isRocketSprite(s)) kind = botplan::Cell::Rocket;
        else if (b->isBomb) kind = botplan::Cell::Bomb;
        else if (b->hasClock()) kind = botplan::Cell::Clock;
        board.Set(b->rowID, b->columnID, kind, b->bombCounter);
    }
    return true;
}

// The tray's touchable shapes, their squares from the first square: tray[i] is the shape
// in container i, or null.
void readTray(std::vector<botplan::Shape>& shapes, std::vector<const botplan::Shape*>& tray) {
    BlockShapeSpawner* sp = BlockShapeSpawner::_blockShape;
    const size_t n = sp ? sp->ShapeContainers.size() : 0;
    shapes.assign(n, {});
    tray.assign(n, nullptr);
    for (size_t i = 0; i < n; ++i) {
        ShapeInfo* s = BlockShapeSpawner::ShapeIn(sp->ShapeContainers[i]);
        if (!s || !s->firstBlock.block) continue;
        auto* img = s->object().Get<eng::Image>();
        if (img && !img->raycastTarget) continue;
        for (auto& q : s->ShapeBlocks)
            shapes[i].squares.push_back({q.rowID - s->firstBlock.rowID, q.columnID - s->firstBlock.columnID});
        tray[i] = &shapes[i];
    }
}
}  // namespace

bool Bot::planDrop(eng::FrameInput& in) {
    GamePlay* gp = GamePlay::_gameplay;
    BlockShapeSpawner* sp = BlockShapeSpawner::_blockShape;
    const GameMode mode = GameController::gameMode;
    const bool itemStepDue = gp->IsInvoking("UpdateBlockCount");
    botplan::Board board;
    if (!readBoard(board)) return true;
    bool asForecast = expecting_;
    if (expecting_ && board.filled != expect_.filled) {
        if (itemStepDue) return true;
        asForecast = false;  // the forecast missed (a rocket's reach): the board as it is
    }
    expecting_ = false;
    // In Blast mode a new shape comes after every drop: always a fresh look.
    if (!asForecast || mode == GameMode::BLAST) rest_.clear();
    std::vector<botplan::Shape> shapes;
    std::vector<const botplan::Shape*> tray;
    readTray(shapes, tray);
    botplan::Goal goal{mode == GameMode::BLAST, mode == GameMode::TIMED};
    botplan::Result plan;
    // The next step of the plan made for this tray, when its shape is still there.
    if (!rest_.empty()) {
        for (size_t i = 0; i < tray.size() && plan.steps.empty(); ++i)
            if (tray[i] && tray[i]->squares == rest_.front().first.squares) {
                botplan::Placement p = rest_.front().second;
                p.slot = static_cast<int>(i);
                plan.steps.push_back(p);
            }
        rest_.erase(rest_.begin());
    }
    if (plan.steps.empty()) {
        rest_.clear();
        plan = botplan::Plan(board, tray, goal);
        for (size_t k = 1; k < plan.steps.size(); ++k)
            rest_.emplace_back(*tray[static_cast<size_t>(plan.steps[k].slot)], plan.steps[k]);
    }
    if (plan.steps.empty()) {
        return waitWithoutMove();
    }
    idleFrames_ = 0;
    const botplan::Placement first = plan.steps.front();
    // The game's own test has the last word on the drop.
    ShapeInfo* s = BlockShapeSpawner::ShapeIn(sp->ShapeContainers[static_cast<size_t>(first.slot)]);
    Block* cell = gp->cellAt(first.row, first.column);
    if (!s || !cell || !gp->CheckShapeCanPlace(cell, s)) {
        rest_.clear();
        std::fprintf(stderr, "bot: planned drop %d %d %d does not fit\n", first.slot, first.row, first.column);
        return false;
    }
    std::string err;
    auto ev = drive::DropEvents(first.slot, first.row, first.column, err);
    if (ev.empty()) return false;
    for (auto& e : ev) in.pointer.push_back(e);
    ++drops_;
    expect_ = board;
    int points = 0, lines = 0, clocks = 0;
    expecting_ =
        botplan::Apply(expect_, *tray[static_cast<size_t>(first.slot)], first.row, first.column, points, lines, clocks);
    dropPoints_ += points;
    ++pointedDrops_;
    return true;
}

namespace {
// The person bot, set against the figures of people playing by hand: about 0.4 drops a
// second of game time, fewer points a drop than the planning bot, and games lost to a
// shape left with no room (it looks one shape ahead, not through the whole tray).
constexpr double kThinkBase = 0.9;     // seconds at the least between being able to drop and the drop
constexpr double kThinkSpread = 0.5;   // the rest: the sum of two exponentials of this mean each
constexpr double kThinkNewTray = 0.8;  // more when three new shapes have just come
constexpr double kThinkTight = 0.5;    // more when the board is over half full
constexpr double kThinkMost = 8.0;     // no pause is longer
constexpr double kTemper = 1.5;        // how far from the best place a choice strays (board value units)
constexpr double kCareless = 0.015;    // the share of drops made anywhere they fit
// The board's value per point scored: a person looks to a tidy board more than to the
// points (the planner counts 0.35).
constexpr double kPointWeight = 0.1;
constexpr double kClockWeight = 6.0;      // a cleared clock in Time mode
constexpr double kUnplacedCost = 1000.0;  // a shape left with no place: the game ends
}  // namespace

double Bot::personUniform() { return static_cast<double>(personRng_() >> 8) * (1.0 / 16777216.0); }

long Bot::thinkTime(bool newTray, bool tight) {
    double s = kThinkBase - kThinkSpread * (std::log(1.0 - personUniform()) + std::log(1.0 - personUniform()));
    if (newTray) s += kThinkNewTray;
    if (tight) s += kThinkTight;
    return std::lround(std::min(s, kThinkMost) * 60.0);
}

bool Bot::personDrop(eng::FrameInput& in) {
    GamePlay* gp = GamePlay::_gameplay;
    BlockShapeSpawner* sp = BlockShapeSpawner::_blockShape;
    botplan::Board board;
    if (!readBoard(board)) return true;
    std::vector<botplan::Shape> shapes;
    std::vector<const botplan::Shape*> tray;
    readTray(shapes, tray);
    int inTray = 0;
    for (const botplan::Shape* t : tray) inTray += t != nullptr;
    int filled = 0;
    for (int r = 0; r < board.rows; ++r) filled += std::popcount(board.filled[static_cast<size_t>(r)]);
    // The pause starts when a drop becomes possible and runs on the game's clock.
    if (thinkLeft_ < 0) {
        thinkLeft_ = thinkTime(inTray > lastTrayCount_, filled * 2 > board.rows * board.columns);
        lastTrayCount_ = inTray;
    }
    if (thinkLeft_ > 0) {
        --thinkLeft_;
        return true;
    }
    thinkLeft_ = -1;
    lastTrayCount_ = inTray;

    // Every place of every shape, valued by the board it leaves once one more shape of
    // the tray has gone to its best place after it (the third is not looked at); a place
    // after which no other shape fits costs as much as the game.
    const GameMode mode = GameController::gameMode;
    const botplan::Goal goal{mode == GameMode::BLAST, mode == GameMode::TIMED};
    struct Choice {
        botplan::Placement at;
        double value;
        int points;
    };
    std::vector<Choice> choices;
    int mostLines = 0;
    double best = -std::numeric_limits<double>::infinity();
    auto gain = [&](int points, int clocks) {
        return kPointWeight * points + (goal.clocks ? kClockWeight * clocks : 0.0);
    };
    for (size_t i = 0; i < tray.size(); ++i) {
        if (!tray[i]) continue;
        for (int r = 0; r < board.rows; ++r)
            for (int c = 0; c < board.columns; ++c) {
                botplan::Board after = board;
                int points = 0, lines = 0, clocks = 0;
                if (!botplan::Apply(after, *tray[i], r, c, points, lines, clocks)) continue;
                mostLines = std::max(mostLines, lines);
                bool another = false, fits = false;
                double v = -std::numeric_limits<double>::infinity();
                for (size_t j = 0; j < tray.size(); ++j) {
                    if (j == i || !tray[j]) continue;
                    another = true;
                    for (int r2 = 0; r2 < board.rows; ++r2)
                        for (int c2 = 0; c2 < board.columns; ++c2) {
                            botplan::Board next = after;
                            int p2 = 0, l2 = 0, k2 = 0;
                            if (!botplan::Apply(next, *tray[j], r2, c2, p2, l2, k2)) continue;
                            fits = true;
                            v = std::max(v, gain(points + p2, clocks + k2) + botplan::Fitness(next, goal, 2));
                        }
                }
                if (!another || !fits)
                    v = gain(points, clocks) + botplan::Fitness(after, goal, 1) - (another ? kUnplacedCost : 0.0);
                choices.push_back({{static_cast<int>(i), r, c}, v, points});
                best = std::max(best, v);
            }
    }
    if (useSkill(in, mostLines)) return true;
    if (choices.empty()) {
        return waitWithoutMove();
    }
    idleFrames_ = 0;
    // Now and then a drop anywhere it fits; otherwise a place drawn by its value, the
    // best the likeliest.
    size_t k = 0;
    const double u = personUniform();
    if (u < kCareless) {
        k = std::min(choices.size() - 1, static_cast<size_t>(personUniform() * static_cast<double>(choices.size())));
    } else {
        double total = 0;
        for (Choice& ch : choices) total += ch.value = std::exp((ch.value - best) / kTemper);
        double x = personUniform() * total;
        for (k = 0; k + 1 < choices.size() && x >= choices[k].value; ++k) x -= choices[k].value;
    }
    const botplan::Placement at = choices[k].at;
    ShapeInfo* s = BlockShapeSpawner::ShapeIn(sp->ShapeContainers[static_cast<size_t>(at.slot)]);
    Block* cell = gp->cellAt(at.row, at.column);
    if (!s || !cell || !gp->CheckShapeCanPlace(cell, s)) {
        std::fprintf(stderr, "bot: chosen drop %d %d %d does not fit\n", at.slot, at.row, at.column);
        return false;
    }
    std::string err;
    auto ev = drive::DropEvents(at.slot, at.row, at.column, err);
    if (ev.empty()) return false;
    for (auto& e : ev) in.pointer.push_back(e);
    ++drops_;
    dropPoints_ += choices[k].points;
    ++pointedDrops_;
    return true;
}
