// Fuzz target: the readers of the leaderboard and time servers' replies. The first byte
// picks the reply (a posted record, the top list, the time), the rest is its body; what
// a reader accepts must pass every check the game relies on (ids, names, scores,
// positions, a time of 0 up to the year 9999).
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/online/Datas.hpp"

namespace {
void checkRecord(const Datas& d) {
    if (d.id < 1 || d.id > online::kMaxId || !online::ValidName(d.uname) || d.best_score_survival < 0 ||
        d.best_score_bomb < 0 || d.score_level_mode < 0 || d.level_level_mode < 0 || d.position == 0 || d.position < -1)
        __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string why;
    switch (data[0] % 3) {
        case 0:
            if (auto d = Datas::Parse(body, why)) checkRecord(*d);
            else if (why.empty()) __builtin_trap();
            break;
        case 1:
            if (auto l = ListDatas::Parse(body, why)) {
                for (const Datas& d : l->list) checkRecord(d);
                for (const Datas& d : l->my_index) checkRecord(d);
            } else if (why.empty()) {
                __builtin_trap();
            }
            break;
        default:
            if (auto t = GetTimeOnlineModel::Parse(body, why)) {
                if (t->epoch_time < 0 || t->epoch_time > 253402300799LL) __builtin_trap();
            } else if (why.empty()) {
                __builtin_trap();
            }
            break;
    }
    return 0;
}
