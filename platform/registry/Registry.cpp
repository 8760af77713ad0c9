/*
 * Keeps a Windows-style registry in SQLite: a tree of rows in `keys`, each linked to its parent,
 * and their values in `vals`, both looked up by a lower-cased copy of the name. Calls check the
 * handle first, then open the database, turn the handle into a row id through KeyId and run their
 * SQL on that id. Handles exist only in memory, in `handles_`, while the roots are fixed constants
 * whose rows sit under parent 0. Creating a key, setting a value and deleting a tree take several
 * statements, so each runs in a transaction that is rolled back on failure.
 */
#include "platform/registry/Registry.h"

#include <sqlite3.h>

#include <cstring>

#include "platform/registry/StoreSql.h"

namespace vornic::registry {

namespace {

using sql::BindText;
using sql::IsCorrupt;
using sql::Step;

// Lower-cases ASCII letters only; other bytes stay as they are, so accented letters still differ
// by case. The result is stored in the `fold` columns as well as searched for, so a change here
// would leave existing rows unfindable.
std::string Fold(std::string_view s) {
    std::string f(s);
    for (char& c : f)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return f;
}

// Empty parts are dropped: `\A\\B\` gives A and B, and an empty path gives nothing. The parts are
// views into `path`, valid only as long as its text.
std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        size_t cut = path.find('\\');
        std::string_view part = path.substr(0, cut);
        if (!part.empty()) parts.push_back(part);
        // Needed for the last part: npos + 1 wraps to 0, so the prefix removal would take nothing
        // off and the loop would not end.
        if (cut == std::string_view::npos) break;
        path.remove_prefix(cut + 1);
    }
    return parts;
}

// These three keys are valid without an entry in `handles_`; any other value must have come from
// NewHandle.
bool IsRoot(HKEY key) {
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE;
}

}  // namespace

// Takes the short or the long name in any case, but only as the whole string: `HKLM\Software`
// gives nullopt.
std::optional<HKEY> RootFromName(std::string_view name) {
    std::string f = Fold(name);
    if (f == "hklm" || f == "hkey_local_machine") return HKEY_LOCAL_MACHINE;
    if (f == "hkcu" || f == "hkey_current_user") return HKEY_CURRENT_USER;
    if (f == "hkcr" || f == "hkey_classes_root") return HKEY_CLASSES_ROOT;
    return std::nullopt;
}

// Besides being shown to callers, this is the name under which a root's row is stored and found,
// so the spelling is part of the stored data.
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

// An empty result means no such child or a failed query; the caller can't tell which.
std::optional<int64_t> Registry::FindChild(int64_t parent, std::string_view name) {
    sqlite3_stmt* st = Prepare("SELECT id FROM keys WHERE parent = ?1 AND fold = ?2");
    if (!st) return std::nullopt;
    sqlite3_bind_int64(st, 1, parent);
    std::string fold = Fold(name);
    BindText(st, 2, fold);
    Step s(st);
    if (!s.row()) {
        // Finding no row is normal, so only a corruption code marks the database as broken.
        if (IsCorrupt(s.rc)) broken_ = true;
        return std::nullopt;
    }
    return sqlite3_column_int64(st, 0);
}

// A root can give nullopt although it is a valid key: its row is made by the first create or set
// that uses it.
std::optional<int64_t> Registry::KeyId(HKEY key) {
    if (IsRoot(key)) return FindChild(0, RootName(key));
    auto it = handles_.find(key);
    if (it == handles_.end()) return std::nullopt;
    return it->second;
}

// Walks a path from a key, creating what is missing when asked to (inside a transaction).
std::optional<int64_t> Registry::Resolve(int64_t from, std::string_view path, bool create) {
    // An empty path ends where it began, at `from`. If an insert fails halfway, the parts made
    // before it stay until the caller rolls back.
    int64_t id = from;
    for (std::string_view part : SplitPath(path)) {
        auto child = FindChild(id, part);
        if (!child) {
            if (!create) return std::nullopt;
            // The name keeps the caller's spelling for listing, and the fold serves the lookups.
            sqlite3_stmt* st = Prepare("INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3)");
            if (!st) return std::nullopt;
            sqlite3_bind_int64(st, 1, id);
            BindText(st, 2, part);
            std::string fold = Fold(part);
            BindText(st, 3, fold);
            Step s(st);
            if (!s.done()) return std::nullopt;
            child = sqlite3_last_insert_rowid(db_);
        }
        id = *child;
    }
    return id;
}

// Gives out a fresh handle even for a key that is already open, so each one is closed on its own.
HKEY Registry::NewHandle(int64_t id) {
    HKEY h = nextHandle_;
    do {
        // Stays below 0x80000000, where the predefined Windows roots begin: after 0x7FFFFFFC comes
        // 0x100. After such a wrap old handles may still be open, hence the loop past those in
        // use.
        h = h + 4 >= 0x80000000 ? 0x100 : h + 4;
    } while (handles_.count(h));
    nextHandle_ = h;
    handles_[h] = id;
    return h;
}

LONG Registry::RegOpenKeyA(HKEY key, std::string_view subKey, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = 0;
    if (!IsRoot(key) && !handles_.count(key)) return ERROR_INVALID_HANDLE;
    if (!EnsureOpen(false)) return ERROR_FILE_NOT_FOUND;
    auto from = KeyId(key);
    if (!from) return ERROR_FILE_NOT_FOUND;
    auto id = Resolve(*from, subKey, false);
    if (!id) return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(*id);
    return ERROR_SUCCESS;
}

// Also opens a key that exists already: Resolve inserts only the missing parts, and the result
// doesn't say whether any were.
LONG Registry::RegCreateKeyA(HKEY key, std::string_view subKey, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = 0;
    if (!IsRoot(key) && !handles_.count(key)) return ERROR_INVALID_HANDLE;
    if (!EnsureOpen(true)) return ERROR_CANTWRITE;
    if (!Begin()) return ERROR_CANTWRITE;
    std::optional<int64_t> from;
    if (IsRoot(key))
        from = Resolve(0, RootName(key), true);
    else
        from = KeyId(key);
    std::optional<int64_t> id = from ? Resolve(*from, subKey, true) : std::nullopt;
    if (!id) {
        Rollback();
        return ERROR_FILE_NOT_FOUND;
    }
    // The handle is made only after the commit, so none ever points to a row that was rolled back.
    if (!Commit()) return ERROR_CANTWRITE;
    *result = NewHandle(*id);
    return ERROR_SUCCESS;
}

// With no `data` this only reports type and size. With a buffer too small it still does, but
// copies nothing: a 10-byte value and room for 4 set `*size` to 10 and return ERROR_MORE_DATA.
LONG Registry::RegQueryValueExA(HKEY key, std::string_view valueName, DWORD* type, uint8_t* data,
                                DWORD* size) {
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
    DWORD storedType = static_cast<DWORD>(sqlite3_column_int64(st, 0));
    const void* blob = sqlite3_column_blob(st, 1);
    DWORD bytes = static_cast<DWORD>(sqlite3_column_bytes(st, 1));
    if (type) *type = storedType;
    if (!data) {
        if (size) *size = bytes;
        return ERROR_SUCCESS;
    }
    // The caller's capacity must be read before the same variable is overwritten with the value's
    // length.
    DWORD room = *size;
    *size = bytes;
    if (room < bytes) return ERROR_MORE_DATA;
    // SQLite returns a null pointer for an empty blob, which must not reach memcpy.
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
    // Overwriting keeps the row, with its id and first spelling: setting `PATH` after `Path`
    // changes the data of `Path`, and its place in EnumValues stays the same.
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
        // A null pointer would bind SQL NULL instead of an empty blob, so a value of size 0 passes
        // a pointer that isn't null.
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

// A single statement is atomic by itself in SQLite, so this needs no transaction of its own.
LONG Registry::RegDeleteValueA(HKEY key, std::string_view valueName) {
    if (!IsRoot(key) && !handles_.count(key)) return ERROR_INVALID_HANDLE;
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
    // Deleting nothing is no error to SQL; the count of changed rows tells whether the value
    // existed.
    return sqlite3_changes(db_) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG Registry::RegDeleteTreeA(HKEY key, std::string_view subKey) {
    if (!IsRoot(key) && !handles_.count(key)) return ERROR_INVALID_HANDLE;
    // A path without parts, such as `\`, would resolve to `key` itself and delete it, even a root,
    // with all it holds.
    if (SplitPath(subKey).empty()) return ERROR_INVALID_PARAMETER;
    if (!EnsureOpen(false)) return ERROR_FILE_NOT_FOUND;
    if (!Begin()) return ERROR_CANTWRITE;
    auto from = KeyId(key);
    auto id = from ? Resolve(*from, subKey, false) : std::nullopt;
    if (!id) {
        Rollback();
        return ERROR_FILE_NOT_FOUND;
    }
    // Both statements collect the key and all its descendants by following `parent`. The values
    // must go first: once the key rows are gone, the walk would no longer reach the subkeys whose
    // values are to be deleted.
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
            Rollback();
            return ERROR_CANTWRITE;
        }
    }
    return Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

// Closing a root succeeds and does nothing. Closing another handle only forgets it, so closing it
// twice gives ERROR_INVALID_HANDLE the second time.
LONG Registry::RegCloseKey(HKEY key) {
    if (IsRoot(key)) return ERROR_SUCCESS;
    return handles_.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// Lists values by row id, not by name. If reading fails midway, the values read so far stay in the
// list beside ERROR_BADDB.
LONG Registry::EnumValues(HKEY key, std::vector<ValueInfo>* values) {
    values->clear();
    if (!IsRoot(key) && !handles_.count(key)) return ERROR_INVALID_HANDLE;
    if (!EnsureOpen(false)) return ERROR_FILE_NOT_FOUND;
    auto id = KeyId(key);
    if (!id) return ERROR_FILE_NOT_FOUND;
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
    // Ends the read, which would otherwise stay open after an error or hold the statement for its
    // next use.
    sqlite3_reset(st);
    return rc == SQLITE_DONE ? ERROR_SUCCESS : ERROR_BADDB;
}

// Lists direct children only, sorted without regard to ASCII case but returned in their stored
// spelling.
LONG Registry::EnumSubKeys(HKEY key, std::vector<std::string>* names) {
    names->clear();
    if (!IsRoot(key) && !handles_.count(key)) return ERROR_INVALID_HANDLE;
    if (!EnsureOpen(false)) return ERROR_FILE_NOT_FOUND;
    auto id = KeyId(key);
    if (!id) return ERROR_FILE_NOT_FOUND;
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
    if (IsRoot(key)) {
        *path = RootName(key);
        return ERROR_SUCCESS;
    }
    if (!EnsureOpen(false)) return ERROR_FILE_NOT_FOUND;
    sqlite3_stmt* st = Prepare("SELECT parent, name FROM keys WHERE id = ?1");
    if (!st) return ERROR_BADDB;
    // The handle was checked above, so the index operator finds an entry and adds none.
    int64_t id = handles_[key];
    std::vector<std::string> parts;
    // Climbs from the key to parent 0, collecting names leaf first: B, A, HKEY_LOCAL_MACHINE. The
    // loop below joins them in reverse to `HKEY_LOCAL_MACHINE\A\B`.
    while (id != 0) {
        sqlite3_bind_int64(st, 1, id);
        Step s(st);
        // The key or one of its ancestors has no row, as after a tree delete while the handle was
        // open; `path` is still empty here.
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

}  // namespace vornic::registry
