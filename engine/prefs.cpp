// The preference store on SQLite: one table of (key, kind, ivalue, fvalue, tvalue) in a
// file of its own (a float also keeps its 32 bits in ivalue), loaded whole at open.
// Writes collect in memory and Save commits them in one transaction (WAL journal,
// synchronous NORMAL), so a kill at any moment leaves the last committed flush whole. A
// file that is not ours (not SQLite, wrong application id, schema version or table) or
// is damaged is renamed aside to "<file>.corrupt-<unix time>" and a fresh store is made;
// a folder that can't be written leaves the store in memory only.
// Single-threaded: one connection, used from the main loop only.
// Depends on: SQLite 3, engine/log.
#include "engine/prefs.hpp"

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

#include "engine/log.hpp"

namespace eng {

namespace {

constexpr std::int32_t kApplicationId = 0x42505346;  // "BPSF": block puzzle settings file
constexpr std::int32_t kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 2000;
constexpr int kWalCheckpointPages = 16;  // 64 KiB of 4 KiB pages
constexpr int kWalMostPages = 48;        // some 200 KiB: checkpointed at once, however soon
constexpr auto kCheckpointGap = std::chrono::seconds(2);
constexpr long kWalLimitBytes = 64 * 1024;

PrefStore* g_current = nullptr;

enum class OpenResult { Ok, NotOurs, Newer, Failed };

// The first problem of a multi-line report, for a one-line message.
std::string oneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            if (out.rfind("***", 0) == 0) {
                out.clear();
                continue;
            }  // the "in database" header
            break;
        }
        out.push_back(c);
    }
    return out;
}

bool isCorruptCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

// A prepared statement that finalizes itself.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt() = default;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    ~Stmt() { reset(); }
    void reset() {
        if (s) sqlite3_finalize(s);
        s = nullptr;
    }
};

}  // namespace

struct PrefStore::Impl {
    sqlite3* db = nullptr;
    Stmt begin, commit, rollback, upsert, remove, removeAll;
    bool clearAll = false;  // DeleteAll since the last flush
    bool failing = false;   // the last flush failed (its message was shown)
    std::chrono::steady_clock::time_point lastCheckpoint{};

    ~Impl() { close(); }

    void close() {
        begin.reset();
        commit.reset();
        rollback.reset();
        upsert.reset();
        remove.reset();
        removeAll.reset();
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    std::string dbError(const char* what) const {
        return std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    }

    bool exec(const char* sql, std::string& err, int* rcOut = nullptr) {
        char* msg = nullptr;
        int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
        if (rcOut) *rcOut = rc;
        if (rc != SQLITE_OK) {
            err = std::string(sql) + ": " + (msg ? msg : sqlite3_errstr(rc));
            sqlite3_free(msg);
            return false;
        }
        return true;
    }

    bool prepare(Stmt& st, const char* sql, std::string& err, int* rcOut = nullptr) {
        int rc = sqlite3_prepare_v2(db, sql, -1, &st.s, nullptr);
        if (rcOut) *rcOut = rc;
        if (rc != SQLITE_OK) {
            err = dbError(sql);
            st.reset();
            return false;
        }
        return true;
    }

    // Runs a one-row pragma returning an integer.
    bool pragmaInt(const char* sql, std::int64_t& out, std::string& err, int& rc) {
        Stmt st;
        if (!prepare(st, sql, err, &rc)) return false;
        rc = sqlite3_step(st.s);
        if (rc != SQLITE_ROW) {
            err = dbError(sql);
            return false;
        }
        out = sqlite3_column_int64(st.s, 0);
        rc = SQLITE_OK;
        return true;
    }

    // Opens the file and loads it into `values`. NotOurs means the file is there but is
    // not a sound store of ours; Failed means it could not be reached at all.
    // Read-only: nothing is created, laid out or changed.
    OpenResult open(const std::string& path, std::map<std::string, Value>& values, std::string& err,
                    bool readOnly = false) {
        close();
        values.clear();
        int rc = sqlite3_open_v2(
            path.c_str(), &db,
            (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX,
            nullptr);
        if (rc != SQLITE_OK) {
            err = dbError("cannot open the file");
            close();
            return OpenResult::Failed;
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        auto fail = [&](int code) {
            close();
            return isCorruptCode(code) ? OpenResult::NotOurs : OpenResult::Failed;
        };

        std::int64_t appId = 0, version = 0, objects = 0;
        if (!pragmaInt("PRAGMA application_id", appId, err, rc)) return fail(rc);
        if (!pragmaInt("PRAGMA user_version", version, err, rc)) return fail(rc);
        if (!pragmaInt("SELECT count(*) FROM sqlite_master", objects, err, rc)) return fail(rc);

        if (appId == 0 && version == 0 && objects == 0) {
            if (readOnly) return OpenResult::Ok;  // nothing stored yet
            // A new (or empty) file: lay out our table. WAL must be chosen outside a
            // transaction; the schema, id and version land together or not at all.
            if (!setJournal(err, rc)) return fail(rc);
            if (!exec("BEGIN IMMEDIATE", err, &rc)) return fail(rc);
            std::string sql =
                "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                "ivalue INTEGER, fvalue REAL, tvalue TEXT) WITHOUT ROWID;"
                "PRAGMA application_id = " +
                std::to_string(kApplicationId) +
                ";"
                "PRAGMA user_version = " +
                std::to_string(kSchemaVersion) + ";";
            if (!exec(sql.c_str(), err, &rc)) {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                return fail(rc);
            }
            if (!exec("COMMIT", err, &rc)) {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                return fail(rc);
            }
        } else if (appId == kApplicationId && version > kSchemaVersion) {
            // A later game's store: it is the player's profile, not damage. Left alone.
            err = "written by a newer version of the game (schema version " + std::to_string(version) +
                  ", this one reads " + std::to_string(kSchemaVersion) + ")";
            close();
            return OpenResult::Newer;
        } else if (appId != kApplicationId || version != kSchemaVersion) {
            err = "application id " + std::to_string(appId) + ", schema version " + std::to_string(version) +
                  " (expected " + std::to_string(kApplicationId) + ", " + std::to_string(kSchemaVersion) + ")";
            close();
            return OpenResult::NotOurs;
        } else if (!readOnly) {  // a reader takes the store as it stands
            if (!setJournal(err, rc)) return fail(rc);
            Stmt check;
            if (!prepare(check, "PRAGMA quick_check", err, &rc)) return fail(rc);
            rc = sqlite3_step(check.s);
            if (rc != SQLITE_ROW) {
                err = dbError("integrity check");
                return fail(rc);
            }
            const unsigned char* verdict = sqlite3_column_text(check.s, 0);
            std::string v = verdict ? reinterpret_cast<const char*>(verdict) : "";
            if (v != "ok") {
                err = "damaged: " + oneLine(v);
                close();
                return OpenResult::NotOurs;
            }
        }

        Stmt all;
        if (!prepare(all, "SELECT key, kind, ivalue, fvalue, tvalue FROM prefs", err, &rc)) {
            // Our id and version but not our table.
            close();
            return rc == SQLITE_ERROR || isCorruptCode(rc) ? OpenResult::NotOurs : OpenResult::Failed;
        }
        int skipped = 0;
        while ((rc = sqlite3_step(all.s)) == SQLITE_ROW) {
            const unsigned char* k = sqlite3_column_text(all.s, 0);
            if (!k) {
                ++skipped;
                continue;
            }
            std::string key(reinterpret_cast<const char*>(k), static_cast<size_t>(sqlite3_column_bytes(all.s, 0)));
            switch (sqlite3_column_int(all.s, 1)) {
                case static_cast<int>(Kind::Int): {
                    std::int64_t i = sqlite3_column_int64(all.s, 2);
                    if (sqlite3_column_type(all.s, 2) != SQLITE_INTEGER ||
                        i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max()) {
                        ++skipped;
                        continue;
                    }
                    values[key] = static_cast<std::int32_t>(i);
                    break;
                }
                case static_cast<int>(Kind::Float): {
                    // SQLite keeps NaN as NULL and -0.0 as 0; the float's bits, kept beside
                    // the readable value, bring those two back exactly.
                    double d = sqlite3_column_double(all.s, 3);
                    bool lossy = sqlite3_column_type(all.s, 3) == SQLITE_NULL || d == 0.0;
                    if (lossy && sqlite3_column_type(all.s, 2) == SQLITE_INTEGER) {
                        auto bits = static_cast<std::uint32_t>(sqlite3_column_int64(all.s, 2));
                        float f;
                        std::memcpy(&f, &bits, sizeof f);
                        values[key] = f;
                    } else {
                        values[key] = static_cast<float>(d);
                    }
                    break;
                }
                case static_cast<int>(Kind::Text): {
                    const unsigned char* t = sqlite3_column_text(all.s, 4);
                    values[key] = t ? std::string(reinterpret_cast<const char*>(t),
                                                  static_cast<size_t>(sqlite3_column_bytes(all.s, 4)))
                                    : std::string();
                    break;
                }
                default: ++skipped; continue;
            }
        }
        if (rc != SQLITE_DONE) {
            err = dbError("reading the preferences");
            values.clear();
            return fail(rc);
        }
        if (skipped > 0)
            log::Error("preferences: skipped " + std::to_string(skipped) + " unreadable entr" +
                       (skipped == 1 ? "y" : "ies") + " in " + path);
        if (readOnly) return OpenResult::Ok;

        if (!prepare(begin, "BEGIN IMMEDIATE", err, &rc) || !prepare(commit, "COMMIT", err, &rc) ||
            !prepare(rollback, "ROLLBACK", err, &rc) ||
            !prepare(upsert,
                     "INSERT OR REPLACE INTO prefs (key, kind, ivalue, fvalue, tvalue) VALUES (?1, ?2, ?3, ?4, ?5)",
                     err, &rc) ||
            !prepare(remove, "DELETE FROM prefs WHERE key = ?1", err, &rc) ||
            !prepare(removeAll, "DELETE FROM prefs", err, &rc)) {
            values.clear();
            return fail(rc);
        }
        return OpenResult::Ok;
    }

    bool setJournal(std::string& err, int& rc) {
        // WAL: a commit is one append, and a torn append is ignored on the next open.
        // synchronous NORMAL leaves the fsync to the checkpoints: a killed process never
        // loses a commit, a power cut may lose the last few but never tears one, and the
        // game, which flushes at every score change, does not wait for the disk each time.
        Stmt st;
        if (!prepare(st, "PRAGMA journal_mode = WAL", err, &rc)) return false;
        rc = sqlite3_step(st.s);
        if (rc != SQLITE_ROW) {
            err = dbError("PRAGMA journal_mode");
            return false;
        }
        st.reset();
        // The log is kept small, for a small disk: instead of SQLite's automatic checkpoint
        // (at 1000 pages, some 4 MB) it is copied back once it holds kWalCheckpointPages,
        // and the journal size limit cuts the file back after each checkpoint; it would
        // otherwise keep its largest size for as long as the game runs.
        const std::string sql =
            "PRAGMA synchronous = NORMAL; PRAGMA journal_size_limit = " + std::to_string(kWalLimitBytes);
        if (!exec(sql.c_str(), err, &rc)) return false;
        sqlite3_wal_hook(db, &Impl::afterCommit, this);
        return true;
    }

    // After each commit, with the pages the log holds. A checkpoint waits for the disk
    // twice (the log, then the file), so one comes at most every kCheckpointGap unless
    // the log reaches kWalMostPages: a player's saves come seconds apart and each small
    // log is copied back soon, while a bot that saves hundreds of times a second waits
    // for the disk a third as often as at every sixteenth page, and the log still stays
    // within a quarter of a MiB.
    static int afterCommit(void* self, sqlite3* db, const char* name, int pages) {
        auto* impl = static_cast<Impl*>(self);
        if (pages < kWalCheckpointPages) return SQLITE_OK;
        const auto now = std::chrono::steady_clock::now();
        if (pages < kWalMostPages && now - impl->lastCheckpoint < kCheckpointGap) return SQLITE_OK;
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        impl->lastCheckpoint = now;
        return SQLITE_OK;
    }

    static bool run(Stmt& st) {
        int rc = sqlite3_step(st.s);
        sqlite3_reset(st.s);
        sqlite3_clear_bindings(st.s);
        return rc == SQLITE_DONE;
    }

    bool write(const std::map<std::string, std::optional<Value>>& dirty, std::string& err) {
        if (!run(begin)) {
            err = dbError("BEGIN");
            return false;
        }
        bool ok = !clearAll || run(removeAll);
        for (auto it = dirty.begin(); ok && it != dirty.end(); ++it) {
            const std::string& key = it->first;
            if (!it->second) {
                sqlite3_bind_text(remove.s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
                ok = run(remove);
                continue;
            }
            const Value& v = *it->second;
            sqlite3_bind_text(upsert.s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_bind_int(upsert.s, 2, static_cast<int>(v.index()));
            if (auto* i = std::get_if<std::int32_t>(&v)) sqlite3_bind_int(upsert.s, 3, *i);
            else if (auto* f = std::get_if<float>(&v)) {
                std::uint32_t bits;
                std::memcpy(&bits, f, sizeof bits);
                sqlite3_bind_int64(upsert.s, 3, bits);
                sqlite3_bind_double(upsert.s, 4, static_cast<double>(*f));
            } else {
                const auto& s = std::get<std::string>(v);
                sqlite3_bind_text(upsert.s, 5, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
            }
            ok = run(upsert);
        }
        if (ok) ok = run(commit);
        if (!ok) {
            err = dbError("saving the preferences");
            if (!sqlite3_get_autocommit(db)) run(rollback);
            return false;
        }
        clearAll = false;
        return true;
    }
};

namespace {

// Moves a file that is not a store of ours out of the way, with its journal files.
bool moveAside(const std::string& path, std::string& movedTo, std::string& err) {
    namespace fs = std::filesystem;
    std::string base = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    movedTo = base;
    std::error_code ec;
    for (int n = 2; fs::exists(movedTo, ec); ++n) movedTo = base + "-" + std::to_string(n);
    fs::rename(path, movedTo, ec);
    if (ec) {
        err = "cannot move it aside: " + ec.message();
        return false;
    }
    // A stale write-ahead log would be replayed onto the new file: it goes with the old one.
    for (const char* suffix : {"-wal", "-journal"}) {
        std::error_code e2;
        if (fs::exists(path + suffix, e2)) fs::rename(path + suffix, movedTo + suffix, e2);
        if (e2) fs::remove(path + suffix, e2);
    }
    std::error_code e3;
    fs::remove(path + "-shm", e3);
    return true;
}

bool copyIfThere(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (!std::filesystem::exists(from, ec)) return true;
    return std::filesystem::copy_file(from, to, ec) && !ec;
}

// Reads the store at `path` into `values` without writing next to it. A reader that
// cannot take the file as it stands (a journal left by a killed writer must be rolled
// back first; a write-ahead log needs its index file, which a read-only folder cannot
// hold) reads a private copy of the file and its journals in a temporary folder instead.
OpenResult readWithoutWriting(const std::string& path, std::map<std::string, PrefStore::Value>& values,
                              std::string& err) {
    namespace fs = std::filesystem;
    OpenResult r;
    {
        PrefStore::Impl direct;
        r = direct.open(path, values, err, /*readOnly=*/true);
    }
    if (r != OpenResult::Failed) return r;
    std::error_code ec;
    std::string tmpRoot = fs::temp_directory_path(ec).string();
    if (ec || tmpRoot.empty()) tmpRoot = "/tmp";
    std::string tmpl = tmpRoot + "/blockpuzzle-read-XXXXXX";
    if (!::mkdtemp(tmpl.data())) return r;
    const std::string copy = tmpl + "/prefs.sqlite";
    std::string copyErr;
    OpenResult rc = OpenResult::Failed;
    if (copyIfThere(path, copy) && copyIfThere(path + "-wal", copy + "-wal") &&
        copyIfThere(path + "-journal", copy + "-journal")) {
        // One writable connection on the copy rolls back or replays what the writer left.
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK)
            sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (db) sqlite3_close_v2(db);
        PrefStore::Impl onCopy;
        rc = onCopy.open(copy, values, copyErr, /*readOnly=*/true);
    }
    fs::remove_all(tmpl, ec);
    if (rc == OpenResult::Ok || rc == OpenResult::NotOurs || rc == OpenResult::Newer) {
        if (rc != OpenResult::Ok) err = copyErr;
        return rc;
    }
    return r;  // the first reason is the one to report
}

// SQLite opens the store and its journals without asking what they are, and a pipe or a
// device there would hold the start for ever (or feed it without end): the store, its
// log and its journal are each a regular file or missing. `why` names the first that is
// neither.
bool notFiles(const std::string& path, std::string& why) {
    for (const char* suffix : {"", "-wal", "-journal"}) {
        struct stat st {};
        const std::string p = path + suffix;
        if (::stat(p.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            why = p + " is not a regular file";
            return true;
        }
    }
    return false;
}

}  // namespace

PrefStore::PrefStore() : impl_(std::make_unique<Impl>()) {}

std::unique_ptr<PrefStore> PrefStore::ReadOnly(const std::string& path, std::string& error) {
    auto store = std::make_unique<PrefStore>();
    store->path_ = path;
    if (!std::filesystem::exists(path)) return store;  // nothing stored yet
    std::string err;
    if (notFiles(path, err)) {
        error = "preferences at \"" + path + "\" cannot be read: " + err;
        return nullptr;
    }
    OpenResult r = readWithoutWriting(path, store->values_, err);  // the copy in memory is all a reader needs
    if (r != OpenResult::Ok) {
        error = "preferences at \"" + path + "\" cannot be read: " + err;
        return nullptr;
    }
    return store;
}

PrefStore::PrefStore(const std::string& path) : impl_(std::make_unique<Impl>()), path_(path), onFile_(true) {
    namespace fs = std::filesystem;
    std::string err;
    OpenResult r = OpenResult::Failed;
    bool unwritable = false;  // the store is there but this process may not change it
    if (path.empty()) {
        err = "no file name given";
    } else {
        std::error_code ec;
        fs::path parent = fs::path(path).parent_path();
        if (!parent.empty()) fs::create_directories(parent, ec);
        std::string dir = parent.empty() ? std::string(".") : parent.string();
        if (ec) err = "cannot create the folder: " + ec.message();
        else if (notFiles(path, err)) {
            // left alone: neither read nor moved aside
        } else if (::access(dir.c_str(), W_OK | X_OK) != 0) {
            err = "the folder is not writable: " + std::string(std::strerror(errno));
            unwritable = true;
        } else if (fs::exists(path, ec) && ::access(path.c_str(), R_OK | W_OK) != 0) {
            err = "the file is not writable: " + std::string(std::strerror(errno));
            unwritable = true;
        } else {
            r = impl_->open(path, values_, err);
            unwritable = r == OpenResult::Failed;
        }
    }
    // The profile that is there is still the player's: read it, and say it cannot be saved.
    if (unwritable && fs::is_regular_file(path)) {
        std::string readErr;
        std::map<std::string, Value> read;
        OpenResult rr = readWithoutWriting(path, read, readErr);
        if (rr == OpenResult::Ok) {
            values_ = std::move(read);
            impl_->close();
            error_ = "preferences at \"" + path + "\" cannot be saved: " + err;
            log::Error(error_ + "; playing on with the stored profile, changes will be lost at exit");
            return;
        }
        if (rr == OpenResult::Newer) {
            r = rr;
            err = readErr;
        }
    }
    if (r == OpenResult::Newer) {
        impl_->close();
        values_.clear();
        error_ = "preferences at \"" + path + "\" unavailable: " + err;
        log::Error(error_ + "; left as they are, keeping this run's preferences in memory only");
        return;
    }
    if (r == OpenResult::NotOurs) {
        std::string movedTo, moveErr;
        if (moveAside(path, movedTo, moveErr)) {
            log::Error("preferences: " + path + " is not a usable preference file (" + err + "); moved it to " +
                       movedTo + " and started a fresh one");
            err.clear();
            r = impl_->open(path, values_, err);
        } else {
            err += "; " + moveErr;
        }
    }
    if (r != OpenResult::Ok) {
        impl_->close();
        values_.clear();
        error_ = "preferences at \"" + path + "\" unavailable: " + err;
        log::Error(error_ + "; keeping them in memory only, changes will be lost at exit");
    }
}

PrefStore::~PrefStore() {
    if (g_current == this) g_current = nullptr;
}

// A value the file already holds (stored, of the same kind, bit for bit, and no change of
// the key waiting to be saved): writing it again would only cost a commit.
bool PrefStore::unchanged(const std::string& key, const Value& v) const {
    if (dirty_.count(key) || impl_->clearAll) return false;
    auto it = values_.find(key);
    if (it == values_.end() || it->second.index() != v.index()) return false;
    if (auto* f = std::get_if<float>(&v)) {
        float old = std::get<float>(it->second);
        return std::memcmp(&old, f, sizeof old) == 0;
    }
    return it->second == v;
}

bool PrefStore::HasKey(const std::string& key) const { return values_.count(key) != 0; }

std::int32_t PrefStore::GetInt(const std::string& key, std::int32_t def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    auto* v = std::get_if<std::int32_t>(&it->second);
    return v ? *v : def;
}

float PrefStore::GetFloat(const std::string& key, float def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    auto* v = std::get_if<float>(&it->second);
    return v ? *v : def;
}

std::string PrefStore::GetString(const std::string& key, const std::string& def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : def;
}

void PrefStore::SetInt(const std::string& key, std::int32_t v) {
    if (unchanged(key, Value(v))) return;
    values_[key] = v;
    dirty_[key] = Value(v);
}

void PrefStore::SetFloat(const std::string& key, float v) {
    if (unchanged(key, Value(v))) return;
    values_[key] = v;
    dirty_[key] = Value(v);
}

void PrefStore::SetString(const std::string& key, const std::string& v) {
    if (unchanged(key, Value(v))) return;
    values_[key] = v;
    dirty_[key] = Value(v);
}

void PrefStore::DeleteKey(const std::string& key) {
    if (values_.erase(key) == 0) return;  // not stored, nor waiting to be
    dirty_[key] = std::nullopt;
}

void PrefStore::DeleteAll() {
    values_.clear();
    dirty_.clear();
    impl_->clearAll = true;
}

bool PrefStore::Save() {
    if (holds_ > 0) {
        saveAsked_ = true;
        return !impl_->failing;
    }
    saveAsked_ = false;
    if (impl_->db && (!dirty_.empty() || impl_->clearAll)) {
        std::string err;
        if (!impl_->write(dirty_, err)) {
            error_ = "preferences at \"" + path_ + "\" not saved: " + err;
            if (!impl_->failing) log::Error(error_ + "; keeping the changes in memory");
            impl_->failing = true;
            return false;
        }
        if (impl_->failing) error_.clear();
        impl_->failing = false;
    } else if (!impl_->db) {
        // Meant for a file but running in memory: what is dropped here is lost at exit.
        if (onFile_ && (!dirty_.empty() || impl_->clearAll)) lost_ = true;
        impl_->clearAll = false;
    }
    dirty_.clear();
    ++flushes_;
    return true;
}

bool PrefStore::unsaved() const { return lost_ || (onFile_ && (!dirty_.empty() || impl_->clearAll)); }

std::vector<std::string> PrefStore::Keys() const {
    std::vector<std::string> out;
    out.reserve(values_.size());
    for (auto& [k, v] : values_) out.push_back(k);
    return out;
}

std::optional<PrefStore::Kind> PrefStore::KindOf(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return static_cast<Kind>(it->second.index());
}

PrefStore& PrefStore::current() {
    if (!g_current) {
        log::Error(
            "no preference store: create an eng::PrefStore and call eng::PrefStore::setCurrent(&store) "
            "before the game reads or writes preferences");
        std::abort();
    }
    return *g_current;
}

void PrefStore::setCurrent(PrefStore* s) { g_current = s; }

}  // namespace eng
