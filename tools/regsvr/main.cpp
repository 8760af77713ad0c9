// vornic-regsvr [/u] path/to/library
// Registers an in-process server library in the registry store (or removes its registration)
// by calling its DllRegisterServer (DllUnregisterServer) export, and says what it did.
// vornic-regsvr /? (or -h, --help) explains it; vornic-regsvr --version names the version.

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/com/Activation.h"
#include "platform/com/Com.h"
#include "platform/registry/Registry.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: vornic-regsvr [/u] path/to/library\n");
    return 2;
}

int Help() {
    std::printf(
        "Usage: vornic-regsvr [/u] LIBRARY\n"
        "Registers a control library in the settings store, so that programs that host\n"
        "controls find its classes by their class id or name; with /u it removes that\n"
        "registration again. It calls the library's own DllRegisterServer (or\n"
        "DllUnregisterServer) entry point, which writes (or removes) its entries under\n"
        "HKEY_CLASSES_ROOT.\n"
        "\n"
        "  /u, -u            remove the registration\n"
        "  /?, -h, --help    show this help\n"
        "  --version         show the version\n"
        "\n"
        "Vornic itself needs no registration: it finds its slider library, libdravex.so,\n"
        "beside itself. Hosts load a library only from their own folder or from\n"
        "%s, wherever its registration points.\n"
        "Store: %s\n"
        "Exit status: 0 done; 2 wrong command line; 3 the library does not load; 4 it has\n"
        "no such entry point; 5 the entry point failed.\n"
        "More in the manual page: man vornic-regsvr\n",
        vornic::com::TrustedLibraryFolders().back().c_str(),
        vornic::registry::Registry::DefaultPath().c_str());
    return 0;
}

// The spellings of each option, as the system's regsvr and as Unix tools write them.
enum class Option { None, Unregister, Help, Version };
struct Spelling {
    const char* text;
    Option option;
};
constexpr Spelling kSpellings[] = {
    {"/u", Option::Unregister}, {"/U", Option::Unregister},     {"-u", Option::Unregister},
    {"/?", Option::Help},       {"-?", Option::Help},           {"-h", Option::Help},
    {"--help", Option::Help},   {"--version", Option::Version},
};

Option OptionOf(const char* arg) {
    for (const Spelling& s : kSpellings)
        if (!std::strcmp(arg, s.text)) return s.option;
    return Option::None;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vornic::com;
    bool unregister = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        switch (OptionOf(argv[i])) {
            case Option::Help:
                return Help();
            case Option::Version:
                std::printf("vornic-regsvr " VORNIC_VERSION "\n");
                return 0;
            case Option::Unregister:
                unregister = true;
                break;
            case Option::None:
                // A library named like an option is still reachable as ./-name.
                if (path || argv[i][0] == '-') return Usage();
                path = argv[i];
                break;
        }
    }
    if (!path) return Usage();

    std::error_code ec;
    std::filesystem::path file = std::filesystem::absolute(path, ec);
    // The library's own name for itself is the path it registers; a relative one would be
    // useless to any other program.
    void* lib = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "vornic-regsvr: cannot load %s: %s\n", file.c_str(), dlerror());
        return 3;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto fn = reinterpret_cast<DllRegisterServerFn>(dlsym(lib, entry));
    if (!fn) {
        std::fprintf(stderr, "vornic-regsvr: %s has no %s entry point\n", file.c_str(), entry);
        return 4;
    }
    HRESULT hr = fn();
    if (Failed(hr)) {
        std::fprintf(stderr, "vornic-regsvr: %s in %s failed with %s\n", entry, file.c_str(),
                     StatusText(hr).c_str());
        return 5;
    }
    std::printf("%s in %s succeeded.\n", entry, file.c_str());
    if (!unregister && !IsTrustedLibrary(file))
        std::printf(
            "Note: hosts load libraries only from their own folder or from %s; "
            "they will not load it from where it is registered.\n",
            TrustedLibraryFolders().back().c_str());
    // The library stays loaded until exit: its registration may have left store handles or
    // static objects behind that must not outlive its code.
    return 0;
}
