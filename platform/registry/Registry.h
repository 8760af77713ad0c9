#pragma once
// Our stand-in for the registry of the other desktop system: a typed, hierarchical key/value
// store kept in one SQLite file per user ($XDG_CONFIG_HOME/vornic/registry.db).
//
// It keeps the rules callers rely on: backslash key paths under the three roots; key and value
// names matched without regard to case and stored as written; typed values; opening a missing
// key fails; creating a key creates every missing key above it; a write replaces the value.
// A store file that is corrupt or unreadable never crashes anything: reads find nothing, and
// the first write moves the bad file aside (kept, never deleted) and starts a new one.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vornic::registry {

using HKEY = uint32_t;
using LONG = int32_t;
using DWORD = uint32_t;

inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002;

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;

// Results.
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
inline constexpr LONG ERROR_BADDB = 1009;
inline constexpr LONG ERROR_CANTWRITE = 1013;

// The root a name stands for ("HKLM", "HKEY_LOCAL_MACHINE", any case), if any.
std::optional<HKEY> RootFromName(std::string_view name);
// The long name of a root ("HKEY_LOCAL_MACHINE").
std::string RootName(HKEY root);

struct ValueInfo {
    std::string name;  // as written
    DWORD type = REG_NONE;
    std::vector<uint8_t> data;
};

class Registry {
  public:
    // The store at an explicit file (tests, tools).
    explicit Registry(std::filesystem::path file);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // The user's store: $XDG_CONFIG_HOME/vornic/registry.db, ~/.config/vornic/ when unset.
    static std::filesystem::path DefaultPath();
    // One store per process at DefaultPath(), opened on first use.
    static Registry& User();

    const std::filesystem::path& file() const { return file_; }

    // The calls of the other system, with its results.
    LONG RegOpenKeyA(HKEY key, std::string_view subKey, HKEY* result);
    LONG RegCreateKeyA(HKEY key, std::string_view subKey, HKEY* result);
    // type and size may be null; data null asks only for the type and the size in bytes.
    LONG RegQueryValueExA(HKEY key, std::string_view valueName, DWORD* type, uint8_t* data,
                          DWORD* size);
    LONG RegSetValueExA(HKEY key, std::string_view valueName, DWORD type, const uint8_t* data,
                        DWORD size);
    LONG RegDeleteValueA(HKEY key, std::string_view valueName);
    // Deletes the subkey with everything below it (an empty subKey deletes nothing).
    LONG RegDeleteTreeA(HKEY key, std::string_view subKey);
    LONG RegCloseKey(HKEY key);

    // Listing, for the command line tool: values in the order they were first written,
    // subkey names sorted without regard to case.
    LONG EnumValues(HKEY key, std::vector<ValueInfo>* values);
    LONG EnumSubKeys(HKEY key, std::vector<std::string>* names);
    // The full path of an open key as written ("HKEY_LOCAL_MACHINE\Software\X").
    LONG KeyPath(HKEY key, std::string* path);

    // Conveniences for other modules: each opens and closes its key within the call.
    std::optional<std::string> GetString(HKEY root, std::string_view path, std::string_view name);
    bool SetString(HKEY root, std::string_view path, std::string_view name, std::string_view text,
                   DWORD type = REG_SZ);
    std::optional<uint32_t> GetDword(HKEY root, std::string_view path, std::string_view name);
    bool SetDword(HKEY root, std::string_view path, std::string_view name, uint32_t value);

    // Key handles this object holds open right now (the predefined roots not counted).
    size_t OpenHandleCount() const { return handles_.size(); }

  private:
    bool EnsureOpen(bool forWrite);
    bool EnsureSchema();
    bool StartOver();
    void CloseDb();
    sqlite3_stmt* Prepare(const char* sql);
    std::optional<int64_t> KeyId(HKEY key);
    std::optional<int64_t> FindChild(int64_t parent, std::string_view name);
    std::optional<int64_t> Resolve(int64_t from, std::string_view path, bool create);
    HKEY NewHandle(int64_t id);
    bool Begin();
    bool Commit();
    void Rollback();

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    bool schemaReady_ = false;
    bool broken_ = false;  // the file is not a store we can read; the next write starts over
    std::map<std::string, sqlite3_stmt*> statements_;
    std::map<HKEY, int64_t> handles_;
    HKEY nextHandle_ = 0x100;
};

}  // namespace vornic::registry
