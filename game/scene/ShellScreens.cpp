// The shell's screens and popups, drawn in code. Every screen root is built hidden: the
// stack shows it (so the components hear OnEnable once their fields are set). Object
// names are unique across the screens, since taps and tests find buttons by name.
#include "game/scene/ShellScreens.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/listview.hpp"
#include "engine/prefs.hpp"
#include "engine/res.hpp"
#include "engine/textfield.hpp"
#include "game/lang/Localization.hpp"
#include "game/lang/SelectLanguage.hpp"
#include "game/online/DailyClient.hpp"
#include "game/online/PlayerNameInputField.hpp"
#include "game/online/RankItems.hpp"
#include "game/online/Ranks.hpp"
#include "game/online/UIPopupNotconnect.hpp"
#include "game/persist/GamePlayUI.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/progress/QuestUI.hpp"
#include "game/scene/HelpScreens.hpp"
#include "game/scene/Layouts.hpp"
#include "game/scene/LevelScreens.hpp"
#include "game/scene/Palette.hpp"
#include "game/scene/PopupFrame.hpp"
#include "game/scene/QuestScreens.hpp"
#include "game/scene/SceneData.hpp"
#include "game/scene/SkillScreens.hpp"
#include "game/scene/Templates.hpp"
#include "game/shell/audio/AudioManager.hpp"
#include "game/shell/AudioToggle.hpp"
#include "game/shell/MainScreen.hpp"
#include "game/shell/OptionPanel.hpp"
#include "game/shell/PausedScreen.hpp"
#include "game/shell/QuitconfirmGame.hpp"
#include "game/shell/Rate.hpp"
#include "game/shell/SelectMode.hpp"
#include "game/shell/Settingss.hpp"
#include "game/shell/SettingsScreen.hpp"
#include "game/shell/Shop.hpp"
#include "game/shell/stack/PopupAnimation.hpp"
#include "game/shell/stack/StackManager.hpp"
#include "game/shell/StatisticsScreen.hpp"
#include "game/shell/UIMain.hpp"

using eng::Object;
using eng::Vec2;

namespace {
// The no-network popup, long-lived; each selection screen is handed it when built.
eng::Ref<Object> g_notConnect;

using Palette::kGreen;
using Palette::kGrey;
const Vec2 kCanvas{eng::kCanvasWidth, eng::kCanvasHeight};

// The root is switched off before anything is added to it, so children and components are put
// together under an inactive parent. A builder that used Create directly would lose that order.
Object* root(Object* parent, const std::string& name) {
    Object* o = eng::Scene::current().Create(name, parent);
    o->SetActive(false);
    o->setSize(kCanvas);
    return o;
}

// Keeps a label on the profile's star count.
struct StarLabel : eng::Component {
    StarLabel() : eng::Component(true) {}
    eng::Ref<eng::Text> label;
    void Update() override {
        if (const GlobalVariables* gv = GlobalVariables::_globalVariables; gv && label)
            label->setText(std::to_string(gv->_Star));
    }
    // The count changes only inside a frame, whose Update shows it: a screen at rest
    // may sleep.
    double idleFor() const override { return std::numeric_limits<double>::infinity(); }
};

Object* makeMainScreen(Object* parent) {
    Object* s = root(parent, "MainScreen");
    auto* ms = s->Add<MainScreen>();
    layout::Build(SceneData::Layout("MainScreen").objects, s);
    layout::ButtonIn(s, "BtnPlay").AddListener([ms] { ms->OnPlayButtonPressed(); });
    return s;
}

Object* makeSelectMode(Object* parent) {
    Object* s = root(parent, "SelectMode");
    s->tag = "MainScene";
    auto* sel = s->Add<SelectMode>();
    auto* opt = s->Add<OptionPanel>();
    RegisterQuestArt();  // the quest button's scroll
    layout::Build(SceneData::Layout("SelectMode").objects, s);

    // The three modes.
    sel->mainContent = &layout::ObjectIn(s, "mainContent");
    layout::ButtonIn(s, "btn-classic").AddListener([sel] { sel->OnClassicButtonPressed(); });
    layout::ButtonIn(s, "btn-timed").AddListener([sel] { sel->OnTimedButtonPressed(); });
    layout::ButtonIn(s, "btn-blast").AddListener([sel] { sel->OnBlastButtonPressed(); });
    sel->SetUpModeSelection();
    layout::ButtonIn(s, "BtnQuest").AddListener([sel] { sel->ShowPoupQuest(); });

    // The popup buttons.
    layout::ButtonIn(s, "BtnSettings").AddListener([sel] { sel->ShowSetting(); });
    layout::ButtonIn(s, "BtnRate").AddListener([sel] { sel->ShowPoupRate(); });
    layout::ButtonIn(s, "BtnRanks").AddListener([sel] { sel->ShowPoupRanks(); });
    layout::ButtonIn(s, "BtnShare").AddListener([sel] { sel->Share(); });
    layout::ButtonIn(s, "BtnMore").AddListener([opt] { opt->OnSettingsButtonPressed(); });

    // The options panel's corners: the language list and the shop with the stars held.
    layout::ButtonIn(s, "BtnLanguage").AddListener([opt] { opt->OnSelectLanguageButtonPressed(); });
    eng::Button& shop = layout::ButtonIn(s, "BtnShop");
    shop.gameObject()->Add<StarLabel>()->label = &layout::TextIn(shop.gameObject(), "txtStars");
    shop.AddListener([opt] { opt->OnShopButtonPressed(); });

    // The day's game: its button, the list of the day, and the status line under them.
    auto* daily = s->Add<DailyClient>();
    layout::ButtonIn(s, "BtnDaily").AddListener([daily] {
        PlayClick();
        daily->OnDailyButtonPressed();
    });
    layout::ButtonIn(s, "BtnDailyRanks").AddListener([daily] {
        PlayClick();
        daily->ShowRanks();
    });
    daily->status = &layout::TextIn(s, "DailyStatus");
    daily->notice = &layout::TextIn(s, "DailyNotice");
    Object* dr = &layout::ObjectIn(s, "DailyRanks");
    Object* dp = &layout::ObjectIn(dr, "DailyRanks-Panel");
    popupfx::AddPanelAnimator(dp);
    daily->ranksList = &layout::TextIn(dp, "DailyRanksList");
    layout::ButtonIn(dp, "BtnDailyWatchBest").AddListener([daily] {
        PlayClick();
        daily->Watch(true);
    });
    layout::ButtonIn(dp, "BtnDailyWatchMine").AddListener([daily] {
        PlayClick();
        daily->Watch(false);
    });
    layout::ButtonIn(dp, "BtnDailyShare").AddListener([daily] {
        PlayClick();
        daily->ShareDaily();
    });
    layout::ButtonIn(dp, "BtnDailyClose").AddListener([daily] {
        PlayClick();
        daily->CloseRanks();
    });
    daily->ranks = dr;

    sel->_poupNotConnect = g_notConnect.get();
    return s;
}

// A screen of the stack drawn from its layout: the popup frame with the layout's panel,
// then its objects on the panel.
Object* popupScreenFromLayout(Object* parent, const layout::Screen& l, Object*& panelOut) {
    return ui::popupFrame(parent, ui::popupFrameOf(l), panelOut);
}

Object* makePaused(Object* parent) {
    const layout::Screen& l = SceneData::Layout("Paused");
    Object* p = nullptr;
    Object* s = popupScreenFromLayout(parent, l, p);
    auto* ps = s->Add<PausedScreen>();
    ps->_animPopupPause = p->Get<eng::Animator>();
    layout::Build(l.objects, p);
    layout::ButtonIn(p, "BtnPauseClose").AddListener([ps] { ps->Close(); });
    eng::Button& home = layout::ButtonIn(p, "BtnPauseHome");
    home.AddListener([ps] { ps->OnHomeButtonPressed(); });
    home.AddListener([ps] { ps->OnHomeResetSaveBlock(); });
    eng::Button& reset = layout::ButtonIn(p, "BtnPauseReset");
    reset.AddListener([ps] { ps->OnResetButtonPressed(); });
    // The day's game is played once through: no new start with other shapes.
    if (GameController::daily) reset.gameObject()->SetActive(false);
    return s;
}

Object* makeQuitConfirm(Object* parent) {
    const layout::Screen& l = SceneData::Layout("Quit-Confirm-Game");
    Object* p = nullptr;
    Object* s = popupScreenFromLayout(parent, l, p);
    auto* q = s->Add<QuitconfirmGame>();
    layout::Build(l.objects, p);
    layout::ButtonIn(p, "BtnStay").AddListener([q] { q->OnStayButtonPressed(); });
    layout::ButtonIn(p, "BtnQuit").AddListener([q] { q->OnQuitButtonPressed(); });
    return s;
}

// The accessibility options of the "Settings" screen: one row each, the caption on the
// left and ON or OFF on its chip at the right, between the language and the statistics.
void addOptionRows(Object* p, Settings* st) {
    st->_chipOn = kGreen;
    st->_chipOff = kGrey;
    struct Toggle {
        const char* name;
        Settings::Option option;
    };
    const Toggle toggles[] = {{"BtnOptionPatterns", Settings::Option::Patterns},
                              {"BtnOptionReducedMotion", Settings::Option::ReducedMotion},
                              {"BtnOptionLargeText", Settings::Option::LargeText}};
    for (const Toggle& t : toggles) {
        eng::Button& b = layout::ButtonIn(p, t.name);
        eng::Image& chip = layout::ImageIn(b.gameObject(), "Chip");
        Settings::Option o = t.option;
        st->_toggles.push_back({o, &chip, &layout::TextIn(chip.gameObject(), "State")});
        b.AddListener([st, o] { st->OnToggle(o); });
    }
}

Object* makeSettingsScreen(Object* parent) {
    const layout::Screen& l = SceneData::Layout("Settings");
    Object* p = nullptr;
    Object* s = popupScreenFromLayout(parent, l, p);
    auto* st = s->Add<Settings>();
    layout::Build(l.objects, p);
    layout::ButtonIn(p, "BtnSettingsLanguage").AddListener([st] { st->OnSelectLanguageButtonPressed(); });
    addOptionRows(p, st);
    layout::ButtonIn(p, "BtnSettingsStats").AddListener([st] { st->OnStatisticsButtonPressed(); });
    // The player's game: level, best Time and Blast scores, stars.
    st->_txtLevel = &layout::TextIn(p, "CardLevel");
    st->_txtBestTime = &layout::TextIn(p, "CardBestTime");
    st->_txtBestBlast = &layout::TextIn(p, "CardBestBlast");
    st->_txtStars = &layout::TextIn(p, "CardStars");
    layout::ButtonIn(p, "BtnSettingsRate").AddListener([st] { st->OnRateButtonPressed(); });
    layout::ButtonIn(p, "BtnSettingsBack").AddListener([st] { st->OnCloseButtonPressed(); });
    return s;
}

// The statistics: a caption column and one column per mode.
Object* makeStatisticsScreen(Object* parent) {
    const layout::Screen& l = SceneData::Layout("Statistics");
    Object* p = nullptr;
    Object* s = popupScreenFromLayout(parent, l, p);
    auto* st = s->Add<StatisticsScreen>();
    layout::Build(l.objects, p);
    const char* names[StatisticsScreen::kRows] = {"Games", "Best", "Mean", "Lines", "MostLines", "Stars", "Levels"};
    for (int r = 0; r < StatisticsScreen::kRows; ++r)
        for (int c = 0; c < 3; ++c)
            st->_cells[static_cast<size_t>(r)][static_cast<size_t>(c)] =
                &layout::TextIn(p, std::string("Stats") + names[r] + "-" + std::to_string(c));
    layout::ButtonIn(p, "BtnStatsBack").AddListener([st] { st->OnBackButtonPressed(); });
    return s;
}

// The options panel's shop: the stars held and one row per skill, in the shop's order.
Object* makeShopScreen(Object* parent) {
    const layout::Screen& l = SceneData::Layout("Shop");
    Object* p = nullptr;
    Object* s = popupScreenFromLayout(parent, l, p);
    auto* shop = s->Add<Shop>();
    shop->_faceOn = kGreen;
    layout::Build(l.objects, p);
    shop->_txtStar = &layout::TextIn(p, "txtShopStars");
    for (size_t k = 0; k < Shop::kItems.size(); ++k) {
        const std::string kind = Shop::kItems[k].kind;
        Object* plate = &layout::ObjectIn(p, "ShopRow-" + kind);
        shop->_txtCount[k] = &layout::TextIn(plate, "ShopOwned-" + kind);
        eng::Button& buy = layout::ButtonIn(plate, "BtnShopBuy-" + kind);
        layout::TextIn(buy.gameObject(), "Label").setText(std::to_string(Shop::kItems[k].price));
        shop->_btBuyFace[k] = buy.gameObject()->Get<eng::Image>();
        const int index = static_cast<int>(k);
        buy.AddListener([shop, index] { shop->BuySkill(index); });
    }
    layout::ButtonIn(p, "BtnShopClose").AddListener([shop] { shop->OnCloseButtonPressed(); });
    return s;
}

// The language list: every shipped language under its own name, the one in use ticked.
// The layout's row ("BtnLang", its place under the panel's top) is copied once per
// language, 150 apart, and the panel grows by as much; the close button keeps its place
// above the panel's bottom.
Object* makeSelectLanguage(Object* parent) {
    const layout::Screen& l = SceneData::Layout("SelectLanguage");
    constexpr float kPitch = 150;
    const auto& langs = Localization::Languages();
    const float tall = l.panel.size.y + kPitch * static_cast<float>(langs.size());
    ui::PopupFrameDef frame = ui::popupFrameOf(l);
    frame.size.y = tall;
    Object* p = nullptr;
    Object* s = ui::popupFrame(parent, frame, p);
    auto* sel = s->Add<SelectLanguage>();
    layout::Node row = layout::NodeOf(l, "BtnLang");
    row.pos.y += tall / 2;
    for (const Language& lang : langs) {
        row.name = "BtnLang-" + lang.code;
        row.value = lang.name;
        layout::Build({row}, p);
        eng::Button& b = layout::ButtonIn(p, row.name);
        sel->_rows.push_back({lang.code, &layout::ObjectIn(b.gameObject(), "Tick")});
        const std::string code = lang.code;
        b.AddListener([sel, code] { sel->OnLanguageButtonPressed(code); });
        row.pos.y -= kPitch;
    }
    layout::Node close = layout::NodeOf(l, "BtnLanguageClose");
    close.pos.y -= tall / 2;
    layout::Build({close}, p);
    layout::ButtonIn(p, close.name).AddListener([sel] { sel->OnCloseButtonPressed(); });
    return s;
}

// A long-lived popup of the popup layer, shown and hidden in place, drawn from its
// layout's panel.
Object* popupRootFromLayout(Object* layer, const layout::Screen& l, Object*& panelOut) {
    ui::PopupFrameDef frame = ui::popupFrameOf(l);
    frame.shown = ui::PopupFrameDef::Shown::EachTimeShown;
    return ui::popupFrame(layer, frame, panelOut);
}

Object* makeSettingsPopup(Object* layer) {
    const layout::Screen& l = SceneData::Layout("PopupSettings");
    Object* p = nullptr;
    Object* s = popupRootFromLayout(layer, l, p);
    auto* st = s->Add<Settingss>();
    st->_anim = p->Get<eng::Animator>();
    // The two toggles are components of their own, made before the layout's buttons.
    MakeSoundButton(p, {-150, 200});
    MakeMusicButton(p, {150, 200});
    layout::Build(l.objects, p);
    layout::ButtonIn(p, "BtnPolicy").AddListener([st] { st->Polycy(); });
    layout::ButtonIn(p, "BtnQuitGame").AddListener([st] { st->QuitGame(); });
    layout::ButtonIn(p, "BtnSettingsClose").AddListener([st] { st->OnCloseButtonPressed(); });
    return s;
}

Object* makeRatePopup(Object* layer) {
    const layout::Screen& l = SceneData::Layout("PopupRate");
    Object* p = nullptr;
    Object* s = popupRootFromLayout(layer, l, p);
    auto* r = s->Add<Rate>();
    layout::Build(l.objects, p);
    // The five stars: a tap rates, the lit star on each shows the rating.
    for (int k = 0; k < 5; ++k) {
        Object* star = p->Find("RateStar" + std::to_string(k));
        Object* lit = star ? star->Find("Lit") : nullptr;
        if (!lit) {
            std::fprintf(stderr, "blockpuzzle: the layout of PopupRate has no RateStar%d with its Lit star\n", k);
            std::abort();
        }
        r->_starRate.push_back(lit);
        star->Add<eng::Button>()->AddListener([r, k] { r->RateApp(k); });
    }
    layout::ButtonIn(p, "BtnRateSubmit").AddListener([r] { r->RateSucess(); });
    layout::ButtonIn(p, "BtnRateClose").AddListener([r] { r->ClosePoupRate(); });
    return s;
}

// ------------------------------------------------------------------ the leaderboard --

// One row: a rounded plate, the medal or the number, the name, the level, the score.
Object* makeRankRow(Object* parent, bool withLevel) {
    const layout::Screen& l = SceneData::Layout("RankRow");
    Object* row = eng::Scene::current().Create("RankRow", parent);
    row->setSize(layout::NodeOf(l, "RowPlate").size);
    auto* it = row->Add<RankItems>();
    layout::Build(l.objects, row);
    it->_imgBack = &layout::ImageIn(row, "RowPlate");
    it->_imgRankLevel = &layout::ImageIn(row, "RowMedal");
    for (const char* m : {"UI/medal1", "UI/medal2", "UI/medal3"}) it->_imgrank.push_back(ui::sprite(m));
    it->_txtNumberRanks = &layout::TextIn(row, "RowNumber");
    it->txtName = &layout::TextIn(row, "RowName");
    it->txtName->gameObject()->Add<ui::CutToFit>();  // a long name, with large text
    it->_txtlevelrRanks = &layout::TextIn(row, "RowLevel");
    it->_txtlevelrRanks->gameObject()->SetActive(withLevel);
    it->txtScore = &layout::TextIn(row, "RowScore");
    return row;
}

Object* makeRanksPopup(Object* layer) {
    const layout::Screen& l = SceneData::Layout("PopupRanks");
    Object* p = nullptr;
    Object* s = popupRootFromLayout(layer, l, p);
    layout::Build(l.objects, p);

    // The three tabs: a quiet button each, with its lit look on top while it is shown.
    const char* tabs[] = {"BtnRanksLevel", "BtnRanksTime", "BtnRanksBlast"};
    std::vector<eng::Ref<Object>> lit;
    std::vector<eng::Button*> tabButtons;
    for (const char* t : tabs) {
        eng::Button& b = layout::ButtonIn(p, t);
        lit.emplace_back(&layout::ObjectIn(b.gameObject(), std::string(t) + "-On"));
        tabButtons.push_back(&b);
    }

    // The player's name, editable; the field's label is the name's display: it mirrors
    // the typed name.
    Object* field = &layout::ObjectIn(p, "InputName");
    eng::Text* fieldText = &layout::TextIn(field, "InputNameText");
    auto* in = field->Add<eng::InputField>();
    in->textComponent = fieldText;
    in->placeholderTag = "ranks.placeholder";
    field->Add<PlayerNameInputField>()->_txtNameChange = fieldText;

    // The list: eight rows of 100 on view, scrolled by dragging.
    Object* listObj = &layout::ObjectIn(p, "RanksList");
    auto* lv = listObj->Add<eng::ListView>();

    // The component is added once its scene fields are set (Awake reads the list view).
    auto* r = s->Add<Ranks>();
    r->_btRanks = lit;
    r->_animRanks = p->Get<eng::Animator>();
    r->listView = lv;
    r->rankItem = [](Object* parent) { return makeRankRow(parent, true); };
    r->rankItemSur = [](Object* parent) { return makeRankRow(parent, false); };
    r->_txtNameOfMe = &layout::TextIn(p, "MineName");
    r->_txtNameOfMe->gameObject()->Add<ui::CutToFit>();
    r->_txtlevelOfMe = &layout::TextIn(p, "MineLevel");
    r->_txthangOfMe = &layout::TextIn(p, "MineRank");
    r->_txtScoreOfMe = &layout::TextIn(p, "MineScore");
    r->_loadingRanks = &layout::ObjectIn(listObj, "RanksLoading");
    r->_levelColumn = &layout::ObjectIn(p, "ColLevel");
    r->SetUpList();  // now that the list view is set
    for (int k = 0; k < 3; ++k)
        tabButtons[static_cast<size_t>(k)]->AddListener([r, k] {
            PlayClick();
            r->ShowRanks(k);
        });
    layout::ButtonIn(p, "BtnRanksClose").AddListener([r] { r->CloseRanks(); });
    return s;
}

Object* makeNotConnectPopup(Object* layer) {
    const layout::Screen& l = SceneData::Layout("PopupNotConnect");
    Object* p = nullptr;
    Object* s = popupRootFromLayout(layer, l, p);
    auto* nc = s->Add<UIPopupNotconnect>();
    layout::Build(l.objects, p);
    layout::ButtonIn(p, "BtnWifi").AddListener([nc] { nc->SetConnect(); });
    layout::ButtonIn(p, "BtnNotConnectClose").AddListener([nc] {
        PlayClick();
        nc->ClosePopupNotConnect();
    });
    return s;
}

// Tells popups from full screens among the names on the stack, so MainScreen and SelectMode give
// false. The rfind from position 0 is a test for a prefix: "Help-" must open the name, not just
// occur in it.
bool isPopupScreen(const std::string& n) {
    return n == "Paused" || n == "Quit-Confirm-Game" || n == "Settings" || n == "Shop" || n == "SelectLanguage" ||
           n.rfind("Help-", 0) == 0;
}
}  // namespace

void RegisterShellScreens() {
    eng::res::RegisterTemplate("Prefabs/UIScreens/MainScreen", makeMainScreen);
    eng::res::RegisterTemplate("Prefabs/UIScreens/SelectMode", makeSelectMode);
    eng::res::RegisterTemplate("Prefabs/UIScreens/Paused", makePaused);
    eng::res::RegisterTemplate("Prefabs/UIScreens/Quit-Confirm-Game", makeQuitConfirm);
    RegisterHelpScreens();
    eng::res::RegisterTemplate("Prefabs/UIScreens/Settings", makeSettingsScreen);
    eng::res::RegisterTemplate("Prefabs/UIScreens/Statistics", makeStatisticsScreen);
    eng::res::RegisterTemplate("Prefabs/UIScreens/Shop", makeShopScreen);
    eng::res::RegisterTemplate("Prefabs/UIScreens/SelectLanguage", makeSelectLanguage);
}

// Builds the four long-lived popups under one layer and hands three of them to UIMain, which must
// exist by then to receive them. The fourth is kept in g_notConnect, where makeSelectMode picks it
// up, so call this before the selection screen is built.
void BuildShellPopups(Object* layer) {
    UIMain* ui = UIMain::_UImain;
    Object* settings = makeSettingsPopup(layer);
    Object* rate = makeRatePopup(layer);
    Object* ranks = makeRanksPopup(layer);
    g_notConnect = makeNotConnectPopup(layer);
    // Without a UIMain the popups are still built, but nothing here hands them over afterwards.
    if (ui) {
        ui->_poupSeting = settings;
        ui->_Rate = rate;
        ui->_Ranks = ranks;
    }
}

std::vector<std::string> ShownPopups() {
    std::vector<std::string> out;
    if (UIMain* ui = UIMain::_UImain) {
        // The later sibling is in front.
        std::vector<Object*> shown;
        for (Object* o : std::initializer_list<Object*>{ui->_poupSeting, ui->_Rate, ui->_Quest, ui->_Ranks,
                                                        ui->_poupDksdSkill, g_notConnect.get()})
            if (o && !o->destroyed() && o->activeInHierarchy()) shown.push_back(o);
        std::sort(shown.begin(), shown.end(),
                  [](Object* a, Object* b) { return a->siblingIndex() > b->siblingIndex(); });
        for (Object* o : shown) out.push_back(o->name());
        if (QuestUI* q = QuestUI::_questUi; q && q->successShown())
            out.insert(out.begin(), q->_ShowpoupQuestSucess->name());
    }
    for (const std::string& n : ShownLevelPopups()) out.push_back(n);
    for (const std::string& n : ShownSkillPopups()) out.push_back(n);
    if (GamePlayUI* g = GamePlayUI::_gameplayui;
        g && g->_poupRive && !g->_poupRive->destroyed() && g->_poupRive->activeInHierarchy())
        out.push_back(g->_poupRive->name());
    if (StackManager* sm = StackManager::instance)
        for (const std::string& n : sm->ScreenNames())
            if (isPopupScreen(n)) out.push_back(n);
    return out;
}
