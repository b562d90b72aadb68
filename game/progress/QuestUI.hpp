// The quest screen (`QuestUI`): the eight quests with their counters, progress bars, done
// marks, reward-shape pictures (`BlockQuest`), the timers of the video quests and their
// watch-video buttons, and the quest success popup (`QuestSucess`). Quests 1 to 5 are
// done by watching rewarded videos (their reward lasts three hours, kept by TimeQuest),
// quests 6 to 8 by play (for good). `GrantVideoQuest` is what a finished video of kind
// Q1 to Q5 grants; the ad service's dispatch reaches it through its hook.
// Limits: one live instance (the long-lived popup of the selection screen); main thread.
// Depends on: engine/scene, the profile, the ad service, TimeQuest.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/components.hpp"
#include "game/progress/QuestGoals.hpp"

// The picture of a quest's reward shape: white while the reward is active, gray otherwise.
class BlockQuest : public eng::Component {
public:
    std::vector<eng::Ref<eng::Image>> _blockQ;
    void Tint(eng::Color c);
    bool white() const;  // tinted white
};

// The popup that says a quest is done: the picture and title of the quest named by the
// pending reward kind.
class QuestSucess : public eng::Component {
public:
    eng::Ref<eng::Animator> _anim;
    std::vector<eng::Ref<eng::Object>> _questSucess;  // one picture per quest, in order
    eng::Ref<eng::Text> _txtQuestSucess;
    void OnEnable() override;
    void ClosePoupQuestSucess();
};

// The texts of the quest list, as tags of the language files: each quest's title and
// what it asks for, with the numbers the task's placeholders take.
struct QuestText {
    const char* title;
    const char* task;
    std::vector<std::string> taskArgs;
};
const QuestText& QuestTexts(int quest);  // quest 1 to 8

class QuestUI : public eng::Component {
public:
    static eng::Ref<QuestUI> _questUi;

    eng::Ref<eng::Animator> _AnimQuest;
    // The parts of each quest's row, indexed by the quest's number (1 to 8; entry 0 is
    // unused, as are the entries of quests without such a part).
    static constexpr int kQuests = 8;
    template <class T>
    using PerQuest = std::array<eng::Ref<T>, kQuests + 1>;
    PerQuest<eng::Text> _txtQ;           // the counters of quests 3, 4, 5, 7 and 8
    PerQuest<eng::Object> _imgDoneLeft;  // the done marks
    PerQuest<BlockQuest> blockQuest;     // the reward-shape pictures
    PerQuest<eng::Object> _watchVideo;   // the watch-video buttons of quests 1 to 5
    PerQuest<eng::Text> _txttimeQuest;   // the timers of quests 1 to 5
    static constexpr int MaxScoreCounterQ7 = quests::MaxScoreCounterQ7;
    static constexpr int MaxScoreCounterQ8 = quests::MaxScoreCounterQ8;
    // A play quest (6 to 8) has reached its goal: a game played, or the points of its mode.
    static bool PlayQuestReached(int k) { return quests::PlayQuestReached(k); }
    float ScoreRemainingQ7 = 0, ScoreRemainingQ8 = 0;
    eng::Ref<eng::Image> imageProgressQ7, imageProgressQ8;
    eng::Ref<eng::Object> _ShowpoupQuestSucess;
    bool watchedVideoDone = false;

    // The selection screen's `_checkQuitHome` (the back key does not quit while the quest
    // screen is open); set where the game is wired.
    static void (*setQuitHome)(bool on);

    QuestUI() : eng::Component(true) {}
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void Update() override;
    // What the screen shows changes only on the frames the timekeeper, a reply or a
    // reward brings: an idle window may sleep while it is open.
    double idleFor() const override;
    void OnDestroy() override;

    void SettxtQuest();
    void SetTimeSliderQ7();
    void SetTimeSliderQ8();
    void CloseQuest();
    void ShowVideoQ1();
    void ShowVideoQ2();
    void ShowVideoQ3();
    void ShowVideoQ4();
    void ShowVideoQ5();
    void onRewardedVideo();
    void onAdClosed();

    // Quest k (1..5) as its counter label shows it (3 to 5 have one).
    void ShowCounter(int k);
    eng::Object* doneMark(int k) const;
    BlockQuest* picture(int k) const;
    eng::Object* watchButton(int k) const;
    eng::Text* timerLabel(int k) const;
    eng::Text* counterLabel(int k) const;
    bool successShown() const;

    // What a finished video of kind Q1 to Q5 grants on quest k (also without a screen).
    static void GrantVideoQuest(int k);

private:
    void ShowVideo(int k);
    void questStates();
};
