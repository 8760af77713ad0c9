// The store's file: where it is, opening it, its schema, moving a bad one aside, the prepared
// statements and the transactions.
#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <system_error>

#include "platform/logging/Log.h"
#include "platform/registry/Registry.h"
#include "platform/registry/StoreSql.h"

namespace vornic::registry {

namespace {

using sql::IsCorrupt;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    "  id INTEGER PRIMARY KEY,"
    "  parent INTEGER NOT NULL,"  // 0 for the three roots
    "  name TEXT NOT NULL,"       // as written
    "  fold TEXT NOT NULL,"       // for matching without regard to case
    "  UNIQUE(parent, fold));"
    "CREATE TABLE IF NOT EXISTS vals("
    "  id INTEGER PRIMARY KEY,"  // order of first write
    "  key INTEGER NOT NULL,"
    "  name TEXT NOT NULL,"
    "  fold TEXT NOT NULL,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  UNIQUE(key, fold));";

}  // namespace

Registry::Registry(std::filesystem::path file) : file_(std::move(file)) {}

Registry::~Registry() {
    CloseDb();
}

std::filesystem::path Registry::DefaultPath() {
    std::filesystem::path base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home && home[0] ? home : "/tmp") / ".config";
    }
    return base / "vornic" / "registry.db";
}

Registry& Registry::User() {
    static Registry user(DefaultPath());
    return user;
}

void Registry::CloseDb() {
    for (auto& [sql, st] : statements_) sqlite3_finalize(st);
    statements_.clear();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    schemaReady_ = false;
}

// Opens the file when needed. Reads never create it; a write creates it (and its folder), and
// moves a file that turned out not to be a readable store aside first.
bool Registry::EnsureOpen(bool forWrite) {
    if (broken_) {
        if (!forWrite) return false;
        if (!StartOver()) return false;
    }
    if (db_) return !forWrite || EnsureSchema();
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) {
        if (!forWrite) return false;
        std::filesystem::create_directories(file_.parent_path(), ec);
    }
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file_.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        CloseDb();
        broken_ = std::filesystem::exists(file_, ec);
        if (broken_ && forWrite) return EnsureOpen(true);
        return false;
    }
    sqlite3_busy_timeout(db_, 5000);
    sqlite3_extended_result_codes(db_, 1);
    // Write-ahead logging: readers take no file locks, so a read costs microseconds, and a
    // writer in another process never blocks them.
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    // In WAL mode NORMAL still survives a killed process; only a power cut may lose the last
    // write, and each write stops costing a disk flush.
    sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    // The first real read tells whether this is a store at all.
    int rc = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK && forWrite) rc = EnsureSchema() ? SQLITE_OK : SQLITE_ERROR;
    if (rc != SQLITE_OK) {
        bool corrupt = IsCorrupt(rc);
        CloseDb();
        if (corrupt) {
            qCWarning(lcSettings, "the store %s is unreadable: the settings keep their defaults",
                      file_.c_str());
            broken_ = true;
            if (forWrite) return EnsureOpen(true);
        }
        return false;
    }
    return true;
}

bool Registry::EnsureSchema() {
    if (schemaReady_) return true;
    int rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
    if (IsCorrupt(rc)) broken_ = true;
    schemaReady_ = rc == SQLITE_OK;
    return schemaReady_;
}

// Moves the unreadable file aside, keeping it, so a new store can start in its place.
bool Registry::StartOver() {
    CloseDb();
    std::error_code ec;
    if (std::filesystem::exists(file_, ec)) {
        std::time_t now = std::time(nullptr);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
        std::filesystem::path aside;
        for (int n = 0;; ++n) {
            aside = file_;
            aside += std::string(".bad-") + stamp + (n ? "-" + std::to_string(n) : "");
            if (!std::filesystem::exists(aside, ec)) break;
        }
        std::filesystem::rename(file_, aside, ec);
        if (ec) {
            qCWarning(lcSettings, "the store %s is unreadable and could not be moved aside: %s",
                      file_.c_str(), ec.message().c_str());
            return false;
        }
        qCWarning(lcSettings, "the store %s was unreadable: moved aside to %s, starting anew",
                  file_.c_str(), aside.c_str());
        for (const char* extra : {"-journal", "-wal", "-shm"}) {
            std::filesystem::path side = file_;
            side += extra;
            std::filesystem::path sideAside = aside;
            sideAside += extra;
            if (std::filesystem::exists(side, ec)) std::filesystem::rename(side, sideAside, ec);
        }
    }
    broken_ = false;
    return true;
}

sqlite3_stmt* Registry::Prepare(const char* sql) {
    auto it = statements_.find(sql);
    if (it != statements_.end()) return it->second;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) {
        if (IsCorrupt(rc)) broken_ = true;
        sqlite3_finalize(st);
        return nullptr;
    }
    statements_[sql] = st;
    return st;
}

bool Registry::Begin() {
    return sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool Registry::Commit() {
    int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        Rollback();
        if (IsCorrupt(rc)) broken_ = true;
        return false;
    }
    return true;
}

void Registry::Rollback() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace vornic::registry
