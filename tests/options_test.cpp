// The command line's numbers are read in 64 bits on every build (the browser's `long` has
// 32): a seed takes the whole range of 32 unsigned bits, a time in epoch seconds goes past
// 2038, and one past either end is refused with the flag's message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Options.hpp"

namespace {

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
