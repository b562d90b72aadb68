// The quest screen, its reward pictures and the success popup.
#include "game/progress/QuestUI.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/log.hpp"
#include "engine/trace.hpp"
#include "game/ads/AdManager.hpp"
#include "game/ads/AdmobController.hpp"
#include "game/ads/RewardedVideo.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/progress/TimeQuest.hpp"
#include "game/shell/stack/PopupAnimation.hpp"

eng::Ref<QuestUI> QuestUI::_questUi;
void (*QuestUI::setQuitHome)(bool) = nullptr;

namespace {
// The quest list's texts, in quest order: the title's tag, the task's tag and the
// numbers its placeholders take.
const QuestText kQuestTexts[8] = {
    {"quest.1.title", "quest.task.video", {"1"}},
    {"quest.2.title", "quest.task.video", {"1"}},
    {"quest.3.title", "quest.task.videos", {"3"}},
    {"quest.4.title", "quest.task.videos", {"5"}},
    {"quest.5.title", "quest.task.videos", {"5"}},
    {"quest.6.title", "quest.task.level", {"21", "29"}},
    {"quest.7.title", "quest.task.time", {std::to_string(QuestUI::MaxScoreCounterQ7)}},
    {"quest.8.title", "quest.task.blast", {std::to_string(QuestUI::MaxScoreCounterQ8)}},
};

const eng::Color kWhiteTint{1, 1, 1, 1};
const eng::Color kGrayTint{0.5f, 0.5f, 0.5f, 1};

GlobalVariables* profile() { return GlobalVariables::_globalVariables; }

// The leading 0 in the table lets the quest's number index it directly. The range check comes
// before the indexing, and a number outside 1 to 8 or an absent profile reads as 0.
int counter(int k) {
    GlobalVariables* gv = profile();
    if (!gv) return 0;
    const int c[] = {0, gv->_Q1, gv->_Q2, gv->_Q3, gv->_Q4, gv->_Q5, gv->_Q6, gv->_Q7, gv->_Q8};
    return k >= 1 && k <= 8 ? c[k] : 0;
}

bool flag(int k) {
    GlobalVariables* gv = profile();
    if (!gv) return false;
    return k == 3 ? gv->_checkQ3 : k == 4 ? gv->_checkQ4 : k == 5 ? gv->_checkQ5 : false;
}

// Touches the object only when its state differs, as `questStates` calls this for each row on
// every update. A null object is skipped, so callers can pass a row part that does not exist.
void show(eng::Object* o, bool on) {
    if (o && o->activeSelf() != on) o->SetActive(on);
}
}  // namespace

// Out-of-range numbers are clamped rather than rejected: 0 gives the texts of quest 1, and 9 those
// of quest 8.
const QuestText& QuestTexts(int quest) { return kQuestTexts[std::clamp(quest, 1, 8) - 1]; }

// ------------------------------------------------------------------ BlockQuest -------

void BlockQuest::Tint(eng::Color c) {
    for (auto& img : _blockQ)
        if (eng::Image* i = img) i->setColor(c);
}

// The first image present decides, which is enough because `Tint` gives all of them the same
// colour. With no image the answer is false.
bool BlockQuest::white() const {
    for (auto& img : _blockQ)
        if (eng::Image* i = img) return i->color() == kWhiteTint;
    return false;
}

// ------------------------------------------------------------------ QuestSucess ------

void QuestSucess::OnEnable() {
    popupfx::Play(_anim, "Open", false);
    AdmobController* ac = AdmobController::_ad;
    if (!ac) return;
    const int kind = static_cast<int>(ac->_plusskill);
    // Relies on the kinds Q1 to Q8 being consecutive: Q3 gives q = 3, and the loop below then
    // shows only the picture at index 2.
    const int q = kind - static_cast<int>(plusSkill::Q1) + 1;
    if (q < 1 || q > 8) return;  // another kind: the pictures and the title stay
    for (size_t i = 0; i < _questSucess.size(); ++i)
        if (eng::Object* o = _questSucess[i]) o->SetActive(static_cast<int>(i) == q - 1);
    if (_txtQuestSucess) _txtQuestSucess->setTag(QuestTexts(q).title);
}

void QuestSucess::ClosePoupQuestSucess() {
    popupfx::Play(_anim, "Close", false);
    object().SetActive(false);
}

// ------------------------------------------------------------------ QuestUI ----------

void QuestUI::Awake() { _questUi = this; }
void QuestUI::Start() { _questUi = this; }
void QuestUI::OnDestroy() {
    // Clears the pointer only if it still names this screen, so that destroying an old one does
    // not drop a newer one that has registered itself since.
    if (_questUi == this) _questUi = nullptr;
}

void QuestUI::OnEnable() {
    _questUi = this;
    popupfx::Play(_AnimQuest, "Open", false);
    if (setQuitHome) setQuitHome(true);
    // The counters and progress bars are filled in after this delay, while marks, buttons and
    // timers are set at once by the call below.
    Invoke("SettxtQuest", 0.5f, [this] { SettxtQuest(); });
    questStates();
}

void QuestUI::SettxtQuest() {
    for (int k : {3, 4, 5, 7, 8})
        if (eng::Text* t = counterLabel(k)) t->setText(std::to_string(counter(k)));
    // Despite their names, these two fields hold the points reached so far, not those still
    // missing.
    ScoreRemainingQ7 = static_cast<float>(counter(7));
    ScoreRemainingQ8 = static_cast<float>(counter(8));
    SetTimeSliderQ7();
    SetTimeSliderQ8();
}

void QuestUI::SetTimeSliderQ7() {
    // The field is a float, so the division keeps its fraction: 2500 of 10000 points fill 0.25 of
    // the bar, and 12000 points are held at 1.
    if (imageProgressQ7) imageProgressQ7->setFillAmount(std::clamp(ScoreRemainingQ7 / MaxScoreCounterQ7, 0.f, 1.f));
}
void QuestUI::SetTimeSliderQ8() {
    if (imageProgressQ8) imageProgressQ8->setFillAmount(std::clamp(ScoreRemainingQ8 / MaxScoreCounterQ8, 0.f, 1.f));
}

void QuestUI::CloseQuest() {
    if (setQuitHome) setQuitHome(false);
    popupfx::Play(_AnimQuest, "Close", false);
    object().SetActive(false);
}

void QuestUI::ShowVideoQ1() { ShowVideo(1); }
void QuestUI::ShowVideoQ2() { ShowVideo(2); }
void QuestUI::ShowVideoQ3() { ShowVideo(3); }
void QuestUI::ShowVideoQ4() { ShowVideo(4); }
void QuestUI::ShowVideoQ5() { ShowVideo(5); }

// Records which quest the video is for before asking for it, since the success popup later reads
// the quest from this kind. For k = 4 the kind is Q1 + 3, that is Q4.
void QuestUI::ShowVideo(int k) {
    if (AdmobController* ac = AdmobController::_ad)
        ac->_plusskill = static_cast<plusSkill>(static_cast<int>(plusSkill::Q1) + k - 1);
    AskRewardedVideo(*this, nullptr);
}

// Only notes that the reward was earned; `onAdClosed` acts on it once the video has closed.
void QuestUI::onRewardedVideo() { watchedVideoDone = true; }

// A video closed before its end grants nothing to a quest.
void QuestUI::onAdClosed() {
    AdmobController* ac = AdmobController::_ad;
    if (watchedVideoDone) {
        // Cleared before the reward is handed out, so that the next video, if closed early, is not
        // taken for a watched one.
        watchedVideoDone = false;
        if (ac) ac->ShowFinishReward();
    } else if (ac) {
        ac->ShowCloseVideo();
    }
}

void QuestUI::Update() { questStates(); }
double QuestUI::idleFor() const { return std::numeric_limits<double>::infinity(); }

// What the screen shows of each quest, from the timers and the counters.
void QuestUI::questStates() {
    // Without a timekeeper each video quest counts as not running: gray picture, no done mark, and
    // the watch button on offer.
    TimeQuest* tq = TimeQuest::_instance;
    for (int k = 1; k <= 5; ++k) {
        const bool running = tq && tq->timer(k) > 0;
        show(doneMark(k), running);
        show(watchButton(k), !running);
        if (BlockQuest* b = picture(k)) b->Tint(running ? kWhiteTint : kGrayTint);
        if (eng::Text* t = timerLabel(k)) show(t->gameObject(), running);
        // The flag is tested first because `Add_checkQ` stores and flushes on each call, and this
        // code runs on every update. Only quests 3 to 5 have such a flag.
        if (running && k >= 3 && !flag(k))
            if (GlobalVariables* gv = profile()) gv->Add_checkQ(k, true);
    }
    GlobalVariables* gv = profile();
    if (!gv) return;
    // Play quests are only ever switched on here; a goal not yet reached leaves the mark and the
    // picture as they were.
    for (int k = 6; k <= 8; ++k)
        if (PlayQuestReached(k)) {
            show(doneMark(k), true);
            if (BlockQuest* b = picture(k)) b->Tint(kWhiteTint);
        }
}

void QuestUI::ShowCounter(int k) {
    if (eng::Text* t = counterLabel(k)) t->setText(std::to_string(counter(k)));
}

namespace {
template <class T>
T* entry(const QuestUI::PerQuest<T>& table, int k) {
    // Entry 0 is unused, so the quest's number is the index; a number outside 1 to 8 gives null
    // instead of reading past the array.
    return k >= 1 && k <= QuestUI::kQuests ? table[static_cast<size_t>(k)].get() : nullptr;
}
}  // namespace

eng::Object* QuestUI::doneMark(int k) const { return entry(_imgDoneLeft, k); }
BlockQuest* QuestUI::picture(int k) const { return entry(blockQuest, k); }
// Only quests 1 to 5 are done by video, so higher numbers give null, as they do for `timerLabel`
// below.
eng::Object* QuestUI::watchButton(int k) const { return k <= 5 ? entry(_watchVideo, k) : nullptr; }
eng::Text* QuestUI::timerLabel(int k) const { return k <= 5 ? entry(_txttimeQuest, k) : nullptr; }
eng::Text* QuestUI::counterLabel(int k) const { return entry(_txtQ, k); }

// The popup counts as shown only if its parents are active too, so closing a screen that contains
// it makes this false.
bool QuestUI::successShown() const { return _ShowpoupQuestSucess && _ShowpoupQuestSucess->activeInHierarchy(); }

// Raises the quest's counter; a completed quest gets its done mark, its picture in white,
// its timer started, its watch button hidden and the success popup. Quests 1 and 2 are
// completed by one video, 3 by three, 4 and 5 by five.
void QuestUI::GrantVideoQuest(int k) {
    // Per video quest: its counter's adder and the video's step, and its reward timer.
    struct VideoQuest {
        void (GlobalVariables::*add)(std::int32_t);
        std::int32_t step;
        void (TimeQuest::*resetTimer)();
    };
    // Indexed by k - 1, so the order must follow the quest numbers. Quest 1 adds 10 to its counter
    // per video, the others 1.
    static const VideoQuest kVideoQuests[5] = {{&GlobalVariables::Add__Q1, 10, &TimeQuest::ResetTimer},
                                               {&GlobalVariables::Add__Q2, 1, &TimeQuest::ResetTimer2},
                                               {&GlobalVariables::Add__Q3, 1, &TimeQuest::ResetTimer3},
                                               {&GlobalVariables::Add__Q4, 1, &TimeQuest::ResetTimer4},
                                               {&GlobalVariables::Add__Q5, 1, &TimeQuest::ResetTimer5}};
    GlobalVariables* gv = profile();
    if (!gv || k < 1 || k > 5) return;
    const VideoQuest& vq = kVideoQuests[k - 1];
    (gv->*vq.add)(vq.step);
    // The screen may be absent: the counter is still raised and the timer still started, and only
    // the visible changes are skipped.
    QuestUI* q = _questUi;
    if (q && k >= 3) q->ShowCounter(k);
    eng::trace::Event("quest", std::to_string(k) + " video " + std::to_string(counter(k)));
    // Tested after the raise, so the current video counts: quest 3 with 2 stored reaches 3 and is
    // done, while quest 4 with 3 stored reaches 4 and needs one more.
    const bool done = k <= 2 || (k == 3 && gv->_Q3 > 2) || (k >= 4 && counter(k) > 4);
    if (!done) return;
    eng::trace::Event("quest", std::to_string(k) + " done");
    if (q) {
        show(q->doneMark(k), true);
        if (BlockQuest* b = q->picture(k)) b->Tint(kWhiteTint);
    }
    if (TimeQuest* tq = TimeQuest::_instance) (tq->*vq.resetTimer)();
    if (q) {
        show(q->watchButton(k), false);
        if (eng::Object* p = q->_ShowpoupQuestSucess) {
            // Switching it off first makes an already open popup go through `OnEnable` again,
            // which replays its animation and picks the picture and title of the quest just
            // completed. Being the last sibling puts it in front of the others.
            p->SetActive(false);
            p->SetActive(true);
            p->SetAsLastSibling();
        }
    }
}
