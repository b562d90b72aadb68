/*
 * Builds the record that goes to the leaderboard and turns reply text into checked records.
 * Reading runs in layers: parseObject turns the text into a JSON object, then fromJson or the
 * member checks test its contents, and a value is returned only when all of them pass. The first
 * failing check writes its reason to `why` and ends the read, so a caller gets a complete record
 * or nullopt. Two constructors read the current profile store; the parsing path does not touch it.
 */
#include "game/online/Datas.hpp"

#include <nlohmann/json.hpp>

#include "engine/prefs.hpp"
#include "game/persist/profile/GameControllerContent.hpp"

using nlohmann::json;
using K = GameControllerContent;

namespace online {
// Works byte by byte, so a letter outside ASCII loses all of its UTF-8 bytes: "Zoë 1" becomes "Zo
// 1". The result may be empty, and it is not cut to kMaxNameLength.
std::string FilterName(const std::string& text) {
    std::string out;
    for (unsigned char c : text)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')
            out += static_cast<char>(c);
    return out;
}
bool ValidName(const std::string& name) {
    // The filter only drops bytes, so an equal result means that nothing was dropped. size()
    // counts bytes, which are characters here since only ASCII passes.
    return !name.empty() && name.size() <= kMaxNameLength && FilterName(name) == name;
}
}  // namespace online

Datas::Datas() {
    auto& p = eng::PrefStore::current();
    // -1 means that no id is stored; it cannot clash with an id from a reply, as fromJson demands
    // at least 1.
    id = p.GetInt(K::USE_ID, -1);
    uname = p.GetString(K::USE_NAME, "Player");
    best_score_survival = p.GetInt(K::BEST_SCORE_SURVIVAL_PREF, 0);
    best_score_bomb = p.GetInt(K::BEST_SCORE_BOMB_PREF, 0);
    score_level_mode = p.GetInt(K::BEST_SCORE_LEVEL_PREF, 0);
    level_level_mode = p.GetInt(K::BEST_LEVEL_PREF, 0);
}

Datas::Datas(const std::string& useName) : uname(useName) { id = eng::PrefStore::current().GetInt(K::USE_ID, -1); }

// Keeps the id, name and position, and returns the object so that calls can be chained.
Datas& Datas::reset() {
    best_score_survival = best_score_bomb = score_level_mode = level_level_mode = 0;
    return *this;
}

// json(uname).dump() supplies the quotes and escapes of the name. With no id stored the text holds
// "id":-1, which Parse refuses, so not every record written here can be read back.
std::string Datas::ToJson() const {
    // Written by hand to keep the members in declaration order.
    return "{\"id\":" + std::to_string(id) + ",\"uname\":" + json(uname).dump() +
           ",\"best_score_survival\":" + std::to_string(best_score_survival) +
           ",\"best_score_bomb\":" + std::to_string(best_score_bomb) +
           ",\"score_level_mode\":" + std::to_string(score_level_mode) +
           ",\"level_level_mode\":" + std::to_string(level_level_mode) + ",\"position\":" + std::to_string(position) +
           "}";
}

namespace {
bool readInt64(const json& o, const char* key, std::int64_t lo, std::int64_t hi, std::int64_t& out, std::string& why) {
    auto it = o.find(key);
    if (it == o.end()) {
        why = std::string("missing ") + key;
        return false;
    }
    // The parser holds 5.0 and 1e3 as floating-point numbers, so they are refused although their
    // values are whole.
    if (!it->is_number_integer()) {
        why = std::string(key) + " is not a whole number";
        return false;
    }
    // An unsigned value above `hi` becomes hi + 1, so that the range test below refuses it. Cast
    // directly, 18446744073709551615 would turn into -1, which "position" accepts. The sum needs
    // `hi` below the largest 64-bit value, as it is for each caller here.
    std::int64_t v = it->is_number_unsigned() ? (it->get<std::uint64_t>() > static_cast<std::uint64_t>(hi)
                                                     ? hi + 1
                                                     : static_cast<std::int64_t>(it->get<std::uint64_t>()))
                                              : it->get<std::int64_t>();
    if (v < lo || v > hi) {
        why = std::string(key) + " out of range: " + it->dump();
        return false;
    }
    out = v;
    return true;
}
// The cast loses nothing as long as `lo` and `hi` fit in 32 bits. On failure `out` keeps its
// value.
bool readInt(const json& o, const char* key, std::int64_t lo, std::int64_t hi, std::int32_t& out, std::string& why) {
    std::int64_t v = 0;
    if (!readInt64(o, key, lo, hi, v, why)) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

std::optional<Datas> fromJson(const json& o, std::string& why) {
    if (!o.is_object()) {
        why = "a record is not an object";
        return std::nullopt;
    }
    // Starts from the member defaults; the default constructor would read the player's own profile
    // for each row of a list.
    Datas d{Datas::Blank{}};
    constexpr std::int64_t kMaxScore = 2147483647;
    if (!readInt(o, "id", 1, online::kMaxId, d.id, why)) return std::nullopt;
    auto n = o.find("uname");
    if (n == o.end() || !n->is_string()) {
        why = "uname missing or not text";
        return std::nullopt;
    }
    d.uname = n->get<std::string>();
    if (!online::ValidName(d.uname)) {
        why = "uname fails the name filter";
        return std::nullopt;
    }
    if (!readInt(o, "best_score_survival", 0, kMaxScore, d.best_score_survival, why) ||
        !readInt(o, "best_score_bomb", 0, kMaxScore, d.best_score_bomb, why) ||
        !readInt(o, "score_level_mode", 0, kMaxScore, d.score_level_mode, why) ||
        !readInt(o, "level_level_mode", 0, kMaxScore, d.level_level_mode, why) ||
        !readInt(o, "position", -1, kMaxScore, d.position, why))
        return std::nullopt;
    // The range above has to let -1 through, so the 0 between it and the first place needs its own
    // test.
    if (d.position == 0) {
        why = "position 0";
        return std::nullopt;
    }
    return d;
}

std::optional<json> parseObject(const std::string& text, std::string& why) {
    // With exceptions off, malformed text gives a discarded value instead of a throw.
    json j = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) {
        why = "not JSON";
        return std::nullopt;
    }
    if (!j.is_object()) {
        why = "not a JSON object";
        return std::nullopt;
    }
    return j;
}
}  // namespace

std::optional<Datas> Datas::Parse(const std::string& text, std::string& why) {
    auto j = parseObject(text, why);
    if (!j) return std::nullopt;
    return fromJson(*j, why);
}

std::optional<ListDatas> ListDatas::Parse(const std::string& text, std::string& why) {
    auto j = parseObject(text, why);
    if (!j) return std::nullopt;
    ListDatas out;
    for (auto [key, dest] : {std::pair{"list", &out.list}, std::pair{"my_index", &out.my_index}}) {
        auto it = j->find(key);
        if (it == j->end() || !it->is_array()) {
            why = std::string(key) + " missing or not a list";
            return std::nullopt;
        }
        // One bad row refuses the whole reply, with a reason such as "my_index: missing id". An
        // empty array passes, so `my_index` may have no first row.
        for (const auto& e : *it) {
            auto d = fromJson(e, why);
            if (!d) {
                why = std::string(key) + ": " + why;
                return std::nullopt;
            }
            dest->push_back(*d);
        }
    }
    return out;
}

std::optional<GetTimeOnlineModel> GetTimeOnlineModel::Parse(const std::string& text, std::string& why) {
    auto j = parseObject(text, why);
    if (!j) return std::nullopt;
    GetTimeOnlineModel m;
    // Up to the last second of the year 9999.
    if (!readInt64(*j, "epoch_time", 0, 253402300799LL, m.epoch_time, why)) return std::nullopt;
    // The date is only checked to be text; it is not compared with epoch_time.
    auto h = j->find("human_date");
    if (h == j->end() || !h->is_string()) {
        why = "human_date missing or not text";
        return std::nullopt;
    }
    m.human_date = h->get<std::string>();
    return m;
}
