// vornic-regsvr [/u] path/to/library
// Registers an in-process server library in the registry store (or removes its registration)
// by calling its DllRegisterServer (DllUnregisterServer) export, and says what it did.

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/com/Activation.h"
#include "platform/com/Com.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: vornic-regsvr [/u] path/to/library\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vornic::com;
    bool unregister = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "/u") || !std::strcmp(argv[i], "/U") ||
            !std::strcmp(argv[i], "-u"))
            unregister = true;
        else if (!path)
            path = argv[i];
        else
            return Usage();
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
