#pragma once
// What the store's files share of SQLite: statements run to their first row, text bound as
// bytes, and the results that mean the file is no store we can read.

#include <sqlite3.h>

#include <string_view>

namespace vornic::registry::sql {

// Binds the text as bytes, so names are matched exactly as written.
inline void BindText(sqlite3_stmt* st, int i, std::string_view s) {
    sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// Runs a statement to its first row; resets it when it is done.
struct Step {
    sqlite3_stmt* st;
    int rc;
    explicit Step(sqlite3_stmt* s) : st(s), rc(sqlite3_step(s)) {}
    ~Step() {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
    bool row() const { return rc == SQLITE_ROW; }
    bool done() const { return rc == SQLITE_DONE || rc == SQLITE_ROW; }
};

inline bool IsCorrupt(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_CANTOPEN ||
           primary == SQLITE_PERM || primary == SQLITE_AUTH;
}

}  // namespace vornic::registry::sql
