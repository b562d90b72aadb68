// The daily game's day, seed, log and streak.
#include "game/online/DailyRules.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace daily {

namespace {
// Civil date from days since 1970-01-01 and back (proleptic Gregorian, Howard Hinnant's
// algorithms).
void civil(long z, int& y, unsigned& m, unsigned& d) {
    // Moves the origin to 0000-03-01. Years then begin in March and the leap day falls at the end.
    // Day 0 becomes 719468: era 4, day 135080 of the era, year 369 of the era, day 306 of that
    // year, month index 10, which gives 1 January. The year is 369 + 1600, plus 1 because January
    // belongs to the next civil year: 1970.
    z += 719468;
    // Division truncates toward zero, so negative values are shifted first to round down. That
    // keeps `doe` within 0 to 146096.
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}
// The inverse of civil. 1970-01-01 counts as year 1969: era 4, year 369, day 306, so 135080 in the
// era, and 584388 + 135080 - 719468 is 0. It does not check the day against the month, which
// ParseDay does afterwards.
long daysFrom(int y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

bool digitsAt(const std::string& s, size_t at, size_t n) {
    // The bound is tested before the character, so a short text gives false instead of a read past
    // its end.
    for (size_t i = at; i < at + n; ++i)
        if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    return true;
}
// A decimal number of at most 10 digits, all of `s`.
bool number(const std::string& s, long long& out) {
    // Ten digits always fit a long long, so the conversion cannot overflow. Signs are refused, so
    // the result is never negative.
    if (s.empty() || s.size() > 10) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    out = std::atoll(s.c_str());
    return true;
}
// A finite coordinate on (or just off) the canvas.
bool coordinate(const std::string& s, float& out) {
    if (s.empty() || s.size() > 24) return false;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // The end pointer must reach the end of the text, so "12x" is refused. The range test comes
    // before the narrowing to float.
    if (end != s.c_str() + s.size() || !std::isfinite(v) || v < -10000 || v > 10000) return false;
    out = static_cast<float>(v);
    return true;
}
// Splits at each single space. Two spaces in a row give an empty word, so "5  b" has three words
// and fails the count checks in Parse.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> w;
    size_t i = 0;
    while (i < line.size()) {
        size_t j = line.find(' ', i);
        if (j == std::string::npos) j = line.size();
        w.push_back(line.substr(i, j - i));
        i = j + 1;
    }
    return w;
}

// The running SHA-256 state. `h` carries over from one block to the next, so each message needs a
// fresh Sha and its blocks in order.
struct Sha {
    std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    // `n` must be from 1 to 31, since a shift by 32 is undefined for this type.
    static std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
    void block(const std::uint8_t* p) {
        static const std::uint32_t k[64] = {
            0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
            0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
            0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
            0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
            0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
            0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
            0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
            0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
        // The first 16 words are read byte by byte, highest first, so the result does not depend
        // on the machine's byte order. The other 48 are mixed from earlier words. Sums wrap at 32
        // bits, as the algorithm requires.
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = (std::uint32_t(p[4 * i]) << 24) | (std::uint32_t(p[4 * i + 1]) << 16) |
                   (std::uint32_t(p[4 * i + 2]) << 8) | std::uint32_t(p[4 * i + 3]);
        for (int i = 16; i < 64; ++i) {
            std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
        for (int i = 0; i < 64; ++i) {
            std::uint32_t S1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
            std::uint32_t ch = (e & f) ^ (~e & g);
            std::uint32_t t1 = hh + S1 + ch + k[i] + w[i];
            std::uint32_t S0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
            std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
            std::uint32_t t2 = S0 + maj;
            // The registers shift by one place from the last to the first. In another order a
            // value would be overwritten before it is passed on.
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += hh;
    }
};
}  // namespace

long DayOf(long long epoch) {
    // Rounds down for times before 1970 too: -1 gives day -1, where plain division would give 0.
    // Days change at midnight UTC, so players everywhere share the same one.
    long long d = epoch >= 0 ? epoch / 86400 : -((-epoch + 86399) / 86400);
    return static_cast<long>(d);
}

std::string DayText(long day) {
    int y;
    unsigned m, d;
    civil(day, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", y, m, d);
    return buf;
}

// Accepts exactly the form DayText writes, from 1970 on. Day 30 of February 2027 passes the range
// checks, but daysFrom counts on into March and DayText gives back 2027-03-02, so the comparison
// refuses it.
std::optional<long> ParseDay(const std::string& t) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-' || !digitsAt(t, 0, 4) || !digitsAt(t, 5, 2) || !digitsAt(t, 8, 2))
        return std::nullopt;
    int y = std::atoi(t.substr(0, 4).c_str());
    unsigned m = static_cast<unsigned>(std::atoi(t.substr(5, 2).c_str()));
    unsigned d = static_cast<unsigned>(std::atoi(t.substr(8, 2).c_str()));
    if (y < 1970 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    long day = daysFrom(y, m, d);
    if (DayText(day) != t) return std::nullopt;  // 2027-02-30 and the like
    return day;
}

// From 1 to 86400, never 0: at 86399 one second is left, and at 86400 a whole new day.
long long SecondsToNextDay(long long epoch) { return (static_cast<long long>(DayOf(epoch)) + 1) * 86400 - epoch; }

// The hours are not wrapped, so 86400 shows as 24:00:00, and 3661 as 01:01:01.
std::string Countdown(long long s) {
    if (s < 0) s = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
    return buf;
}

std::array<std::uint8_t, 32> Sha256(const std::string& data) {
    Sha s;
    std::string m = data;
    const std::uint64_t bits = static_cast<std::uint64_t>(data.size()) * 8;
    // Padding is one 0x80 byte, zeros up to 56 modulo 64, then the length in bits as 8 bytes,
    // highest first. A 3-byte message fills one block. One of 56 bytes has no room left for the
    // length and takes two.
    m.push_back(static_cast<char>(0x80));
    while (m.size() % 64 != 56) m.push_back(0);
    for (int i = 7; i >= 0; --i) m.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
    for (size_t i = 0; i < m.size(); i += 64) s.block(reinterpret_cast<const std::uint8_t*>(m.data() + i));
    std::array<std::uint8_t, 32> out{};
    for (int i = 0; i < 8; ++i)
        for (int b = 0; b < 4; ++b)
            out[static_cast<size_t>(4 * i + b)] = static_cast<std::uint8_t>(s.h[i] >> (24 - 8 * b));
    return out;
}

std::array<std::uint8_t, 32> HmacSha256(const std::string& key, const std::string& message) {
    std::string k = key;
    // HMAC works with a key of one 64-byte block. A longer key is replaced by its 32-byte hash,
    // and zeros fill the rest in both cases.
    if (k.size() > 64) {
        auto h = Sha256(k);
        k.assign(reinterpret_cast<const char*>(h.data()), h.size());
    }
    k.resize(64, '\0');
    std::string inner(64, '\0'), outer(64, '\0');
    for (size_t i = 0; i < 64; ++i) {
        inner[i] = static_cast<char>(k[i] ^ 0x36);
        outer[i] = static_cast<char>(k[i] ^ 0x5c);
    }
    auto ih = Sha256(inner + message);
    return Sha256(outer + std::string(reinterpret_cast<const char*>(ih.data()), ih.size()));
}

// The first four bytes of the MAC, highest first: 01 02 03 04 gives 0x01020304. The same secret
// and day text always give the same seed, so the day must be written exactly alike wherever it is
// computed.
std::uint32_t SeedOf(const std::string& secret, const std::string& day) {
    auto h = HmacSha256(secret, "blockpuzzle daily " + day);
    return (std::uint32_t(h[0]) << 24) | (std::uint32_t(h[1]) << 16) | (std::uint32_t(h[2]) << 8) | h[3];
}

// ---------------------------------------------------------------- the log ---------

namespace {
constexpr const char* kMagic = "blockpuzzle-daily 1";
std::string coord(float v) {
    char buf[32];
    // Nine significant digits are enough to tell any two floats apart, so a coordinate read back
    // from the log is the one that was recorded.
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}
}  // namespace

std::string Log::HeaderText() const {
    return std::string(kMagic) + "\nday " + day + "\nseed " + std::to_string(seed) + "\nrules " +
           std::to_string(rules) + "\n";
}

// The kind is stored as its own letter, the one Parse reads back. Pointer events carry a position,
// as in "120 d 35.5 200", and the others end after the letter, as in "120 b".
std::string Log::EventLine(const Event& e) {
    std::string line = std::to_string(e.frame) + " " + static_cast<char>(e.kind);
    if (e.kind == Event::Down || e.kind == Event::Move || e.kind == Event::Up)
        line += " " + coord(e.x) + " " + coord(e.y);
    return line + "\n";
}

std::string Log::EndLine(long frame, long score) {
    return "end " + std::to_string(frame) + " " + std::to_string(score) + "\n";
}

std::string Log::Text() const {
    std::string t = HeaderText();
    for (const Event& e : events) t += EventLine(e);
    // A game left mid-way has no end line. Parse accepts such a log and leaves `ended` false, so a
    // reader has to look at it before using the score.
    if (ended) t += EndLine(endFrame, score);
    return t;
}

// Reads line by line: four header lines in fixed order, then events, then at most one end line.
// The first fault stops it, and `why` names the line. The size is checked first, which bounds the
// work for any input.
std::optional<Log> Log::Parse(const std::string& text, std::string& why) {
    if (text.size() > kMaxLogBytes) {
        why = "the log is larger than " + std::to_string(kMaxLogBytes) + " bytes";
        return std::nullopt;
    }
    Log log;
    size_t pos = 0;
    int lineNo = 0;
    auto fail = [&](const std::string& what) {
        why = "line " + std::to_string(lineNo) + ": " + what;
        return std::nullopt;
    };
    long last = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) {
            // Counted here because the normal increment below is not reached, so the message names
            // the cut line.
            ++lineNo;
            return fail("the last line has no line break (a log cut short)");
        }
        std::string line = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++lineNo;
        if (log.ended) return fail("a line after the end line");
        auto w = words(line);
        long long n = 0;
        if (lineNo == 1) {
            if (line != kMagic) return fail("not a daily log");
            continue;
        }
        if (lineNo == 2) {
            if (w.size() != 2 || w[0] != "day" || !ParseDay(w[1])) return fail("expected day YYYY-MM-DD");
            log.day = w[1];
            continue;
        }
        if (lineNo == 3) {
            // number() lets through up to 9999999999, so the limit of 32 bits is tested before the
            // cast.
            if (w.size() != 2 || w[0] != "seed" || !number(w[1], n) || n > 4294967295LL) return fail("expected seed N");
            log.seed = static_cast<std::uint32_t>(n);
            continue;
        }
        if (lineNo == 4) {
            // The version is only read and bounded here. Parse does not compare it with the
            // current rules.
            if (w.size() != 2 || w[0] != "rules" || !number(w[1], n) || n > 1000000) return fail("expected rules N");
            log.rules = static_cast<int>(n);
            continue;
        }
        if (!w.empty() && w[0] == "end") {
            long long f = 0, s = 0;
            if (w.size() != 3 || !number(w[1], f) || !number(w[2], s) || s > 2147483647LL)
                return fail("expected end FRAME SCORE");
            // The end may share a frame with the last event but not precede it. With no events
            // `last` is 0, so any frame up to the limit will do.
            if (f < last) return fail("the end comes before the last event");
            if (f > kMaxFrames) return fail("the game is longer than " + std::to_string(kMaxFrames) + " frames");
            log.ended = true;
            log.endFrame = static_cast<long>(f);
            log.score = static_cast<long>(s);
            continue;
        }
        if (w.size() < 2 || !number(w[0], n) || w[1].size() != 1) return fail("expected FRAME KIND ...");
        // Equal frames are allowed, since several events can happen in one frame, and their order
        // in the file is kept.
        if (n < last) return fail("events out of frame order");
        if (n > kMaxFrames) return fail("an event after frame " + std::to_string(kMaxFrames));
        Event e;
        e.frame = static_cast<long>(n);
        char k = w[1][0];
        bool pointer = k == 'd' || k == 'm' || k == 'u';
        if (!pointer && k != 'b' && k != 'p' && k != 'f') return fail("unknown event kind " + w[1]);
        // The cast is sound only because the letter was checked just above.
        e.kind = static_cast<Event::Kind>(k);
        if (pointer) {
            if (w.size() != 4 || !coordinate(w[2], e.x) || !coordinate(w[3], e.y))
                return fail("expected FRAME " + w[1] + " X Y");
        } else if (w.size() != 2) {
            return fail("expected FRAME " + w[1]);
        }
        // Tested before adding, so a log with exactly kMaxEvents events still passes.
        if (log.events.size() >= kMaxEvents) return fail("more than " + std::to_string(kMaxEvents) + " events");
        log.events.push_back(e);
        last = e.frame;
    }
    // Catches an empty text, and one that stops inside the header with whole lines.
    if (lineNo < 4) {
        why = "the log has no full header";
        return std::nullopt;
    }
    return log;
}

// ---------------------------------------------------------------- streak ----------

int NextStreak(long lastDay, int streak, long today) {
    // A second game on the same day keeps the count, one on the day after adds 1, and a gap starts
    // again at 1. With a streak of 4 on day 100, day 100 gives 4, day 101 gives 5 and day 102
    // gives 1.
    if (streak > 0 && lastDay == today) return streak;
    if (streak > 0 && lastDay == today - 1) return streak + 1;
    return 1;
}

int CurrentStreak(long lastDay, int streak, long today) {
    // Yesterday's streak still stands because today's game can extend it. With 4 on day 100 it
    // shows 4 on day 101 and 0 from day 102.
    return streak > 0 && (lastDay == today || lastDay == today - 1) ? streak : 0;
}

std::string ShareText(const std::string& day, long score, int streak) {
    std::string t = "Block Puzzle daily " + day + ": I scored " + std::to_string(score);
    // A streak of 1 is only today's game, so it is not mentioned.
    if (streak > 1) t += ", " + std::to_string(streak) + " days in a row";
    return t + ". Same board for everyone today - can you beat it?";
}

}  // namespace daily
