// vornic-reg: reads and changes Vornic's registry store from the command line, with the syntax
// of the reg command of the system whose registry it stands in for.
//
//   vornic-reg add    KEY [/v Name] [/t Type] [/d Data] [/f]
//   vornic-reg query  KEY [/v Name]
//   vornic-reg delete KEY [/v Name] [/f]
//   vornic-reg /?  (or -h, --help), vornic-reg --version

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/Registry.h"

using namespace vornic::registry;

namespace {

// Turns one command line into one operation on the user's registry store. main answers help and
// version requests itself, splits the key into root and path, gathers the options in Args and
// hands them to Add, Query or Delete, whose return value becomes the exit status. Wrong command
// lines end in Usage with status 2, missing keys or values in NotFound with status 1. Encode and
// Show are counterparts: one makes the stored bytes from the text of /d, the other makes printable
// text from the stored bytes.
constexpr const char* kUsage =
    "Usage:\n"
    "  vornic-reg add    KEY [/v Name] [/t REG_SZ|REG_EXPAND_SZ|REG_DWORD|REG_BINARY] [/d Data] "
    "[/f]\n"
    "  vornic-reg query  KEY [/v Name]\n"
    "  vornic-reg delete KEY [/v Name] [/f]\n"
    "KEY is ROOT\\Sub\\Key with ROOT one of HKLM, HKCU, HKCR (or their long names).\n"
    "The store is "
    "$XDG_CONFIG_HOME/vornic/registry.db (~/.config/vornic/registry.db).\n";

// Ends without a line break because main prints the store's path right behind it; kHelpEnd then
// begins with the break.
constexpr const char* kHelp =
    "Usage:\n"
    "  vornic-reg add    KEY [/v Name] [/t Type] [/d Data] [/f]\n"
    "  vornic-reg query  KEY [/v Name]\n"
    "  vornic-reg delete KEY [/v Name] [/f]\n"
    "  vornic-reg /?  (or -h, --help)   show this help\n"
    "  vornic-reg --version             show the version\n"
    "\n"
    "Reads and changes the settings store of Vornic, with the syntax of the reg command.\n"
    "  KEY      ROOT\\Sub\\Key; ROOT is HKLM, HKCU or HKCR (or HKEY_LOCAL_MACHINE,\n"
    "           HKEY_CURRENT_USER, HKEY_CLASSES_ROOT); names ignore case\n"
    "  /v Name  the value to add, show or delete; without it, the whole key\n"
    "  /t Type  REG_SZ (the default), REG_EXPAND_SZ, REG_DWORD or REG_BINARY\n"
    "  /d Data  text; a number for REG_DWORD (0x1F for hex); two hex digits a byte\n"
    "           for REG_BINARY\n"
    "  /f       overwrite or delete without asking\n"
    "\n"
    "Store: ";

constexpr const char* kHelpEnd =
    "\n"
    "  ($XDG_CONFIG_HOME/vornic/registry.db, ~/.config/vornic/registry.db when unset)\n"
    "Exit status: 0 done; 1 not found, cancelled or not written; 2 wrong command line.\n"
    "More in the manual page: man vornic-reg\n";

// Returns the exit status, so a caller can report and leave in one statement. The text goes to
// standard error, which keeps standard output for results.
int Usage(const std::string& why) {
    std::cerr << "vornic-reg: " << why << "\n" << kUsage;
    return 2;
}

bool AsksForHelp(const std::string& arg) {
    static const char* const kHelpWords[] = {"/?", "-?", "-h", "--help"};
    for (const char* word : kHelpWords)
        if (arg == word) return true;
    return false;
}

int NotFound() {
    std::cerr << "ERROR: The system was unable to find the specified registry key or value.\n";
    return 1;
}

// The optionals tell an option that was not given from one given as empty text: without `name`,
// the operation is on the key itself. `op` is in upper case, and `path` lacks the root and is
// empty for the root alone.
struct Args {
    std::string op;
    HKEY root = 0;
    std::string path;
    std::optional<std::string> name;
    std::optional<std::string> type;
    std::optional<std::string> data;
    bool force = false;
};

// Changes only a to z, whatever the locale; the bytes of other letters pass through as they are,
// so Query tells those apart by case.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Covers the types that add can write. REG_MULTI_SZ is not among them, although TypeName can print
// it.
std::optional<DWORD> TypeFromName(const std::string& name) {
    std::string u = Upper(name);
    if (u == "REG_SZ") return REG_SZ;
    if (u == "REG_EXPAND_SZ") return REG_EXPAND_SZ;
    if (u == "REG_DWORD") return REG_DWORD;
    if (u == "REG_BINARY") return REG_BINARY;
    return std::nullopt;
}

std::string TypeName(DWORD type) {
    switch (type) {
        case REG_SZ:
            return "REG_SZ";
        case REG_EXPAND_SZ:
            return "REG_EXPAND_SZ";
        case REG_DWORD:
            return "REG_DWORD";
        case REG_BINARY:
            return "REG_BINARY";
        case REG_MULTI_SZ:
            return "REG_MULTI_SZ";
        default:
            return "REG_NONE";
    }
}

// Text is shown without its one closing zero byte, a four-byte REG_DWORD as a hex number, and
// everything else as two hex digits a byte.
std::string Show(const ValueInfo& v) {
    switch (v.type) {
        case REG_SZ:
        case REG_EXPAND_SZ: {
            std::string s(v.data.begin(), v.data.end());
            if (!s.empty() && s.back() == '\0') s.pop_back();  // the terminator is not data
            return s;
        }
        case REG_DWORD:
            // A REG_DWORD of another length has no number to show and falls through to the byte
            // dump.
            if (v.data.size() == 4) {
                char buf[16];
                // The lowest byte comes first: 0C 00 00 00 gives 0xc. The top byte is cast before
                // the shift, since from 0x80 on it would run into the sign bit of an int.
                uint32_t n =
                    v.data[0] | v.data[1] << 8 | v.data[2] << 16 | uint32_t(v.data[3]) << 24;
                std::snprintf(buf, sizeof buf, "0x%x", n);
                return buf;
            }
            [[fallthrough]];
        default: {
            std::string s;
            char buf[4];
            for (uint8_t b : v.data) {
                std::snprintf(buf, sizeof buf, "%02X", b);
                s += buf;
            }
            return s;
        }
    }
}

void PrintValue(const ValueInfo& v) {
    std::cout << "    " << v.name << "    " << TypeName(v.type) << "    " << Show(v) << "\n";
}

// Turns /d into the bytes of the type; nullopt when the text does not fit the type.
std::optional<std::vector<uint8_t>> Encode(DWORD type, const std::string& data) {
    std::vector<uint8_t> bytes;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        bytes.assign(data.begin(), data.end());
        bytes.push_back(0);  // stored with its zero byte, as the reg command does
    } else if (type == REG_DWORD) {
        // Missing or empty data counts as the number 0.
        if (data.empty()) return bytes = {0, 0, 0, 0};
        char* end = nullptr;
        // strtoull sets errno on overflow but never clears it, so an older error would otherwise
        // look like a failure here.
        errno = 0;
        // Base 0 goes by the prefix: "12" is 12, "0x1F" is 31 and "010" is 8.
        unsigned long long n = std::strtoull(data.c_str(), &end, 0);
        // *end catches leftover text, as in "12x". The minus needs its own test because strtoull
        // accepts it and wraps the number round.
        if (*end || errno || n > 0xffffffffULL || data[0] == '-') return std::nullopt;
        // Lowest byte first, the order Show reads: 12 is stored as 0C 00 00 00.
        bytes = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    } else {  // REG_BINARY: hex digits, two per byte
        if (data.size() % 2) return std::nullopt;
        for (size_t i = 0; i < data.size(); i += 2) {
            char* end = nullptr;
            std::string pair = data.substr(i, 2);
            long b = std::strtol(pair.c_str(), &end, 16);
            // strtol would skip a leading blank or accept a sign, so " 5" or "+5" would pass
            // without the isxdigit test; a bad second digit, as in "4G", is caught by *end.
            if (*end || !isxdigit(static_cast<unsigned char>(pair[0]))) return std::nullopt;
            bytes.push_back(static_cast<uint8_t>(b));
        }
    }
    return bytes;
}

// Only the first letter counts, and anything but y or Y is a no. So is the end of the input, which
// means a script without input changes nothing unless it passes /f.
bool Confirm(const std::string& question) {
    std::cout << question << " (Yes/No)? " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

// Type and data are checked before the first registry call here, so a wrong command line leaves
// the store as it was. Without /v only the key is created.
int Add(Registry& reg, const Args& a) {
    DWORD type = REG_SZ;
    if (a.type) {
        auto t = TypeFromName(*a.type);
        if (!t) return Usage("unknown type " + *a.type);
        type = *t;
    }
    std::optional<std::vector<uint8_t>> bytes;
    if (a.name) {
        // Without /d the data is empty text: a string type then stores just its zero byte,
        // REG_DWORD stores 0 and REG_BINARY no bytes.
        bytes = Encode(type, a.data.value_or(""));
        if (!bytes) return Usage("the data does not fit the type " + TypeName(type));
    } else if (a.type || a.data) {
        return Usage("/t and /d need /v");
    }
    HKEY key = 0;
    if (a.name && !a.force) {
        DWORD size = 0;
        // The order of the conditions matters: the question comes last, so it is asked only when
        // both the key and the value are there.
        if (reg.RegOpenKeyA(a.root, a.path, &key) == ERROR_SUCCESS &&
            reg.RegQueryValueExA(key, *a.name, nullptr, nullptr, &size) == ERROR_SUCCESS &&
            !Confirm("Value " + *a.name + " exists, overwrite")) {
            reg.RegCloseKey(key);
            std::cout << "The operation was cancelled.\n";
            return 1;
        }
        if (key) reg.RegCloseKey(key);
    }
    if (reg.RegCreateKeyA(a.root, a.path, &key) != ERROR_SUCCESS) {
        std::cerr << "ERROR: Could not write the store " << reg.file() << "\n";
        return 1;
    }
    LONG rc = ERROR_SUCCESS;
    if (a.name)
        rc = reg.RegSetValueExA(key, *a.name, type, bytes->data(),
                                static_cast<DWORD>(bytes->size()));
    reg.RegCloseKey(key);
    if (rc != ERROR_SUCCESS) {
        std::cerr << "ERROR: Could not write the store " << reg.file() << "\n";
        return 1;
    }
    std::cout << "The operation completed successfully.\n";
    return 0;
}

// With /v it prints that one value; without it, the key's values and then the paths of its direct
// subkeys.
int Query(Registry& reg, const Args& a) {
    HKEY key = 0;
    if (reg.RegOpenKeyA(a.root, a.path, &key) != ERROR_SUCCESS) return NotFound();
    std::string path;
    // The heading uses the path the store reports rather than the text typed, so a key given as
    // hklm\software appears in its stored spelling.
    reg.KeyPath(key, &path);
    std::vector<ValueInfo> values;
    reg.EnumValues(key, &values);
    int rc = 0;
    if (a.name) {
        const ValueInfo* found = nullptr;
        for (const auto& v : values) {
            // Both names are raised to upper case, so "octave" finds "Octave".
            std::string x = Upper(v.name), y = Upper(*a.name);
            if (x == y) found = &v;
        }
        if (!found) {
            rc = NotFound();
        } else {
            std::cout << path << "\n";
            PrintValue(*found);
        }
    } else {
        std::cout << path << "\n";
        for (const auto& v : values) PrintValue(v);
        std::vector<std::string> subkeys;
        reg.EnumSubKeys(key, &subkeys);
        // The blank line sets the subkeys apart and is left out when there are none.
        if (!subkeys.empty()) std::cout << "\n";
        for (const auto& s : subkeys) std::cout << path << "\\" << s << "\n";
    }
    reg.RegCloseKey(key);
    return rc;
}

int Delete(Registry& reg, const Args& a) {
    if (a.type || a.data) return Usage("delete takes no /t or /d");
    // An empty path, or one of backslashes only, means the root itself. With /v it is allowed,
    // because then only a value of the root goes.
    if (!a.name && a.path.find_first_not_of('\\') == std::string::npos)
        return Usage("a whole root cannot be deleted");
    HKEY key = 0;
    // Opened just to see whether the key exists, so a missing key is reported before any question;
    // it is closed again so that no handle stays open while the user thinks.
    if (reg.RegOpenKeyA(a.root, a.path, &key) != ERROR_SUCCESS) return NotFound();
    reg.RegCloseKey(key);
    std::string what = a.name ? "the registry value " + *a.name : "the registry key " + a.path;
    if (!a.force && !Confirm("Permanently delete " + what)) {
        std::cout << "The operation was cancelled.\n";
        return 1;
    }
    LONG rc;
    if (a.name) {
        reg.RegOpenKeyA(a.root, a.path, &key);
        rc = reg.RegDeleteValueA(key, *a.name);
        reg.RegCloseKey(key);
    } else {
        // Takes the subkeys along with the key.
        rc = reg.RegDeleteTreeA(a.root, a.path);
    }
    // The key was found above, but /v may name a value it does not have; that shows only here,
    // after the question.
    if (rc == ERROR_FILE_NOT_FOUND) return NotFound();
    if (rc != ERROR_SUCCESS) {
        std::cerr << "ERROR: Could not write the store " << reg.file() << "\n";
        return 1;
    }
    std::cout << "The operation completed successfully.\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> argv_(argv + 1, argv + argc);
    Args a;
    // Upper case lets "add" and "ADD" mean the same, here and in the option checks below.
    a.op = argv_.empty() ? "" : Upper(argv_[0]);
    const bool knownOp = a.op == "ADD" || a.op == "QUERY" || a.op == "DELETE";
    // "vornic-reg /?" and, as with reg, "vornic-reg add /?".
    if ((!argv_.empty() && AsksForHelp(argv_[0])) ||
        (knownOp && argv_.size() > 1 && AsksForHelp(argv_[1]))) {
        std::cout << kHelp << Registry::DefaultPath().string() << kHelpEnd;
        return 0;
    }
    if (argv_.size() == 1 && argv_[0] == "--version") {
        std::cout << "vornic-reg " VORNIC_VERSION "\n";
        return 0;
    }
    // Comes after help and version, which are complete with a single word.
    if (argv_.size() < 2) return Usage("an operation and a key are needed");
    if (!knownOp) return Usage("unknown operation " + argv_[0]);
    const std::string& full = argv_[1];
    // "HKLM\Software\X" splits into the root HKLM and the path "Software\X". Without a backslash
    // the whole word is the root and the path stays empty.
    size_t cut = full.find('\\');
    auto root = RootFromName(full.substr(0, cut));
    if (!root) return Usage("unknown root in " + full);
    a.root = *root;
    a.path = cut == std::string::npos ? "" : full.substr(cut + 1);
    for (size_t i = 2; i < argv_.size(); ++i) {
        std::string opt = Upper(argv_[i]);
        // Takes the next word as the option's value and moves i past it. It refuses when the
        // option was already given, as in "/v V /v W", or when no word is left. The word itself is
        // not examined, so "/v /f" names a value "/f".
        auto take = [&](std::optional<std::string>& into) {
            if (into || i + 1 >= argv_.size()) return false;
            into = argv_[++i];
            return true;
        };
        // An option the operation does not take, such as /f with query, drops through to the last
        // branch and is refused.
        if (opt == "/V") {
            if (!take(a.name)) return Usage("/v needs one name");
        } else if (opt == "/T" && a.op == "ADD") {
            if (!take(a.type)) return Usage("/t needs one type");
        } else if (opt == "/D" && a.op == "ADD") {
            if (!take(a.data)) return Usage("/d needs one data");
        } else if (opt == "/F" && a.op != "QUERY") {
            a.force = true;
        } else {
            return Usage("unexpected argument " + argv_[i]);
        }
    }

    Registry& reg = Registry::User();
    if (a.op == "ADD") return Add(reg, a);
    if (a.op == "QUERY") return Query(reg, a);
    return Delete(reg, a);
}
