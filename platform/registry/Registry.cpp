/*
 * Keeps a Windows-style registry in one SQLite file: a table of keys linked to their parents, and
 * a table of typed values attached to keys. A call checks its handle, opens the store for reading
 * or writing, turns the handle into a row id, walks the path from there and then runs a cached
 * statement. Open handles live only in memory and map to row ids, while the root keys are rows
 * with parent 0. When the file proves unreadable, a shared flag makes reads report nothing found
 * until the next write moves the file aside and starts a new one. The string and number helpers at
 * the end are built on the same calls as outside callers use.
 */
#include "platform/registry/Registry.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

#include "platform/logging/Log.h"

namespace vornic::registry {

namespace {

// The UNIQUE constraints make names differing only in the case of ASCII letters the same entry,
// and the one on vals is what the upsert in RegSetValueExA relies on. Their indexes also serve the
// lookups by parent and fold and by key and fold.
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

// Changes ASCII letters only and leaves all other bytes alone, so UTF-8 text stays intact and the
// result does not depend on the locale. Folded names are stored, so a change here would stop
// existing entries from being found.
std::string Fold(std::string_view s) {
    std::string f(s);
    for (char& c : f)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return f;
}

std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        size_t cut = path.find('\\');
        std::string_view part = path.substr(0, cut);
        if (!part.empty()) parts.push_back(part);
        if (cut == std::string_view::npos) break;
        path.remove_prefix(cut + 1);
    }
    return parts;
}

bool IsRoot(HKEY key) {
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE;
}

// Binds the text as bytes, so names are matched exactly as written.
void BindText(sqlite3_stmt* st, int i, std::string_view s) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string may go away before the
    // statement runs.
    sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// Runs a statement to its first row; resets it when it is done.
struct Step {
    sqlite3_stmt* st;
    int rc;
    // The statement runs as soon as the object is made, so all parameters have to be bound before
    // that. Columns, and pointers to them, must be read while the object lives.
    explicit Step(sqlite3_stmt* s) : st(s), rc(sqlite3_step(s)) {}
    ~Step() {
        // Cached statements are used again: without the reset, the next bind would fail and a read
        // could stay open; clearing the bindings keeps old values out of the next use.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
    bool row() const { return rc == SQLITE_ROW; }
    // A row counts as success too, for callers that only ask whether the statement ran without an
    // error.
    bool done() const { return rc == SQLITE_DONE || rc == SQLITE_ROW; }
};

bool IsCorrupt(int rc) {
    // Extended result codes carry the basic code in their low byte: 267 & 0xff = 11, which is
    // SQLITE_CORRUPT. A busy or full database is not in this list, so a passing failure does not
    // get the file moved aside.
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_CANTOPEN ||
           primary == SQLITE_PERM || primary == SQLITE_AUTH;
}

}  // namespace

// Takes the short and the long names in any case, so "HkCu" gives HKEY_CURRENT_USER. Nothing else
// is accepted, not even a root with a path behind it.
std::optional<HKEY> RootFromName(std::string_view name) {
    std::string f = Fold(name);
    if (f == "hklm" || f == "hkey_local_machine") return HKEY_LOCAL_MACHINE;
    if (f == "hkcu" || f == "hkey_current_user") return HKEY_CURRENT_USER;
    if (f == "hkcr" || f == "hkey_classes_root") return HKEY_CLASSES_ROOT;
    return std::nullopt;
}

// These names are also stored as the names of the root rows, so changing one would cut off the
// keys already saved under it.
std::string RootName(HKEY root) {
    switch (root) {
        case HKEY_LOCAL_MACHINE:
            return "HKEY_LOCAL_MACHINE";
        case HKEY_CURRENT_USER:
            return "HKEY_CURRENT_USER";
        case HKEY_CLASSES_ROOT:
            return "HKEY_CLASSES_ROOT";
        default:
            return {};
    }
}

// Does not touch the disk; the file is opened by the first call that needs it.
Registry::Registry(std::filesystem::path file) : file_(std::move(file)) {}

Registry::~Registry() {
    CloseDb();
}

std::filesystem::path Registry::DefaultPath() {
    std::filesystem::path base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as it would make the store depend on the current
    // folder. Without it, HOME=/home/u gives /home/u/.config/vornic/registry.db, and an unset or
    // empty HOME puts the store under /tmp/.config.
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
    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // ones. Handles are kept, since they hold row ids and not database objects.
    for (auto& [sql, st] : statements_) sqlite3_finalize(st);
    statements_.clear();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    schemaReady_ = false;
}

// Opens the file when needed. Reads never create it; a write creates it (and its folder), and
// moves a file that turned out not to be a readable store aside first.
bool Registry::EnsureOpen(bool forWrite) {
    // The flag may have been set by an earlier call while the database was open. Reads then fail
    // without touching the file; a write goes on only if the file could be moved aside.
    if (broken_) {
        if (!forWrite) return false;
        if (!StartOver()) return false;
    }
    // A store first opened for reading may not have its tables yet, so a later write still has to
    // pass through EnsureSchema.
    if (db_) return !forWrite || EnsureSchema();
    std::error_code ec;
    // The open flags below include SQLITE_OPEN_CREATE, so this check is what keeps a read from
    // creating the file.
    if (!std::filesystem::exists(file_, ec)) {
        if (!forWrite) return false;
        std::filesystem::create_directories(file_.parent_path(), ec);
    }
    // NOMUTEX leaves out SQLite's own locking of the connection, so two threads must not use the
    // same Registry at once.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    // sqlite3_open_v2 can hand back a connection even when it fails, so CloseDb is needed here as
    // well. A file that exists but cannot be opened counts as broken; if none exists, for example
    // because the folder could not be made, this is just a failure.
    if (sqlite3_open_v2(file_.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        CloseDb();
        broken_ = std::filesystem::exists(file_, ec);
        // Calls itself once more to move the file aside and open a new one. This ends, because
        // either StartOver fails or the file is no longer there to be called broken.
        if (broken_ && forWrite) return EnsureOpen(true);
        return false;
    }
    // Waits up to 5000 milliseconds for another process's lock before a statement fails as busy.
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
    // A schema failure is turned into plain SQLITE_ERROR, so this call fails without starting
    // over. If EnsureSchema set the broken flag, the next write moves the file aside.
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

// Runs at most once successfully per connection. IF NOT EXISTS lets it run on a store that already
// has its tables.
bool Registry::EnsureSchema() {
    if (schemaReady_) return true;
    int rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
    if (IsCorrupt(rc)) broken_ = true;
    schemaReady_ = rc == SQLITE_OK;
    return schemaReady_;
}

// Moves the unreadable file aside, keeping it, so a new store can start in its place.
bool Registry::StartOver() {
    // The connection must be closed before the rename, or SQLite would go on working with the
    // moved file.
    CloseDb();
    std::error_code ec;
    if (std::filesystem::exists(file_, ec)) {
        std::time_t now = std::time(nullptr);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
        std::filesystem::path aside;
        // The stamp counts in seconds, so a second bad file within the same second gets -1 behind
        // it, then -2, until a free name is found. An earlier file that was set aside is not
        // overwritten.
        for (int n = 0;; ++n) {
            aside = file_;
            aside += std::string(".bad-") + stamp + (n ? "-" + std::to_string(n) : "");
            if (!std::filesystem::exists(aside, ec)) break;
        }
        std::filesystem::rename(file_, aside, ec);
        if (ec) {
            qCWarning(lcSettings, "the store %s is unreadable and could not be moved aside: %s",
                      file_.c_str(), ec.message().c_str());
            // The broken flag stays set, so reads keep failing and the next write tries the move
            // again.
            return false;
        }
        qCWarning(lcSettings, "the store %s was unreadable: moved aside to %s, starting anew",
                  file_.c_str(), aside.c_str());
        // SQLite finds these companions by the database's name. A -wal file left behind would be
        // taken for the new store's, and the old data may need its own for recovery, so they move
        // along under the new name.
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

// Compiles each SQL text once per connection and keeps it until CloseDb. The same statement object
// comes back every time, so a caller must reset it before it is asked for again.
sqlite3_stmt* Registry::Prepare(const char* sql) {
    auto it = statements_.find(sql);
    if (it != statements_.end()) return it->second;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) {
        if (IsCorrupt(rc)) broken_ = true;
        // Does nothing when the pointer is null, as it is after a failed compile.
        sqlite3_finalize(st);
        return nullptr;
    }
    statements_[sql] = st;
    return st;
}

bool Registry::Begin() {
    // IMMEDIATE takes the write lock at the start. Otherwise another process could add the same
    // key between the lookup and the insert in Resolve, or the change of a read lock into a write
    // lock could fail halfway.
    return sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool Registry::Commit() {
    int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // A failed COMMIT, for instance on a busy database, can leave the transaction open, and
        // the next BEGIN would then fail.
        Rollback();
        if (IsCorrupt(rc)) broken_ = true;
        return false;
    }
    return true;
}

void Registry::Rollback() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Nullopt means either no such child or a failed query; callers treat both as not found. An
// unreadable store is noted in the flag for the next write.
std::optional<int64_t> Registry::FindChild(int64_t parent, std::string_view name) {
    sqlite3_stmt* st = Prepare("SELECT id FROM keys WHERE parent = ?1 AND fold = ?2");
    if (!st) return std::nullopt;
    sqlite3_bind_int64(st, 1, parent);
    std::string fold = Fold(name);
    BindText(st, 2, fold);
    Step s(st);
    if (!s.row()) {
        if (IsCorrupt(s.rc)) broken_ = true;
        return std::nullopt;
    }
    return sqlite3_column_int64(st, 0);
}

// A root is looked up in the store and gives nothing until a write has made its row. Other handles
// get their id from memory without a query.
std::optional<int64_t> Registry::KeyId(HKEY key) {
    if (IsRoot(key)) return FindChild(0, RootName(key));
    auto it = handles_.find(key);
    if (it == handles_.end()) return std::nullopt;
    return it->second;
}

// Walks a path from a key, creating what is missing when asked to (inside a transaction).
std::optional<int64_t> Registry::Resolve(int64_t from, std::string_view path, bool create) {
    // An empty path has no parts and gives the starting key itself. With create set, the caller
    // holds a transaction, so a failure halfway down can be rolled back together with the parents
    // already inserted.
    int64_t id = from;
    for (std::string_view part : SplitPath(path)) {
        auto child = FindChild(id, part);
        if (!child) {
            if (!create) return std::nullopt;
            sqlite3_stmt* st = Prepare("INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3)");
            if (!st) return std::nullopt;
            sqlite3_bind_int64(st, 1, id);
            BindText(st, 2, part);
            std::string fold = Fold(part);
            BindText(st, 3, fold);
            Step s(st);
            if (!s.done()) return std::nullopt;
            // The new row becomes the parent for the next part: creating A\B under key 7 inserts A
            // with parent 7, then B with the id that A was just given.
            child = sqlite3_last_insert_rowid(db_);
        }
        id = *child;
    }
    return id;
}

HKEY Registry::NewHandle(int64_t id) {
    HKEY h = nextHandle_;
    do {
        // Handles go up in steps of 4 and start over at 0x100 before reaching 0x80000000, which
        // keeps them clear of the range used for the predefined roots. The loop skips numbers
        // still open after a wrap.
        h = h + 4 >= 0x80000000 ? 0x100 : h + 4;
    } while (handles_.count(h));
    nextHandle_ = h;
    handles_[h] = id;
    return h;
}

LONG Registry::RegOpenKeyA(HKEY key, std::string_view subKey, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = 0;
    // The handle is checked before the store is opened, so a bad handle is reported as such even
    // when there is no file.
    if (!IsRoot(key) && !handles_.count(key)) return ERROR_INVALID_HANDLE;
    // No store, an unreadable store and an absent key all look the same to the caller, who then
    // uses defaults.
    if (!EnsureOpen(false)) return ERROR_FILE_NOT_FOUND;
    auto from = KeyId(key);
    if (!from) return ERROR_FILE_NOT_FOUND;
    auto id = Resolve(*from, subKey, false);
    if (!id) return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(*id);
    return ERROR_SUCCESS;
}

LONG Registry::RegCreateKeyA(HKEY key, std::string_view subKey, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = 0;
    if (!IsRoot(key) && !handles_.count(key)) return ERROR_INVALID_HANDLE;
    if (!EnsureOpen(true)) return ERROR_CANTWRITE;
    if (!Begin()) return ERROR_CANTWRITE;
    std::optional<int64_t> from;
    // The root's row is created on first use, from parent 0. For a handle the row was there when
    // the handle was given out.
    if (IsRoot(key))
        from = Resolve(0, RootName(key), true);
    else
        from = KeyId(key);
    std::optional<int64_t> id = from ? Resolve(*from, subKey, true) : std::nullopt;
    if (!id) {
        Rollback();
        return ERROR_FILE_NOT_FOUND;
    }
    // The handle is made only after the commit, so it cannot refer to a row that was rolled back.
    if (!Commit()) return ERROR_CANTWRITE;
    *result = NewHandle(*id);
    return ERROR_SUCCESS;
}

LONG Registry::RegQueryValueExA(HKEY key, std::string_view valueName, DWORD* type, uint8_t* data,
                                DWORD* size) {
    // Data and size work together: without data the call only reports the size, and with data the
    // size must say how much room there is.
    if (data && !size) return ERROR_INVALID_PARAMETER;
    if (!IsRoot(key) && !handles_.count(key)) return ERROR_INVALID_HANDLE;
    if (!EnsureOpen(false)) return ERROR_FILE_NOT_FOUND;
    auto id = KeyId(key);
    if (!id) return ERROR_FILE_NOT_FOUND;
    sqlite3_stmt* st = Prepare("SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2");
    if (!st) return ERROR_BADDB;
    sqlite3_bind_int64(st, 1, *id);
    std::string fold = Fold(valueName);
    BindText(st, 2, fold);
    Step s(st);
    if (!s.row()) {
        if (IsCorrupt(s.rc)) broken_ = true;
        return ERROR_FILE_NOT_FOUND;
    }
    // Read before s goes out of scope: its reset would make the blob pointer invalid.
    DWORD storedType = static_cast<DWORD>(sqlite3_column_int64(st, 0));
    const void* blob = sqlite3_column_blob(st, 1);
    DWORD bytes = static_cast<DWORD>(sqlite3_column_bytes(st, 1));
    if (type) *type = storedType;
    if (!data) {
        if (size) *size = bytes;
        return ERROR_SUCCESS;
    }
    // The room is saved before the real size replaces it. For a value of 10 bytes and room for 4,
    // the caller gets 10 in size and ERROR_MORE_DATA, and the buffer is left untouched.
    DWORD room = *size;
    *size = bytes;
    if (room < bytes) return ERROR_MORE_DATA;
    if (bytes) std::memcpy(data, blob, bytes);
    return ERROR_SUCCESS;
}

LONG Registry::RegSetValueExA(HKEY key, std::string_view valueName, DWORD type, const uint8_t* data,
                              DWORD size) {
    if (size && !data) return ERROR_INVALID_PARAMETER;
    if (!IsRoot(key) && !handles_.count(key)) return ERROR_INVALID_HANDLE;
    if (!EnsureOpen(true)) return ERROR_CANTWRITE;
    if (!Begin()) return ERROR_CANTWRITE;
    std::optional<int64_t> id = IsRoot(key) ? Resolve(0, RootName(key), true) : KeyId(key);
    if (!id) {
        Rollback();
        return ERROR_FILE_NOT_FOUND;  // the key was deleted meanwhile
    }
    // On a conflict only type and data change. The row keeps its id, so its place in EnumValues
    // stays, and it keeps the spelling of its first write: setting "VOLUME" over "Volume" leaves
    // the name "Volume".
    sqlite3_stmt* st = Prepare(
        "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
        "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
    bool ok = false;
    if (st) {
        sqlite3_bind_int64(st, 1, *id);
        BindText(st, 2, valueName);
        std::string fold = Fold(valueName);
        BindText(st, 3, fold);
        sqlite3_bind_int64(st, 4, type);
        // An empty value needs a pointer that is not null, because SQLite would bind a null
        // pointer as NULL and the NOT NULL column would refuse it.
        sqlite3_bind_blob(st, 5, size ? data : reinterpret_cast<const uint8_t*>(""),
                          static_cast<int>(size), SQLITE_TRANSIENT);
        Step s(st);
        ok = s.done();
    }
    if (!ok) {
        Rollback();
        return ERROR_CANTWRITE;
    }
    return Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LONG Registry::RegDeleteValueA(HKEY key, std::string_view valueName) {
    if (!IsRoot(key) && !handles_.count(key)) return ERROR_INVALID_HANDLE;
    // Opened as for a read: when there is no store, there is nothing to delete and none should be
    // created.
    if (!EnsureOpen(false)) return ERROR_FILE_NOT_FOUND;
    auto id = KeyId(key);
    if (!id) return ERROR_FILE_NOT_FOUND;
    sqlite3_stmt* st = Prepare("DELETE FROM vals WHERE key = ?1 AND fold = ?2");
    if (!st) return ERROR_BADDB;
    sqlite3_bind_int64(st, 1, *id);
    std::string fold = Fold(valueName);
    BindText(st, 2, fold);
    Step s(st);
    if (!s.done()) return ERROR_CANTWRITE;
    // The DELETE succeeds even if it matches nothing; the number of changed rows tells whether the
    // value existed.
    return sqlite3_changes(db_) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG Registry::RegDeleteTreeA(HKEY key, std::string_view subKey) {
    if (!IsRoot(key) && !handles_.count(key)) return ERROR_INVALID_HANDLE;
    // An empty path would resolve to the key itself, so it is refused: a whole root cannot be
    // deleted by leaving out the path.
    if (SplitPath(subKey).empty()) return ERROR_INVALID_PARAMETER;
    if (!EnsureOpen(false)) return ERROR_FILE_NOT_FOUND;
    if (!Begin()) return ERROR_CANTWRITE;
    auto from = KeyId(key);
    auto id = from ? Resolve(*from, subKey, false) : std::nullopt;
    if (!id) {
        Rollback();
        return ERROR_FILE_NOT_FOUND;
    }
    // Both statements gather the key and all its descendants by following parent links. Values
    // must go first, because the second statement deletes the very rows that the first one needs
    // to find the tree.
    const char* sqls[] = {
        "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN t ON "
        "k.parent = t.id) DELETE FROM vals WHERE key IN t",
        "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN t ON "
        "k.parent = t.id) DELETE FROM keys WHERE id IN t",
    };
    for (const char* sql : sqls) {
        sqlite3_stmt* st = Prepare(sql);
        bool ok = false;
        if (st) {
            sqlite3_bind_int64(st, 1, *id);
            Step s(st);
            ok = s.done();
        }
        if (!ok) {
            // Undoes the first statement as well, so keys are not left standing without their
            // values.
            Rollback();
            return ERROR_CANTWRITE;
        }
    }
    return Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LONG Registry::RegCloseKey(HKEY key) {
    // Roots are not in the handle table, so closing one changes nothing and it can still be used.
    // Another handle works once: closing it a second time gives ERROR_INVALID_HANDLE.
    if (IsRoot(key)) return ERROR_SUCCESS;
    return handles_.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG Registry::EnumValues(HKEY key, std::vector<ValueInfo>* values) {
    values->clear();
    if (!IsRoot(key) && !handles_.count(key)) return ERROR_INVALID_HANDLE;
    if (!EnsureOpen(false)) return ERROR_FILE_NOT_FOUND;
    auto id = KeyId(key);
    if (!id) return ERROR_FILE_NOT_FOUND;
    // Sorting by id gives the order in which the values were first written.
    sqlite3_stmt* st = Prepare("SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id");
    if (!st) return ERROR_BADDB;
    sqlite3_bind_int64(st, 1, *id);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ValueInfo v;
        v.name.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                      sqlite3_column_bytes(st, 0));
        v.type = static_cast<DWORD>(sqlite3_column_int64(st, 1));
        auto* blob = static_cast<const uint8_t*>(sqlite3_column_blob(st, 2));
        v.data.assign(blob, blob + sqlite3_column_bytes(st, 2));
        values->push_back(std::move(v));
    }
    // The loop steps the statement directly, without Step, so it has to reset it itself; rows read
    // before an error stay in the list.
    sqlite3_reset(st);
    return rc == SQLITE_DONE ? ERROR_SUCCESS : ERROR_BADDB;
}

LONG Registry::EnumSubKeys(HKEY key, std::vector<std::string>* names) {
    names->clear();
    if (!IsRoot(key) && !handles_.count(key)) return ERROR_INVALID_HANDLE;
    if (!EnsureOpen(false)) return ERROR_FILE_NOT_FOUND;
    auto id = KeyId(key);
    if (!id) return ERROR_FILE_NOT_FOUND;
    // Lists direct children only, sorted by folded name, so "alpha" comes before "Beta" although
    // capitals sort first as bytes.
    sqlite3_stmt* st = Prepare("SELECT name FROM keys WHERE parent = ?1 ORDER BY fold");
    if (!st) return ERROR_BADDB;
    sqlite3_bind_int64(st, 1, *id);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        names->emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                            sqlite3_column_bytes(st, 0));
    sqlite3_reset(st);
    return rc == SQLITE_DONE ? ERROR_SUCCESS : ERROR_BADDB;
}

LONG Registry::KeyPath(HKEY key, std::string* path) {
    path->clear();
    if (!IsRoot(key) && !handles_.count(key)) return ERROR_INVALID_HANDLE;
    // A root is answered without the store, so this works even before the file exists.
    if (IsRoot(key)) {
        *path = RootName(key);
        return ERROR_SUCCESS;
    }
    if (!EnsureOpen(false)) return ERROR_FILE_NOT_FOUND;
    sqlite3_stmt* st = Prepare("SELECT parent, name FROM keys WHERE id = ?1");
    if (!st) return ERROR_BADDB;
    int64_t id = handles_[key];
    std::vector<std::string> parts;
    // Climbs from the key to its root, whose parent is 0, so the parts are collected last to first
    // and joined in reverse. A key C below B in the current user's root gives
    // HKEY_CURRENT_USER\B\C. If a row on the way is gone, the path stays empty.
    while (id != 0) {
        sqlite3_bind_int64(st, 1, id);
        // Step resets the statement at the end of each round, which is what lets the next round
        // bind a new id.
        Step s(st);
        if (!s.row()) return ERROR_FILE_NOT_FOUND;
        parts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                           sqlite3_column_bytes(st, 1));
        id = sqlite3_column_int64(st, 0);
    }
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!path->empty()) *path += '\\';
        *path += *it;
    }
    return ERROR_SUCCESS;
}

std::optional<std::string> Registry::GetString(HKEY root, std::string_view path,
                                               std::string_view name) {
    HKEY key = 0;
    if (RegOpenKeyA(root, path, &key) != ERROR_SUCCESS) return std::nullopt;
    std::optional<std::string> result;
    DWORD type = 0, size = 0;
    // Asks for type and size first, then for the data. Should another process make the value
    // longer in between, the second call fails and the result is nullopt instead of a cut text.
    if (RegQueryValueExA(key, name, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        std::string buf(size, '\0');
        if (RegQueryValueExA(key, name, &type, reinterpret_cast<uint8_t*>(buf.data()), &size) ==
            ERROR_SUCCESS) {
            // Stops at the first zero byte, so "abc" stored with its terminator (size 4) and
            // without it (size 3) both give "abc". When there is no zero byte, find returns npos
            // and the size is the smaller number.
            buf.resize(std::min<size_t>(size, buf.find('\0')));
            result = std::move(buf);
        }
    }
    RegCloseKey(key);
    return result;
}

bool Registry::SetString(HKEY root, std::string_view path, std::string_view name,
                         std::string_view text, DWORD type) {
    HKEY key = 0;
    if (RegCreateKeyA(root, path, &key) != ERROR_SUCCESS) return false;
    // The text is stored without a terminating zero, which GetString accepts. Creating the key and
    // writing the value are two transactions, so the key remains if the second one fails.
    LONG rc = RegSetValueExA(key, name, type, reinterpret_cast<const uint8_t*>(text.data()),
                             static_cast<DWORD>(text.size()));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

std::optional<uint32_t> Registry::GetDword(HKEY root, std::string_view path,
                                           std::string_view name) {
    HKEY key = 0;
    if (RegOpenKeyA(root, path, &key) != ERROR_SUCCESS) return std::nullopt;
    std::optional<uint32_t> result;
    // Room for exactly four bytes: a longer value comes back as ERROR_MORE_DATA, and a shorter one
    // fails the size check.
    DWORD type = 0, size = 4;
    uint8_t bytes[4];
    if (RegQueryValueExA(key, name, &type, bytes, &size) == ERROR_SUCCESS && type == REG_DWORD &&
        size == 4)
        result = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                 uint32_t(bytes[3]) << 24;
    RegCloseKey(key);
    return result;
}

bool Registry::SetDword(HKEY root, std::string_view path, std::string_view name, uint32_t value) {
    HKEY key = 0;
    if (RegCreateKeyA(root, path, &key) != ERROR_SUCCESS) return false;
    // Stored lowest byte first whatever the machine's own order: 0x12345678 becomes 78 56 34 12,
    // and GetDword puts it together the same way.
    uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                        uint8_t(value >> 24)};
    LONG rc = RegSetValueExA(key, name, REG_DWORD, bytes, 4);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

}  // namespace vornic::registry
