/*
 * Turns a ProgID or identifier text into a CLSID through the registry store, then finds a shared
 * library that serves the class. GetClassObject tries the registered path first and then the .so
 * files in the trusted folders; both routes pass through LoadTrusted, which checks the path, opens
 * the library and keeps its handle in the Loaded map. That map has no lock of its own, so
 * LoadTrusted must run under the mutex in GetClassObject. CreateInstance uses the factory after
 * that mutex is released.
 */
#include "platform/com/Activation.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <system_error>

#include "platform/logging/Log.h"

#ifndef VORNIC_INSTALLED_LIBDIR
#define VORNIC_INSTALLED_LIBDIR "/usr/local/lib/vornic"
#endif

namespace vornic::com {

namespace fs = std::filesystem;
using registry::HKEY_CLASSES_ROOT;

fs::path ProgramFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

std::vector<fs::path> TrustedLibraryFolders() {
    std::vector<fs::path> folders;
    fs::path program = ProgramFolder();
    if (!program.empty()) folders.push_back(program);
    folders.emplace_back(VORNIC_INSTALLED_LIBDIR);
    return folders;
}

namespace {
// The file's real path when it lies directly in one of the folders; empty otherwise.
fs::path TrustedRealPath(const fs::path& file, const std::vector<fs::path>& folders) {
    std::error_code ec;
    // Fails for a missing file too. A link in a trusted folder that points to /tmp/x.so resolves
    // to /tmp/x.so, whose parent then matches no folder.
    fs::path real = fs::canonical(file, ec);
    if (ec || !fs::is_regular_file(real, ec)) return {};
    for (const fs::path& folder : folders) {
        fs::path dir = fs::canonical(folder, ec);
        // Both sides are resolved, so a folder reached through a link still matches, but a file in
        // a subfolder does not.
        if (!ec && real.parent_path() == dir) return real;
    }
    return {};
}
}  // namespace

bool IsTrustedLibrary(const fs::path& file, const std::vector<fs::path>& folders) {
    return !TrustedRealPath(file, folders).empty();
}

HRESULT CLSIDFromProgID(registry::Registry& reg, std::string_view progId, CLSID* clsid) {
    // A backslash separates registry keys, so one inside a ProgID would lead the lookup to another
    // key.
    if (progId.empty() || progId.find('\\') != std::string_view::npos) return CO_E_CLASSSTRING;
    auto text = reg.GetString(HKEY_CLASSES_ROOT, std::string(progId) + "\\CLSID", "");
    if (!text) return REGDB_E_CLASSNOTREG;
    return GuidFromString(*text, clsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT CLSIDFromText(registry::Registry& reg, std::string_view text, CLSID* clsid) {
    if (!text.empty() && text.front() == '{')
        return GuidFromString(text, clsid) ? S_OK : CO_E_CLASSSTRING;
    return CLSIDFromProgID(reg, text, clsid);
}

namespace {

// Loaded server libraries by their real path; never unloaded (a library's widgets and
// meta-objects may outlive every object count it keeps).
std::map<fs::path, void*>& Loaded() {
    static std::map<fs::path, void*> loaded;
    return loaded;
}

void* LoadTrusted(const fs::path& file) {
    // The path checked is the path loaded: no second lookup that could land elsewhere.
    const fs::path real = TrustedRealPath(file, TrustedLibraryFolders());
    if (real.empty()) {
        qCWarning(lcHosting, "not loading %s: it lies outside the program's folders", file.c_str());
        return nullptr;
    }
    auto& loaded = Loaded();
    if (auto it = loaded.find(real); it != loaded.end()) return it->second;
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call; RTLD_LOCAL keeps
    // the equally named exports of several libraries out of each other's symbol lookup.
    void* handle = dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        qCWarning(lcHosting, "could not load %s: %s", real.c_str(), dlerror());
        return nullptr;
    }
    if (!dlsym(handle, "DllGetClassObject")) {
        qCInfo(lcHosting, "%s is no control library (no DllGetClassObject)", real.c_str());
        dlclose(handle);
        return nullptr;
    }
    loaded.emplace(real, handle);
    return handle;
}

HRESULT AskLibrary(void* handle, const CLSID& clsid, const IID& iid, void** out) {
    auto get = reinterpret_cast<DllGetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
    return get ? get(&clsid, &iid, out) : CO_E_ERRORINDLL;
}

}  // namespace

HRESULT GetClassObject(registry::Registry& reg, const CLSID& clsid, const IID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Still held while a library's DllGetClassObject runs, and not recursive: that function must
    // not call GetClassObject on the same thread.
    static std::mutex lock;
    std::lock_guard guard(lock);

    // Keeps the registered library's failure for the caller; failures in the folder scan do not
    // replace it.
    HRESULT status = REGDB_E_CLASSNOTREG;
    std::string key = "CLSID\\" + GuidToString(clsid) + "\\InprocServer32";
    if (auto path = reg.GetString(HKEY_CLASSES_ROOT, key, ""); path && !path->empty()) {
        if (void* handle = LoadTrusted(*path)) {
            status = AskLibrary(handle, clsid, iid, out);
            if (Succeeded(status)) return status;
        } else {
            // A null handle has several causes. If the path passes the folder check, the library
            // itself was unusable; a missing file fails the check and so gives E_ACCESSDENIED.
            status = IsTrustedLibrary(*path) ? CO_E_ERRORINDLL : E_ACCESSDENIED;
        }
    }

    // Not registered, or registered somewhere we do not load from: any server library beside
    // the program (or installed) may serve it.
    for (const fs::path& folder : TrustedLibraryFolders()) {
        std::error_code ec;
        // Entries come in no fixed order, so when two libraries serve one class either may be
        // picked.
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            const fs::path& file = entry.path();
            if (file.extension() != ".so" || !entry.is_regular_file(ec)) continue;
            void* handle = LoadTrusted(file);
            if (!handle) continue;
            HRESULT hr = AskLibrary(handle, clsid, iid, out);
            if (Succeeded(hr)) return hr;
        }
    }
    return status;
}

HRESULT CreateInstance(registry::Registry& reg, const CLSID& clsid, const IID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = GetClassObject(reg, clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (Failed(hr)) return hr;
    hr = factory->CreateInstance(nullptr, iid, out);
    factory->Release();
    return hr;
}

}  // namespace vornic::com
