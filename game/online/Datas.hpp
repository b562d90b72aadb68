// The leaderboard record the game and the server exchange (`Datas`), the top-list reply
// (`ListDatas`) and the time reply (`GetTimeOnlineModel`), with the checks every reply
// passes before anything of it is used: a JSON object, every member present with its
// type, ids from 1 to kMaxId, scores and levels not negative, positions -1 or above 0,
// names that pass the name filter. Depends on the profile store and nlohmann-json.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace online {
// The characters a player name may hold: ASCII letters, digits and spaces.
std::string FilterName(const std::string& text);
// A name the game accepts from a reply or sends: 1 to kMaxNameLength characters that the
// filter keeps.
bool ValidName(const std::string& name);
constexpr std::size_t kMaxNameLength = 24;
constexpr std::int32_t kMaxId = 1000000000;
}  // namespace online

struct Datas {
    std::int32_t id = -1;
    std::string uname = "Player";
    std::int32_t best_score_survival = 0;
    std::int32_t best_score_bomb = 0;
    std::int32_t score_level_mode = 0;
    std::int32_t level_level_mode = 0;
    std::int32_t position = -1;

    // Filled from the profile: the stored id and name, the four stored scores.
    Datas();
    // The stored id, `useName`, the four scores 0.
    explicit Datas(const std::string& useName);
    struct Blank {};
    explicit Datas(Blank) {}
    Datas& reset();  // the four scores to 0

    // The JSON object, members in declaration order.
    std::string ToJson() const;
    // Reads a record out of a reply; nullopt with `why` set when any check fails.
    static std::optional<Datas> Parse(const std::string& text, std::string& why);
};

// `Ranks.ListDatas`: the rows in rank order and the asker's own row first in `my_index`.
struct ListDatas {
    std::vector<Datas> list;
    std::vector<Datas> my_index;
    static std::optional<ListDatas> Parse(const std::string& text, std::string& why);
};

struct GetTimeOnlineModel {
    std::int64_t epoch_time = 0;  // 64 bits: times after January 2038 are times like any other
    std::string human_date;
    static std::optional<GetTimeOnlineModel> Parse(const std::string& text, std::string& why);
};
