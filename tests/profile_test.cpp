// Tests of the player profile against a real preference file in a temporary folder: what
// a first launch writes and flushes, what a later launch reads, every Add_ operation's
// field, form and key with its flush, the log lines, and the object's lifecycle.
// Depends on: game/persist/GlobalVariables, engine/prefs, engine/scene, engine/host,
// GoogleTest.
#include "game/persist/profile/GlobalVariables.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "engine/host.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "game/persist/profile/GameControllerContent.hpp"

namespace fs = std::filesystem;
using eng::PrefStore;
using GCC = GameControllerContent;
using GV = GlobalVariables;

namespace {

// Ties a stored key to the member it is loaded into, so tests can walk the whole profile. The two
// names often differ: "_levelt" belongs to _txtlevel and "_Firsttime" to _FirstsdTime.
struct IntField {
    const char* key;
    std::int32_t GV::*field;
};

// Every int32 field with its key, in the order the profile loads them.
const std::vector<IntField> kIntFields = {
    {"checkpoint", &GV::_levelCheckPoint},
    {"leveltut", &GV::_CheckTutlevelMode},
    {"timetut", &GV::_CheckTutTimeMode},
    {"bombtut", &GV::_CheckTutBombMode},
    {"_Coin", &GV::_Coin},
    {"_CoinTime", &GV::_CoinTime},
    {"_CoinBomb", &GV::_CoinBomb},
    {"_levelt", &GV::_txtlevel},
    {"_skillrota", &GV::_sdRota},
    {"_skillbomb", &GV::_sdBomb},
    {"_Star", &GV::_Star},
    {"_raplace", &GV::_raplace},
    {"_skilltime", &GV::_sdTime},
    {"_unlockSkill", &GV::_unlockSkill},
    {"_unlockSkill1", &GV::_unlockSkill1},
    {"_unlockSkill2", &GV::_unlockSkill2},
    {"_ViewWhatvideoRive", &GV::_ViewWhatvideoRive},
    {"_ViewWhatvideotime", &GV::_ViewWhatvideoRiveTime},
    {"_ViewWhatvideobomb", &GV::_ViewWhatvideoRiveBomb},
    {"_quest1", &GV::_Q1},
    {"_quest2", &GV::_Q2},
    {"_quest3", &GV::_Q3},
    {"_quest4", &GV::_Q4},
    {"_quest5", &GV::_Q5},
    {"_quest6", &GV::_Q6},
    {"_quest7", &GV::_Q7},
    {"_quest8", &GV::_Q8},
    // "_timeSur" (float) loads here
    {"_Firstraplace", &GV::_Firstraplace},
    {"_Firsttime", &GV::_FirstsdTime},
    {"_Firstrota", &GV::_FirstsdRota},
    {"_Firstbomb", &GV::_FirstsdBomb},
    {"_checkCoinsTimeAndBomd", &GV::_checkCoinsTimeAndBomd},
};

// Gives each test its own file, scene and store. The profile is reached through global pointers
// and the scene, so SetUp has to publish them before load() and TearDown has to withdraw them.
class Profile : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/profile_test_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/prefs.db";
        // Host and log settings belong to the process and outlive a test. One that switched
        // logging off or ran a frame would otherwise affect the next.
        eng::host::Reset();
        eng::log::SetEnabled(true);
        scene_ = std::make_unique<eng::Scene>();
        eng::Scene::setCurrent(scene_.get());
        reopen();
    }
    void TearDown() override {
        // The scene goes first because it holds the profile, which works on the store. Left to the
        // member destructors the order would be the reverse, as store_ is declared last.
        scene_.reset();
        eng::Scene::setCurrent(nullptr);
        store_.reset();
        // Cleared by hand so that a later test starts with no profile published, however this one
        // ended.
        GV::_globalVariables = nullptr;
        eng::host::Reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // A new process's view of the file: whatever was not flushed is gone.
    void reopen() {
        // The new store is built first, then the assignment destroys the old one with its
        // unflushed changes. A store that is current unsets itself when destroyed, so setCurrent
        // has to come after this line.
        store_ = std::make_unique<PrefStore>(path_);
        ASSERT_EQ(store_->lastError(), "");
        PrefStore::setCurrent(store_.get());
    }
    // Adding the component loads the profile at once: tests use the fields right after this call,
    // without running a frame. The pointer is good until the object is destroyed.
    GV* load() {
        eng::Object* o = scene_->Create("GlobalVariables");
        return o->Add<GV>();
    }
    // What another reader of the file sees now.
    std::int32_t onDisk(const char* key) { return PrefStore(path_).GetInt(key, -12345); }
    // Opens a second store for a single read, so it sees what is committed and not what store_
    // still holds back. The default -12345 marks a key that is absent or of another kind.
    float onDiskFloat(const char* key) { return PrefStore(path_).GetFloat(key, -12345.f); }

    std::string dir_, path_;
    std::unique_ptr<eng::Scene> scene_;
    std::unique_ptr<PrefStore> store_;
};

}  // namespace

// These strings are the names under which values lie in players' files. A changed spelling would
// compile but leave the old values unread.
TEST(GameControllerContentKeys, OtherPartsKeysAreSpelledAsStored) {
    EXPECT_STREQ(GCC::USE_ID, "u_id");
    EXPECT_STREQ(GCC::USE_NAME, "u_name");
    EXPECT_STREQ(GCC::BEST_SCORE_SURVIVAL_PREF, "best_score_survival");
    EXPECT_STREQ(GCC::BEST_SCORE_BOMB_PREF, "best_score_bomb");
    EXPECT_STREQ(GCC::BEST_SCORE_LEVEL_PREF, "score_level_mode");
    EXPECT_STREQ(GCC::BEST_LEVEL_PREF, "level_level_mode");
    EXPECT_STREQ(GCC::TIME_SUR, "_timeSur");
    EXPECT_STREQ(GCC::SKILLBOM_GAME, "_skillbomb");
    EXPECT_STREQ(GCC::CHECKCOINSTB, "_checkCoinsTimeAndBomd");
    EXPECT_EQ(GV::MAX_TIME_MODE, 60.0f);
}

// With an empty file, loading creates each missing key with 0, except the rotate charge, which
// starts at 1 and is the one step that flushes.
TEST_F(Profile, FirstLaunchWritesEveryKeyAndFlushesOnlyAtTheRotateCharge) {
    GV* gv = load();
    EXPECT_EQ(GV::_globalVariables, gv);
    EXPECT_EQ(store_->flushCount(), 1u);
    for (const auto& f : kIntFields) {
        // Compared as std::string, because == on two char pointers would compare addresses.
        std::int32_t expected = std::string(f.key) == "_skillrota" ? 1 : 0;
        EXPECT_EQ(store_->KindOf(f.key), PrefStore::Kind::Int) << f.key;
        EXPECT_EQ(store_->GetInt(f.key, -1), expected) << f.key;
        EXPECT_EQ(gv->*f.field, expected) << f.key;
    }
    EXPECT_EQ(store_->KindOf("_timeSur"), PrefStore::Kind::Float);
    // On a first launch the stored time and the field differ: the key gets 0 while the field
    // starts at 60. The next test shows what a second launch makes of it.
    EXPECT_EQ(store_->GetFloat("_timeSur", -1.f), 0.0f);
    EXPECT_EQ(gv->_timeSur, 60.0f);
    // 32 ints and the float "_timeSur" make 33 keys.
    EXPECT_EQ(store_->Keys().size(), kIntFields.size() + 1);
    EXPECT_FALSE(gv->_checkQ3 || gv->_checkQ4 || gv->_checkQ5);

    // The one flush happened at "_skillrota": it took the keys before it, and none after.
    reopen();
    // These are the first nine entries of kIntFields, up to and including "_skillrota", in the
    // sorted order Keys returns: by byte value, so capitals come before the underscore and that
    // before small letters.
    std::vector<std::string> expected = {"_Coin",   "_CoinBomb",  "_CoinTime", "_levelt", "_skillrota",
                                         "bombtut", "checkpoint", "leveltut",  "timetut"};
    EXPECT_EQ(store_->Keys(), expected);
    EXPECT_EQ(store_->GetInt("_skillrota"), 1);
}

TEST_F(Profile, LaterLaunchReadsTheStoredZeroTime) {
    load();
    // Without this Save just the nine keys flushed by the load itself would be in the file, and
    // the second load would again find keys missing.
    store_->Save();
    // Removes the first profile before the next load creates another object of the same name in
    // the same scene.
    scene_->DestroyImmediate(scene_->Find("GlobalVariables"));
    reopen();
    GV* gv = load();
    // The 60 applies only when the key is missing. Here it exists with 0, so the field takes the
    // 0.
    EXPECT_EQ(gv->_timeSur, 0.0f);
    EXPECT_EQ(gv->_sdRota, 1);
    EXPECT_EQ(store_->flushCount(), 0u);  // nothing missing, nothing written
}

TEST_F(Profile, LoadReadsEveryStoredValueAndLeavesUnknownKeysAlone) {
    // Each key gets a number of its own, 100 plus its index, so a field loaded from the wrong key
    // shows up.
    for (size_t i = 0; i < kIntFields.size(); ++i)
        store_->SetInt(kIntFields[i].key, static_cast<std::int32_t>(100 + i));
    // Replaces the 110 that the loop gave to "_Star", which has index 10.
    store_->SetInt("_Star", -7);  // not range-checked
    store_->SetFloat("_timeSur", 12.5f);
    // From here on come keys the profile does not load, of both int and text kind. They stand for
    // other data in the same file, which a load must leave alone.
    store_->SetInt("u_id", 42);
    store_->SetString("u_name", "Ana");
    store_->SetInt("isSoundEnabled", 1);
    store_->SetInt("TIMEQ33", 1700000000);
    store_->SetString("Player", "saved board");
    store_->Save();
    reopen();
    // Taken before the load, so that a key added or removed by it makes the lists differ.
    const auto before = store_->Keys();

    GV* gv = load();
    for (size_t i = 0; i < kIntFields.size(); ++i) {
        std::int32_t expected = std::string(kIntFields[i].key) == "_Star" ? -7 : static_cast<std::int32_t>(100 + i);
        EXPECT_EQ(gv->*kIntFields[i].field, expected) << kIntFields[i].key;
    }
    EXPECT_EQ(gv->_timeSur, 12.5f);
    EXPECT_EQ(store_->flushCount(), 0u);
    EXPECT_EQ(store_->Keys(), before);
    EXPECT_EQ(store_->GetInt("u_id"), 42);
    EXPECT_EQ(store_->GetString("u_name"), "Ana");
    EXPECT_EQ(store_->GetInt("isSoundEnabled"), 1);
    EXPECT_EQ(store_->GetInt("TIMEQ33"), 1700000000);
    EXPECT_EQ(store_->GetString("Player"), "saved board");
}

namespace {
// What an operation does with its argument. With a start of 24 and an argument of 7, Add gives 31,
// Subtract 17 and Set 7.
enum class Form { Add, Subtract, Set };
// One row of the table below: the operation, the member and key it must change, and the arithmetic
// expected of it.
struct IntOp {
    const char* name;
    void (GV::*op)(std::int32_t);
    std::int32_t GV::*field;
    const char* key;
    Form form;
};
// Lets GoogleTest print the operation's name in place of the raw bytes of its member pointers.
void PrintTo(const IntOp& o, std::ostream* os) { *os << o.name; }

// The form column goes by behaviour and not by the name: Add_Checkpoint replaces its value, and
// SetCheckPointLevelBasic works on _txtlevel, not on _levelCheckPoint. A new operation on an int
// field needs a row here to be covered.
const IntOp kIntOps[] = {
    {"Add_Coin", &GV::Add_Coin, &GV::_Coin, "_Coin", Form::Add},
    {"Add_CoinReset", &GV::Add_CoinReset, &GV::_Coin, "_Coin", Form::Set},
    {"Add_CoinTru", &GV::Add_CoinTru, &GV::_Coin, "_Coin", Form::Subtract},
    {"Add_Cointime", &GV::Add_Cointime, &GV::_CoinTime, "_CoinTime", Form::Add},
    {"Add_CoinResettime", &GV::Add_CoinResettime, &GV::_CoinTime, "_CoinTime", Form::Set},
    {"Add_CoinBomb", &GV::Add_CoinBomb, &GV::_CoinBomb, "_CoinBomb", Form::Add},
    {"Add_CoinResetbomb", &GV::Add_CoinResetbomb, &GV::_CoinBomb, "_CoinBomb", Form::Set},
    {"Add_txtlevel", &GV::Add_txtlevel, &GV::_txtlevel, "_levelt", Form::Add},
    {"SetCheckPointLevelBasic", &GV::SetCheckPointLevelBasic, &GV::_txtlevel, "_levelt", Form::Set},
    {"Add_Checkpoint", &GV::Add_Checkpoint, &GV::_levelCheckPoint, "checkpoint", Form::Set},
    {"Add_Star", &GV::Add_Star, &GV::_Star, "_Star", Form::Add},
    {"Add_truStar", &GV::Add_truStar, &GV::_Star, "_Star", Form::Subtract},
    {"Add_plusRaplace", &GV::Add_plusRaplace, &GV::_raplace, "_raplace", Form::Add},
    {"Add_truRaplace", &GV::Add_truRaplace, &GV::_raplace, "_raplace", Form::Subtract},
    {"Add_plusTime", &GV::Add_plusTime, &GV::_sdTime, "_skilltime", Form::Add},
    {"Add_truTime", &GV::Add_truTime, &GV::_sdTime, "_skilltime", Form::Subtract},
    {"Add_plusROta", &GV::Add_plusROta, &GV::_sdRota, "_skillrota", Form::Add},
    {"Add_truRota", &GV::Add_truRota, &GV::_sdRota, "_skillrota", Form::Subtract},
    {"Add_plusBomb", &GV::Add_plusBomb, &GV::_sdBomb, "_skillbomb", Form::Add},
    {"Add_truBomb", &GV::Add_truBomb, &GV::_sdBomb, "_skillbomb", Form::Subtract},
    {"Add_unlockSkill", &GV::Add_unlockSkill, &GV::_unlockSkill, "_unlockSkill", Form::Add},
    {"Add_unlockSkill1", &GV::Add_unlockSkill1, &GV::_unlockSkill1, "_unlockSkill1", Form::Add},
    {"Add_unlockSkill2", &GV::Add_unlockSkill2, &GV::_unlockSkill2, "_unlockSkill2", Form::Add},
    {"Add_Firstraplace", &GV::Add_Firstraplace, &GV::_Firstraplace, "_Firstraplace", Form::Add},
    {"Add_FirstsdTime", &GV::Add_FirstsdTime, &GV::_FirstsdTime, "_Firsttime", Form::Add},
    {"Add_FirstsdRota", &GV::Add_FirstsdRota, &GV::_FirstsdRota, "_Firstrota", Form::Add},
    {"Add_FirstsdBomb", &GV::Add_FirstsdBomb, &GV::_FirstsdBomb, "_Firstbomb", Form::Add},
    {"Add_ViewWhatvideoRive", &GV::Add_ViewWhatvideoRive, &GV::_ViewWhatvideoRive, "_ViewWhatvideoRive", Form::Set},
    {"Add_ViewWhatvideoRiveTime", &GV::Add_ViewWhatvideoRiveTime, &GV::_ViewWhatvideoRiveTime, "_ViewWhatvideotime",
     Form::Set},
    {"Add_ViewWhatvideoRiveBomd", &GV::Add_ViewWhatvideoRiveBomd, &GV::_ViewWhatvideoRiveBomb, "_ViewWhatvideobomb",
     Form::Set},
    {"Add__Q1", &GV::Add__Q1, &GV::_Q1, "_quest1", Form::Add},
    {"Add__Q2", &GV::Add__Q2, &GV::_Q2, "_quest2", Form::Add},
    {"Add__Q3", &GV::Add__Q3, &GV::_Q3, "_quest3", Form::Add},
    {"Add__Q4", &GV::Add__Q4, &GV::_Q4, "_quest4", Form::Add},
    {"Add__Q5", &GV::Add__Q5, &GV::_Q5, "_quest5", Form::Add},
    {"Add__Q6", &GV::Add__Q6, &GV::_Q6, "_quest6", Form::Add},
    {"Add__Q7", &GV::Add__Q7, &GV::_Q7, "_quest7", Form::Add},
    {"Add__Q8", &GV::Add__Q8, &GV::_Q8, "_quest8", Form::Add},
    {"Add_Q1Reset", &GV::Add_Q1Reset, &GV::_Q1, "_quest1", Form::Set},
    {"Add_Q2Reset", &GV::Add_Q2Reset, &GV::_Q2, "_quest2", Form::Set},
    {"Add_Q3Reset", &GV::Add_Q3Reset, &GV::_Q3, "_quest3", Form::Set},
    {"Add_Q4Reset", &GV::Add_Q4Reset, &GV::_Q4, "_quest4", Form::Set},
    {"Add_Q5Reset", &GV::Add_Q5Reset, &GV::_Q5, "_quest5", Form::Set},
    {"Add_Q7Reset", &GV::Add_Q7Reset, &GV::_Q7, "_quest7", Form::Set},
    {"Add_Q8Reset", &GV::Add_Q8Reset, &GV::_Q8, "_quest8", Form::Set},
    {"Add_CoinPlayTimeBlomb", &GV::Add_CoinPlayTimeBlomb, &GV::_checkCoinsTimeAndBomd, "_checkCoinsTimeAndBomd",
     Form::Set},
    {"Add_tutlevel", &GV::Add_tutlevel, &GV::_CheckTutlevelMode, "leveltut", Form::Set},
    {"Add_tutTimeMode", &GV::Add_tutTimeMode, &GV::_CheckTutTimeMode, "timetut", Form::Set},
    {"Add_tutBombMode", &GV::Add_tutBombMode, &GV::_CheckTutBombMode, "bombtut", Form::Set},
};

// Profile already derives from ::testing::Test, so just the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ProfileIntOp : public Profile, public ::testing::WithParamInterface<IntOp> {};
}  // namespace

TEST_P(ProfileIntOp, ChangesItsFieldStoresItsKeyAndFlushes) {
    const IntOp& op = GetParam();
    GV* gv = load();
    // Every field and key starts at a value of its own, so a wrong target shows.
    for (size_t i = 0; i < kIntFields.size(); ++i) {
        // Starts run from 20 to 51, so the 7 that a Set leaves behind cannot be mistaken for an
        // untouched start.
        gv->*kIntFields[i].field = static_cast<std::int32_t>(20 + i);
        // Field and key start out equal, so the expected result is the same whether an operation
        // works from the member or from the store.
        store_->SetInt(kIntFields[i].key, static_cast<std::int32_t>(20 + i));
    }
    gv->_timeSur = 33.f;
    store_->SetFloat("_timeSur", 33.f);
    // Flushes the preparation, leaving the operation's own change as the one thing for the next
    // flush.
    store_->Save();
    const std::int32_t start = gv->*op.field;
    const std::int32_t expected = op.form == Form::Add ? start + 7 : op.form == Form::Subtract ? start - 7 : 7;
    const auto flushes = store_->flushCount();
    // Some operations write a log line; switching the log off around the call keeps those out of
    // the test output.
    eng::log::SetEnabled(false);

    (gv->*op.op)(7);

    eng::log::SetEnabled(true);
    EXPECT_EQ(gv->*op.field, expected);
    EXPECT_EQ(store_->GetInt(op.key), expected);
    // Exactly one flush more: none would lose the change in a crash, and two would commit twice
    // for one operation.
    EXPECT_EQ(store_->flushCount(), flushes + 1);
    // Read through a second store, which shows that the value reached the file and not just
    // store_'s memory.
    EXPECT_EQ(onDisk(op.key), expected);
    for (size_t i = 0; i < kIntFields.size(); ++i) {
        // Members are compared and not keys, so the one field the operation may change is left out
        // of the check for untouched ones.
        if (kIntFields[i].field == op.field) continue;
        EXPECT_EQ(gv->*kIntFields[i].field, static_cast<std::int32_t>(20 + i)) << kIntFields[i].key;
        EXPECT_EQ(store_->GetInt(kIntFields[i].key), static_cast<std::int32_t>(20 + i)) << kIntFields[i].key;
    }
    EXPECT_EQ(gv->_timeSur, 33.f);
    // An operation that stored under a misspelled key would raise the count from 33 to 34.
    EXPECT_EQ(store_->Keys().size(), kIntFields.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(Every, ProfileIntOp, ::testing::ValuesIn(kIntOps),
                         [](const auto& info) { return std::string(info.param.name); });

// The time is the profile's one float. Results are compared exactly, so a detour through an
// integer or a rounded text would show.
TEST_F(Profile, TimeOperationsKeepTheFloat) {
    GV* gv = load();
    struct Case {
        void (GV::*op)(float);
        float start, value, expected;
    };
    // Adding stops at 60, so 50 + 20 gives 60, but subtracting has no floor: 1 - 3 gives -2. The
    // 7.25f - 0.1f is left to float arithmetic, as its result has no short exact decimal.
    const Case cases[] = {
        {&GV::Add_Timesur, 7.25f, 2.5f, 9.75f},
        {&GV::Add_Timesur, 50.f, 20.f, 60.f},  // capped before it is stored
        {&GV::Add_TruTimesur, 7.25f, 0.1f, 7.25f - 0.1f},
        {&GV::Add_TruTimesur, 1.f, 3.f, -2.f},
        {&GV::Add_Timesur60, 7.25f, 60.f, 60.f},
    };
    eng::log::SetEnabled(false);
    for (const auto& c : cases) {
        // Only the member is set, while the store keeps the previous case's result, so the
        // operation has to calculate from the member.
        gv->_timeSur = c.start;
        const auto flushes = store_->flushCount();
        (gv->*c.op)(c.value);
        EXPECT_EQ(gv->_timeSur, c.expected);
        // Whole results such as 60 and -2 must be stored as floats too; under another kind the
        // next load would read the default.
        EXPECT_EQ(store_->KindOf("_timeSur"), PrefStore::Kind::Float);
        EXPECT_EQ(store_->flushCount(), flushes + 1);
        EXPECT_EQ(onDiskFloat("_timeSur"), c.expected);
    }
}

// Spending is not checked against the balance: 5 - 8 is stored as -3, and a caller that wants to
// refuse the purchase has to compare first.
TEST_F(Profile, BuyingMoreStarsThanHeldLeavesANegativeBalanceStored) {
    GV* gv = load();
    gv->Add_Star(5);
    gv->Add_truStar(8);
    EXPECT_EQ(gv->_Star, -3);
    EXPECT_EQ(onDisk("_Star"), -3);
}

TEST_F(Profile, DemoSkillAddsTenStarsAndFlushes) {
    GV* gv = load();
    gv->Add_Star(4);
    const auto flushes = store_->flushCount();
    // 4 + 10 gives 14, in memory and on disk, with a single flush.
    gv->DemoSkill();
    EXPECT_EQ(gv->_Star, 14);
    EXPECT_EQ(store_->flushCount(), flushes + 1);
    EXPECT_EQ(onDisk("_Star"), 14);
}

// Additions and subtractions stop at the limits of int32, where plain signed arithmetic would be
// undefined behaviour.
TEST_F(Profile, CountersStopAtTheEndsOfTheRangeInsteadOfOverflowing) {
    GV* gv = load();
    gv->Add_Coin(std::numeric_limits<std::int32_t>::max());
    gv->Add_Coin(1);
    EXPECT_EQ(gv->_Coin, std::numeric_limits<std::int32_t>::max());
    // From the maximum, the first subtraction gives 0, the second gives the minimum plus 1, and
    // the third would pass the end and stops at the minimum.
    gv->Add_CoinTru(std::numeric_limits<std::int32_t>::max());
    gv->Add_CoinTru(std::numeric_limits<std::int32_t>::max());
    gv->Add_CoinTru(std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(gv->_Coin, std::numeric_limits<std::int32_t>::min());
}

TEST_F(Profile, LogLines) {
    GV* gv = load();
    // Set directly so that the level line has a known sum: 3 + 2 is logged as 5, the new total and
    // not the amount added.
    gv->_txtlevel = 3;
    ::testing::internal::CaptureStderr();
    gv->Add_CoinResettime(5);
    gv->Add_txtlevel(2);
    gv->Add_Timesur(1.f);
    gv->Add_Coin(1);  // says nothing
    // The whole output is compared letter for letter, so order, spelling and the silence of
    // Add_Coin are all fixed by this test.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Reset score survial mode: 5\nLevel: 5\ntime ++++++++++++++++++++++++\n");

    // With the log off, an operation that printed above must write nothing at all. SetUp turns the
    // log on again for the next test.
    eng::log::SetEnabled(false);
    ::testing::internal::CaptureStderr();
    gv->Add_txtlevel(1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(Profile, FirstFrameKeepsTheScreenOnAndDestroyUnpublishes) {
    GV* gv = load();
    EXPECT_EQ(eng::host::sleepTimeout(), 0);  // not before the first frame
    // One frame is enough: the sleep setting is made during the first Tick and not while the
    // component is added.
    scene_->Tick(1.f / 60);
    EXPECT_EQ(eng::host::sleepTimeout(), eng::host::kNeverSleep);
    EXPECT_EQ(GV::_globalVariables, gv);
    // gv must not be used after this call. The published pointer has to be null at once, without
    // another frame, so that other code cannot reach the destroyed profile.
    scene_->DestroyImmediate(gv->gameObject());
    EXPECT_EQ(GV::_globalVariables, nullptr);
}
