// The preference store: named 32-bit ints, 32-bit floats and texts that survive a
// restart. Writes stay in memory until Flush, which commits them in one transaction, so a
// kill at any moment leaves the last flushed state whole. Backed by SQLite in a file; a
// file that is corrupt or not ours is moved aside and a fresh store is started.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace eng {

class PrefStore {
public:
    enum class Kind { Int, Float, Text };
    using Value = std::variant<std::int32_t, float, std::string>;

    // Opens (or creates) the store at `path`. Never throws: on any failure the store
    // runs in memory only and `lastError()` says why.
    explicit PrefStore(const std::string& path);
    // A store that lives in memory only (tests, tools).
    PrefStore();
    // What the file at `path` holds, read without creating, changing or moving anything
    // (for inspection while the game may be running). Empty when there is no file yet;
    // null, with `error` set, when the file cannot be read as a store of ours. The copy
    // lives in memory: saving it writes nothing.
    static std::unique_ptr<PrefStore> ReadOnly(const std::string& path, std::string& error);
    ~PrefStore();
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    bool HasKey(const std::string& key) const;
    std::int32_t GetInt(const std::string& key, std::int32_t def = 0) const;
    float GetFloat(const std::string& key, float def = 0.f) const;
    std::string GetString(const std::string& key, const std::string& def = "") const;
    void SetInt(const std::string& key, std::int32_t v);
    void SetFloat(const std::string& key, float v);
    void SetString(const std::string& key, const std::string& v);
    void DeleteKey(const std::string& key);
    void DeleteAll();
    // Commits every change since the last flush in one transaction. Returns false (and
    // keeps the changes in memory) when the disk refuses them. While a frame holds the
    // store (FrameHold below), a save waits for the frame's end and returns whether the
    // last commit went through.
    bool Save();

    // The saves asked for while one of these lives go in one commit when the outermost
    // ends: a frame that saves the score, the coins and the quests writes the file once.
    class FrameHold {
    public:
        explicit FrameHold(PrefStore* s) : s_(s) {
            if (s_) ++s_->holds_;
        }
        ~FrameHold() {
            if (s_ && --s_->holds_ == 0 && s_->saveAsked_) s_->Save();
        }
        FrameHold(const FrameHold&) = delete;
        FrameHold& operator=(const FrameHold&) = delete;

    private:
        PrefStore* s_;
    };

    std::vector<std::string> Keys() const;  // sorted
    std::optional<Kind> KindOf(const std::string& key) const;
    const std::string& path() const { return path_; }
    const std::string& lastError() const { return error_; }
    std::uint64_t flushCount() const { return flushes_; }
    // True when changes made since the open never reached the file (it could not be
    // written, or the last flush was refused); `lastError()` says why.
    bool unsaved() const;

    // The store the game uses (one per process); set by the app at start.
    static PrefStore& current();
    static void setCurrent(PrefStore* s);

    struct Impl;  // the SQLite side (also used by the file's readers in prefs.cpp)

private:
    bool unchanged(const std::string& key, const Value& v) const;

    std::unique_ptr<Impl> impl_;
    std::string path_;
    std::string error_;
    std::map<std::string, Value> values_;
    std::map<std::string, std::optional<Value>> dirty_;  // nullopt = deleted
    std::uint64_t flushes_ = 0;
    int holds_ = 0;
    bool saveAsked_ = false;
    bool onFile_ = false;  // made for a file (not an in-memory store)
    bool lost_ = false;    // changes were dropped because the file could not take them
};

// Game-facing spelling of the store, as the game's scripts call it.
namespace PlayerPrefs {
inline bool HasKey(const std::string& k) { return PrefStore::current().HasKey(k); }
inline std::int32_t GetInt(const std::string& k, std::int32_t d = 0) { return PrefStore::current().GetInt(k, d); }
inline float GetFloat(const std::string& k, float d = 0.f) { return PrefStore::current().GetFloat(k, d); }
inline std::string GetString(const std::string& k, const std::string& d = "") {
    return PrefStore::current().GetString(k, d);
}
inline void SetInt(const std::string& k, std::int32_t v) { PrefStore::current().SetInt(k, v); }
inline void SetFloat(const std::string& k, float v) { PrefStore::current().SetFloat(k, v); }
inline void SetString(const std::string& k, const std::string& v) { PrefStore::current().SetString(k, v); }
inline void DeleteKey(const std::string& k) { PrefStore::current().DeleteKey(k); }
inline void Save() { PrefStore::current().Save(); }
}  // namespace PlayerPrefs

}  // namespace eng
