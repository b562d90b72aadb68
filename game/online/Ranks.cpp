/*
 * Runs the leaderboard popup from a tab press to the rows on view. A chosen tab sends a request;
 * its reply is parsed, stored in that tab's own vector and handed to the list view as a row count,
 * and the list view then calls back to fill single rows. Two indexes keep this in step:
 * indexToggle is the tab last chosen, shownTab_ the tab whose rows the list holds, and they differ
 * while a reply is awaited.
 */
#include <algorithm>

#include "engine/strings.hpp"
#include "game/online/Ranks.hpp"

#include <string>

#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "game/online/HttpController.hpp"
#include "game/online/RankItems.hpp"
#include "game/persist/profile/GameControllerContent.hpp"
#include "game/shell/audio/AudioManager.hpp"
#include "game/shell/stack/PopupAnimation.hpp"

eng::Ref<Ranks> Ranks::_ranks;

void Ranks::Awake() { SetUpList(); }

void Ranks::SetUpList() {
    if (!listView) return;
    listView->SetHeightFunction([](int) { return 100.f; });
    listView->SetFillFunction([this](int index, eng::Object* item) { OnFill(index, item); });
}

void Ranks::Start() {
    _ranks = this;
    // An id of 0 means none is stored; the tests for my_id > 0 below rely on this.
    my_id = eng::PrefStore::current().GetInt(GameControllerContent::USE_ID, 0);
    Invoke("ShoeFirstrank", 1.5f, [this] { ShoeFirstrank(); });
}

void Ranks::OnEnable() { popupfx::Play(_animRanks, "Open", false); }

void Ranks::OnDestroy() {
    // Cleared only if it still points here, so a newer popup that has taken the pointer keeps it.
    if (_ranks == this) _ranks = nullptr;
}

void Ranks::ShoeFirstrank() { ShowRanks(0); }

void Ranks::ShowRanks(int rank) {
    indexToggle = rank;
    if (listView) listView->ReturnAll();
    switch (rank) {
        case 0: SetRankslevel(); break;
        case 1: SetRankssur(); break;
        case 2: SetRanksbomb(); break;
        default: return;
    }
    for (std::size_t i = 0; i < _btRanks.size(); ++i)
        if (_btRanks[i]) _btRanks[i]->SetActive(static_cast<int>(i) == rank);
    if (_txtlevelOfMe) _txtlevelOfMe->gameObject()->SetActive(rank == 0);
    if (_levelColumn) _levelColumn->SetActive(rank == 0);
}

void Ranks::SetRankslevel() { request(0); }
void Ranks::SetRankssur() { request(1); }
void Ranks::SetRanksbomb() { request(2); }

void Ranks::request(int tab) {
    if (_loadingRanks) _loadingRanks->SetActive(true);
    const std::string uri = tab == 0   ? HttpController::URI_TOP_LEVEL()
                            : tab == 1 ? HttpController::URI_TOP_SURVIVAL()
                                       : HttpController::URI_TOP_BOMB();
    // The tab travels with the request, so a late reply is filed under the tab it was asked for,
    // whatever tab is lit by then.
    HttpController::getRequest(this, uri, my_id, [this, tab](std::optional<std::string> t) { onReply(tab, t); });
}

void Ranks::onReply(int tab, const std::optional<std::string>& text) {
    // Done before the checks, so a failed or unreadable reply also ends the loading sign.
    if (_loadingRanks) _loadingRanks->SetActive(false);
    if (!text) return;  // the rows and the own row keep what they showed
    std::string why;
    auto parsed = ListDatas::Parse(*text, why);
    if (!parsed) {
        eng::log::Info("ranks: the top list is not usable (" + why + ")");
        return;
    }
    list = *parsed;
    std::vector<Datas>& rows = tab == 0 ? listLevel : tab == 1 ? listSurvival : listBomb;
    rows = list.list;
    // A reply for a tab the player has left keeps its rows for later and changes nothing
    // on view: the list shows the tab that is lit.
    if (tab != indexToggle) return;
    // Must be set before SetCount: OnFill finds its rows and its score column through shownTab_.
    shownTab_ = tab;
    if (listView) {
        const eng::ListView::Template& t = tab == 0 ? rankItem : rankItemSur;
        listView->SetCount(static_cast<int>(rows.size()), t, tab == 0 ? &rankItem : &rankItemSur);
    }
    // Without an own entry in the reply, the labels below the list stay as they are.
    if (list.my_index.empty()) return;
    Datas me = list.my_index.front();
    // Drops an own row still waiting from an earlier reply, so it cannot overwrite this one.
    CancelInvoke("ShowMine");
    // The entry is captured by value because list may be replaced within the half second, and the
    // tab is tested again because the player may have switched meanwhile.
    Invoke("ShowMine", 0.5f, [this, tab, me] {
        if (tab == indexToggle) showMine(tab, me);
    });
}

void Ranks::showMine(int tab, const Datas& me) {
    // Starts from the last known values, since the Time and Blast tabs update only score and
    // position and must keep the name and level.
    Mine m = mine_.value_or(Mine{});
    if (tab == 0) {
        if (_txtNameOfMe) _txtNameOfMe->setText(me.uname);
        if (_txtScoreOfMe) _txtScoreOfMe->setText(eng::strings::Score(me.score_level_mode));
        // A player who has not played a level yet is at level 1.
        if (_txtlevelOfMe) _txtlevelOfMe->setText(std::to_string(std::max(1, me.level_level_mode)));
        m.name = me.uname;
        m.score = me.score_level_mode;
        m.level = me.level_level_mode;
    } else {
        const int score = tab == 1 ? me.best_score_survival : me.best_score_bomb;
        if (_txtScoreOfMe) _txtScoreOfMe->setText(eng::strings::Score(score));
        m.score = score;
    }
    if (_txthangOfMe) _txthangOfMe->setText(std::to_string(me.position));
    m.position = me.position;
    if (tab != 2) _hangofme = me.position;
    mine_ = m;
}

void Ranks::Renamed(const std::string& name) {
    if (_txtNameOfMe) _txtNameOfMe->setText(name);
    if (mine_) mine_->name = name;
    // Without an id no row can be matched to the player, so only the plate and the stored name
    // change.
    if (my_id <= 0) return;
    for (std::vector<Datas>* rows : {&listLevel, &listSurvival, &listBomb})
        for (Datas& d : *rows)
            if (d.id == my_id) d.uname = name;
    const std::vector<Datas>* rows = shownRows();
    if (listView && rows) {
        const eng::ListView::Template& t = shownTab_ == 0 ? rankItem : rankItemSur;
        // The position is read before SetCount and put back after it, so refreshing the rows does
        // not move the player's view.
        const float at = listView->scroll();
        listView->SetCount(static_cast<int>(rows->size()), t, shownTab_ == 0 ? &rankItem : &rankItemSur);
        listView->ScrollTo(at);
    }
}

void Ranks::OnFill(int index, eng::Object* item) {
    auto* row = item ? item->Get<RankItems>() : nullptr;
    const std::vector<Datas>* rows = shownRows();
    // An index past the end of the current rows is ignored, as is an item without a RankItems.
    if (!row || !rows || index < 0 || static_cast<std::size_t>(index) >= rows->size()) return;
    const Datas& d = (*rows)[static_cast<std::size_t>(index)];
    if (shownTab_ == 2) row->OnFillBomb(index, d);
    else if (shownTab_ == 1) row->OnFillSurvi(index, d);
    else row->OnFill(index, d);
    // The first test keeps a record with id 0 from being lit for a player who has no id.
    row->SetMine(my_id > 0 && d.id == my_id);
}

// Returns a pointer into this popup's own vectors, or null while shownTab_ is still -1, before the
// first usable reply for the chosen tab; callers must test it.
const std::vector<Datas>* Ranks::shownRows() const {
    switch (shownTab_) {
        case 0: return &listLevel;
        case 1: return &listSurvival;
        case 2: return &listBomb;
        default: return nullptr;
    }
}

bool Ranks::loading() const { return _loadingRanks && _loadingRanks->activeSelf(); }

void Ranks::CloseRanks() {
    PlayClick();
    popupfx::Play(_animRanks, "Close", false);
    object().SetActive(false);
}
