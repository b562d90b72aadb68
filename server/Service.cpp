#include "server/Service.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <nlohmann/json.hpp>
#include <vector>

using nlohmann::json;

namespace lbserver {
namespace {

constexpr std::size_t kMaxName = 24;
constexpr long long kMaxScore = 2147483647;
constexpr int kMaxRows = 100;
constexpr std::size_t kMaxBatch = 256;

bool validName(const std::string& n) {
    if (n.empty() || n.size() > kMaxName) return false;
    for (unsigned char c : n)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')) return false;
    return true;
}

Response reply(int status, const json& body) {
    return Response{status, body.dump(-1, ' ', false, json::error_handler_t::replace)};
}
Response refuse(int status, const std::string& why) { return reply(status, json{{"error", why}}); }

json toJson(const Player& p, long long position) {
    return json{{"id", p.id},
                {"uname", p.uname},
                {"best_score_survival", p.s[0]},
                {"best_score_bomb", p.s[1]},
                {"score_level_mode", p.s[2]},
                {"level_level_mode", p.s[3]},
                {"position", position}};
}

// A JSON string of `text`: printable ASCII as it is (quotes and backslashes escaped), any
// other through the JSON library, with bytes that are not UTF-8 replaced.
void appendString(std::string& out, const std::string& text) {
    bool plain = true;
    for (unsigned char c : text)
        if (c < 0x20 || c >= 0x7f) plain = false;
    if (!plain) {
        out += json(text).dump(-1, ' ', false, json::error_handler_t::replace);
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}
// A row of a top list, as toJson(p, position).dump() writes it, without the tree of
// values: a hundred of them go out with each top list.
void appendRow(std::string& out, const Player& p, long long position) {
    out += "{\"best_score_bomb\":" + std::to_string(p.s[1]) + ",\"best_score_survival\":" + std::to_string(p.s[0]) +
           ",\"id\":" + std::to_string(p.id) + ",\"level_level_mode\":" + std::to_string(p.s[3]) +
           ",\"position\":" + std::to_string(position) + ",\"score_level_mode\":" + std::to_string(p.s[2]) +
           ",\"uname\":";
    appendString(out, p.uname);
    out += '}';
}

bool number(const std::string& s, long long lo, long long hi, long long& out) {
    if (s.empty() || s.size() > 12) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    out = std::stoll(s);
    return out >= lo && out <= hi;
}
bool intMember(const json& o, const char* key, long long lo, long long hi, long long& out) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_number_integer()) return false;
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(hi)) return false;
    out = it->get<long long>();
    return out >= lo && out <= hi;
}
std::string kindOf(const std::string& describe) { return describe.substr(0, describe.find(' ')); }

}  // namespace

std::vector<std::string> PathSegments(const std::string& path) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : path) {
        if (c == '/') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else cur += c;
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

bool SameSecret(const std::string& a, const std::string& b) {
    const std::size_t n = a.size() > b.size() ? a.size() : b.size();
    volatile unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff = static_cast<unsigned char>(diff | (x ^ y));
    }
    return diff == 0;
}

// As many committers as the store takes writes at once (or fewer, when asked): while one
// batch waits for its sync, the next is gathered and sent.
GroupCommit::GroupCommit(Store& store, Ranks& ranks, int committers) : store_(store), ranks_(ranks) {
    const int writers = std::max(1, store.Writers());
    const int n = committers > 0 ? std::min(committers, writers) : writers;
    for (int i = 0; i < n; ++i) threads_.emplace_back([this] { loop(); });
}

GroupCommit::~GroupCommit() {
    {
        std::lock_guard<std::mutex> g(mu_);
        stop_ = true;
    }
    work_.notify_all();
    for (auto& t : threads_) t.join();
}

std::optional<Player> GroupCommit::Write(const Player& p) {
    Slot s;
    s.in = p;
    std::unique_lock<std::mutex> g(mu_);
    queue_.push_back(&s);
    work_.notify_one();
    s.cv.wait(g, [&] { return s.done; });
    return s.out;
}

void GroupCommit::loop() {
    std::unique_lock<std::mutex> g(mu_);
    for (;;) {
        work_.wait(g, [&] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, nothing left
        std::vector<Slot*> batch;
        while (!queue_.empty() && batch.size() < kMaxBatch) {
            batch.push_back(queue_.front());
            queue_.pop_front();
        }
        g.unlock();
        auto ahead = commit(batch);
        g.lock();
        for (Slot* s : batch) {
            s->done = true;
            s->cv.notify_one();
        }
        if (ahead) {  // its last reply is read after the writers are woken
            g.unlock();
            ahead.reset();
            g.lock();
        }
    }
}

// The batch in one transaction, its known players in the order of their ids (so that
// batches in flight at once lock rows in one order and never wait on each other in a
// circle); when that fails, each record alone, so that one record the store refuses
// cannot fail the others. The known players' scores go to the ranks at the same time as
// the commit (where the ranks take that), and the writers are woken once both are
// durable; a record the store did not keep as sent is then put right in the ranks from
// the store, and new players go to the ranks after the commit, with the ids it gave them.
std::unique_ptr<Ranks::Ahead> GroupCommit::commit(std::vector<Slot*>& batch) {
    std::stable_sort(batch.begin(), batch.end(), [](const Slot* a, const Slot* b) { return a->in.id < b->in.id; });
    std::vector<Player> in, out, known;
    in.reserve(batch.size());
    for (Slot* s : batch) {
        in.push_back(s->in);
        if (s->in.id > 0) known.push_back(s->in);
    }
    std::unique_ptr<Ranks::Ahead> ahead = known.empty() ? nullptr : ranks_.Send(known);
    if (store_.Commit(in, out) && out.size() == in.size()) {
        for (std::size_t i = 0; i < batch.size(); ++i) batch[i]->out = out[i];
    } else {
        for (Slot* s : batch) {
            std::vector<Player> one{s->in}, stored;
            if (store_.Commit(one, stored) && stored.size() == 1) s->out = stored[0];
        }
    }
    std::vector<Player> after;
    std::vector<long long> wrong;
    for (Slot* s : batch) {
        const bool sent = ahead && s->in.id > 0;
        if (sent && (!s->out || s->out->id != s->in.id)) wrong.push_back(s->in.id);
        if (s->out && (!sent || s->out->id != s->in.id)) after.push_back(*s->out);
    }
    if (ahead) {
        ahead->Wait();  // a write that did not reach the ranks has them built again
        if (!wrong.empty()) ranks_.Correct(wrong, store_);
        ahead->Release();
    }
    if (!after.empty()) ranks_.Update(after);
    ranks_.Mend(store_);  // a write above that did not reach the ranks is marked at once
    return ahead;
}

Service::Service(Store& store, Ranks& ranks, std::string token, std::function<long long()> now, int committers)
    : store_(store),
      ranks_(ranks),
      token_(std::move(token)),
      now_(std::move(now)),
      commits_(store, ranks, committers) {}

Response Service::Handle(const Request& req) {
    auto seg = PathSegments(req.path);
    if (seg.size() == 1 && seg[0] == "health") {
        if (req.method != "GET") return refuse(405, "method not allowed");
        std::vector<Player> one;
        bool ok = store_.Top(kLevel, 1, one);
        return reply(ok ? 200 : 503, json{{"status", ok ? "ok" : "store unavailable"},
                                          {"store", kindOf(store_.Describe())},
                                          {"pid", static_cast<long long>(getpid())},
                                          {"ranks", kindOf(ranks_.Describe())}});
    }
    bool isLogin = seg.size() == 4 && seg[0] == "index.php" && seg[1] == "Velmont" && seg[2] == "brindle_login";
    bool isTop = seg.size() == 7 && seg[0] == "index.php" && seg[1] == "Velmont" && seg[2] == "brindle_get_top";
    bool isTime = seg.size() == 5 && seg[0] == "plover_game" && seg[1] == "index.php" && seg[2] == "TopPlayer" &&
                  seg[3] == "GetTimeOnline";
    if (!isLogin && !isTop && !isTime) return refuse(404, "no such endpoint");
    if (!SameSecret(seg.back(), token_)) return refuse(403, "bad token");
    if ((isLogin && req.method != "POST") || (!isLogin && req.method != "GET"))
        return refuse(405, "method not allowed");
    if (isTime) {
        long long t = now_ ? now_() : static_cast<long long>(std::time(nullptr));
        std::time_t tt = static_cast<std::time_t>(t);
        std::tm utc{};
        gmtime_r(&tt, &utc);
        char buf[32];
        std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &utc);
        return reply(200, json{{"epoch_time", t}, {"human_date", buf}});
    }
    if (isTop) {
        static const std::pair<const char*, int> members[] = {
            {"best_score_survival", kSurvival}, {"best_score_bomb", kBomb}, {"level_level_mode", kLevel}};
        int member = -1;
        for (auto& m : members)
            if (seg[3] == m.first) member = m.second;
        long long n = 0, id = 0;
        if (member < 0) return refuse(404, "no such list");
        if (!number(seg[4], 1, kMaxRows, n) || !number(seg[5], -1, kMaxScore, id))
            return refuse(400, "bad count or id");
        return top(member, n, id);
    }
    return login(req.body);
}

Response Service::top(int member, long long n, long long id) {
    // The asker's row and rank first, then the list at that version of the ranks (or a
    // later one): a list never older than the rank beside it.
    std::optional<Player> me = id > 0 ? store_.Get(id) : std::nullopt;
    long long version = -1;
    std::optional<long long> at;
    if (me) {
        at = ranks_.Position(member, *me, store_, &version);
        if (!at) return refuse(503, "ranks unavailable");
    } else {
        version = ranks_.Version(store_);
    }
    auto listJson = [](const std::vector<Player>& rows, std::size_t n) {
        std::string out;
        out.reserve(std::min(n, rows.size()) * 170);
        for (std::size_t i = 0; i < rows.size() && i < n; ++i) {
            if (i > 0) out += ',';
            appendRow(out, rows[i], static_cast<long long>(i) + 1);
        }
        return out;
    };
    std::string out = "{\"list\":[";
    bool hit = false;
    {
        std::lock_guard<std::mutex> g(cacheMu_);
        const Cached& c = cache_[member];
        if (version >= 0 && c.version == version) {
            hit = true;
            out += n == kMaxRows ? c.json : listJson(c.rows, static_cast<std::size_t>(n));
        }
    }
    if (!hit) {
        std::vector<Player> rows;
        rows.reserve(kMaxRows);
        if (!store_.Top(member, kMaxRows, rows)) return refuse(503, "store unavailable");
        std::string all = listJson(rows, kMaxRows);
        out += n == kMaxRows ? all : listJson(rows, static_cast<std::size_t>(n));
        if (version >= 0) {
            std::lock_guard<std::mutex> g(cacheMu_);
            cache_[member] = Cached{version, std::move(rows), std::move(all)};
        }
    }
    out += "],\"my_index\":[";
    if (me) appendRow(out, *me, *at);
    out += "]}";
    return Response{200, std::move(out)};
}

Response Service::login(const std::string& body) {
    if (body.size() > kMaxBody) return refuse(413, "body too large");
    json j = json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return refuse(400, "not a JSON object");
    Player p;
    long long pos = 0;
    auto un = j.find("uname");
    if (!intMember(j, "id", -1, kMaxScore, p.id) || un == j.end() || !un->is_string() ||
        !intMember(j, "position", -1, kMaxScore, pos))
        return refuse(400, "bad record");
    for (int i = 0; i < 4; ++i)
        if (!intMember(j, kScoreColumns[i], 0, kMaxScore, p.s[i]))
            return refuse(400, std::string("bad ") + kScoreColumns[i]);
    p.uname = un->get<std::string>();
    if (!validName(p.uname)) return refuse(400, "bad name");
    auto stored = commits_.Write(p);
    if (!stored) return refuse(500, "store failed");
    return reply(200, toJson(*stored, -1));
}

}  // namespace lbserver
