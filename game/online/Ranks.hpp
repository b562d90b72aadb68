// The leaderboard popup: three tabs (Level, Time, Blast), each the server's top list of
// its mode in a recycling list view (only the rows on view exist), medals for the first
// three places, and the player's own name, rank, score and level below the list. The
// Level tab is fetched 1.5 s after the popup's first frame; later a tab is fetched when
// its button is pressed. Depends on the engine's list view, HttpController, Datas,
// RankItems and the audio service.
#pragma once
#include <optional>
#include <vector>

#include "engine/components.hpp"
#include "engine/listview.hpp"
#include "game/online/Datas.hpp"

class Ranks : public eng::Component {
public:
    static eng::Ref<Ranks> _ranks;

    std::vector<eng::Ref<eng::Object>> _btRanks;  // the lit look of the Level, Time and Blast tab
    eng::Ref<eng::Animator> _animRanks;
    eng::Ref<eng::ListView> listView;
    eng::ListView::Template rankItem;     // the Level tab's row
    eng::ListView::Template rankItemSur;  // the Time and Blast tabs' row
    eng::Ref<eng::Text> _txtNameOfMe, _txtlevelOfMe, _txthangOfMe, _txtScoreOfMe;
    eng::Ref<eng::Object> _loadingRanks;
    eng::Ref<eng::Object> _levelColumn;  // the level column's caption, shown with the Level tab

    std::vector<Datas> listLevel, listSurvival, listBomb;
    ListDatas list;
    int indexToggle = 0;
    int my_id = 0;
    int _hangofme = 0;

    void Awake() override;  // SetUpList
    // Gives the list view its row height (100 for every row) and its filler.
    void SetUpList();
    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;

    void ShoeFirstrank();
    void ShowRanks(int rank);
    void OnFill(int index, eng::Object* item);
    void CloseRanks();

    // What the player sees, for the state dump: the tab of the rows on view, its rows,
    // and the own row as its labels show it (none before the first reply with one).
    struct Mine {
        std::string name;
        int score = 0, level = 0, position = 0;
    };
    const std::vector<Datas>* shownRows() const;
    int shownTab() const { return shownTab_; }
    const std::optional<Mine>& mine() const { return mine_; }
    bool loading() const;

    // The player's new name, on the plate and in the rows of every tab at once (they
    // kept the old one until the tab was fetched again).
    void Renamed(const std::string& name);

private:
    void SetRankslevel();
    void SetRankssur();
    void SetRanksbomb();
    void request(int tab);
    void onReply(int tab, const std::optional<std::string>& text);
    void showMine(int tab, const Datas& me);
    int shownTab_ = -1;  // the tab whose rows the list view shows
    std::optional<Mine> mine_;
};
