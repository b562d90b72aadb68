// The command line's numbers are read in 64 bits on every build (the browser's `long` has
// 32): a seed takes the whole range of 32 unsigned bits, a time in epoch seconds goes past
// 2038, and one past either end is refused with the flag's message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Options.hpp"

namespace {

// Runs ParseOptions on argument lists made in the tests and checks the fields it fills or the
// message it leaves. parse builds what main would get: the program's name first, then pointers
// into its own copy of the strings, then a null that the count leaves out. The name is inserted
// before a pointer is taken, as an insertion could move the strings, and the copy lives until
// ParseOptions has returned. An empty result means the line was refused, and error then holds the
// reason.
std::optional<Options> parse(std::vector<std::string> args, std::string& error) {
    args.insert(args.begin(), "blockpuzzle");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return ParseOptions(static_cast<int>(args.size()), argv.data(), error);
}

struct SeedCase {
    const char* text;
    bool ok;
    std::uint32_t seed;
};

TEST(CommandLine, SeedsTakeTheWholeUnsignedRangeAndNoMore) {
    // Both sides of the limits are tried: 2147483648 is the first value past signed 32 bits and
    // must pass, 4294967295 is the last seed and 4294967296 the first one refused. -4294967295
    // would wrap to 1 in unsigned 32 bits, so the sign has to be refused, not converted.
    const SeedCase cases[] = {
        {"0", true, 0u},
        {"2147483647", true, 2147483647u},
        {"2147483648", true, 2147483648u},
        {"3000000000", true, 3000000000u},
        {"4294967295", true, 4294967295u},
        {"4294967296", false, 0},
        {"9223372036854775807", false, 0},
        {"9223372036854775808", false, 0},  // past 64 bits
        {"-1", false, 0},
        {"-4294967295", false, 0},
        {"12x", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        auto o = parse({"--seed", c.text}, error);
        if (c.ok) {
            ASSERT_TRUE(o) << error;
            // The seed is an optional inside the optional result, so both are checked before it is
            // read.
            ASSERT_TRUE(o->seed);
            EXPECT_EQ(*o->seed, c.seed);
        } else {
            EXPECT_FALSE(o);
            EXPECT_NE(error.find("--seed"), std::string::npos) << error;
        }
    }
}

TEST(CommandLine, TimesGoPast2038UpToTheYear9999) {
    std::string error;
    // The first two values lie on either side of the signed 32-bit limit; 253402300799 is the last
    // time accepted, and the next second is refused below.
    for (long long t : {2147483647LL, 2147483648LL, 4102444800LL, 253402300799LL}) {
        auto o = parse({"--now", std::to_string(t)}, error);
        ASSERT_TRUE(o) << t << ": " << error;
        EXPECT_EQ(o->now, t);
    }
    for (const char* bad : {"253402300800", "-1", "99999999999999999999"}) {
        EXPECT_FALSE(parse({"--now", bad}, error)) << bad;
        EXPECT_NE(error.find("--now"), std::string::npos) << error;
    }
}

}  // namespace

// Every flag that takes a value lands in its own field, and a bad or missing value, a
// flag that goes with --bot alone and an unknown flag each stop the start with the
// flag's own words.
struct FlagCase {
    std::vector<std::string> args;
    const char* error;  // "" when the line is good
};

TEST(CommandLine, EachFlagGoesToItsFieldOrSaysWhatIsWrong) {
    // --data-dir does not take the flag after it as its folder, while --frames takes -1 and
    // refuses it as a number. The line with a zero for --bot-game-seconds also gives --bot, so
    // that the value is at fault and not the missing flag.
    const FlagCase bad[] = {
        {{"--frames", "-1"}, "--frames: not a frame count: -1"},
        {{"--bot", "0"}, "--bot: not a number of games: 0"},
        {{"--bot", "1", "--bot-game-seconds", "0"}, "--bot-game-seconds: not a number of seconds: 0"},
        {{"--trace"}, "--trace needs a file"},
        {{"--data-dir", "--headless"}, "--data-dir needs a folder"},
        {{"--mode", "arcade"}, "--mode: expected level, time or blast, got arcade"},
        {{"--bot", "1", "--bot-skill", "robot"}, "--bot-skill: expected greedy, plan or person, got robot"},
        {{"--size", "80x960"}, "--size: expected WIDTHxHEIGHT, got 80x960"},
        {{"--token", "a$b"}, "--token: "},
        {{"--bot-skill", "plan"}, "--bot-skill goes with --bot"},
        {{"--bot-game-seconds", "5"}, "--bot-game-seconds goes with --bot"},
        {{"--watch"}, "--watch goes with --bot"},
        {{"--bogus"}, "unknown option: --bogus (see --help)"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.args[0]);
        std::string error;
        EXPECT_FALSE(parse(c.args, error));
        // rfind from position 0 matches only at the start, so an entry can give just the beginning
        // of a message, as the --token one does.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    std::string error;
    // --bot is on the line because the two flags after it are refused without it. -h sets a field
    // like the others and does not make the result empty.
    auto o = parse({"--headless",
                    "--frames",
                    "12",
                    "--data-dir",
                    "d",
                    "--script",
                    "s",
                    "--dump-state",
                    "j",
                    "--trace",
                    "t",
                    "--set-prefs",
                    "p",
                    "--screenshot",
                    "i",
                    "--mode",
                    "blast",
                    "--bot",
                    "3",
                    "--bot-skill",
                    "person",
                    "--bot-game-seconds",
                    "60",
                    "--size",
                    "600x1000",
                    "--time-base",
                    "http://127.0.0.1:1",
                    "--reduced-motion",
                    "--stats",
                    "--print-prefs",
                    "-h"},
                   error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless && o->reducedMotion && o->stats && o->printPrefs && o->help);
    EXPECT_EQ(o->frames, 12);
    EXPECT_EQ(o->dataDir, "d");
    EXPECT_EQ(o->script, "s");
    EXPECT_EQ(o->dumpState, "j");
    EXPECT_EQ(o->trace, "t");
    EXPECT_EQ(o->setPrefs, "p");
    EXPECT_EQ(o->screenshot, "i");
    EXPECT_TRUE(o->mode == GameMode::BLAST);
    EXPECT_EQ(o->botGames, 3);
    EXPECT_TRUE(o->botPerson);
    EXPECT_EQ(o->botGameSeconds, 60);
    EXPECT_EQ(o->width, 600);
    EXPECT_EQ(o->height, 1000);
    EXPECT_EQ(o->timeBase, "http://127.0.0.1:1");
}
