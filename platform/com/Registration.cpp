/*
 * Writes and removes the registry entries that describe a server library, all under
 * HKEY_CLASSES_ROOT and driven by a TypeLibDesc. RegisterServer writes the type library, then the
 * interfaces, then the classes, and stops at the first failed write; what was written before stays
 * in the store. UnregisterServer deletes the same trees but carries on after a failure.
 */
#include "platform/com/Registration.h"

#include <cstdio>

namespace vornic::com {

using registry::HKEY_CLASSES_ROOT;
using registry::Registry;

namespace {

std::string VersionText(const TypeLibDesc& lib) {
    return std::to_string(lib.major) + "." + std::to_string(lib.minor);
}

std::string LcidText(uint32_t lcid) {
    char buf[12];
    // Hexadecimal without prefix or padding: 1033 becomes "409".
    std::snprintf(buf, sizeof buf, "%x", lcid);
    return buf;
}

bool RegisterInterface(Registry& reg, const TypeLibDesc& lib, const InterfaceDesc& iface) {
    std::string key = "Interface\\" + GuidToString(iface.iid);
    return reg.SetString(HKEY_CLASSES_ROOT, key, "", iface.name) &&
           reg.SetString(HKEY_CLASSES_ROOT, key + "\\TypeLib", "", GuidToString(lib.libid)) &&
           reg.SetString(HKEY_CLASSES_ROOT, key + "\\TypeLib", "Version", VersionText(lib));
}

bool RegisterClass(Registry& reg, const TypeLibDesc& lib, const CoClassDesc& c,
                   const std::string& path) {
    std::string key = "CLSID\\" + GuidToString(c.clsid);
    // Activation depends on two of these values: InprocServer32 gives GetClassObject the library
    // path, and the CLSID key under the ProgID leads CLSIDFromProgID to the class.
    return reg.SetString(HKEY_CLASSES_ROOT, key, "", c.description) &&
           reg.SetString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "", path) &&
           reg.SetString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel",
                         "Apartment") &&
           reg.SetString(HKEY_CLASSES_ROOT, key + "\\ProgID", "", c.progId) &&
           reg.SetString(HKEY_CLASSES_ROOT, key + "\\TypeLib", "", GuidToString(lib.libid)) &&
           reg.SetString(HKEY_CLASSES_ROOT, key + "\\Version", "", VersionText(lib)) &&
           reg.SetString(HKEY_CLASSES_ROOT, key + "\\Control", "", "") &&
           reg.SetString(HKEY_CLASSES_ROOT, c.progId, "", c.description) &&
           reg.SetString(HKEY_CLASSES_ROOT, std::string(c.progId) + "\\CLSID", "",
                         GuidToString(c.clsid));
}

}  // namespace

HRESULT RegisterServer(Registry& reg, const TypeLibDesc& lib,
                       const std::filesystem::path& library) {
    // Stored as given. A relative path would later be resolved against the current folder of
    // whichever process loads the control, so pass an absolute one.
    std::string path = library.string();
    std::string key = "TypeLib\\" + GuidToString(lib.libid) + "\\" + VersionText(lib);
    bool ok =
        reg.SetString(HKEY_CLASSES_ROOT, key, "", lib.name) &&
        reg.SetString(HKEY_CLASSES_ROOT, key + "\\" + LcidText(lib.lcid) + "\\linux", "", path) &&
        reg.SetString(HKEY_CLASSES_ROOT, key + "\\FLAGS", "", "0") &&
        reg.SetString(HKEY_CLASSES_ROOT, key + "\\HELPDIR", "", library.parent_path().string());
    for (const InterfaceDesc* iface : lib.interfaces)
        ok = ok && RegisterInterface(reg, lib, *iface);
    // Interface failures are reported as type library failures too, and no class is written after
    // one.
    if (!ok) return SELFREG_E_TYPELIB;
    for (const CoClassDesc& c : lib.coclasses)
        if (!RegisterClass(reg, lib, c, path)) return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT UnregisterServer(Registry& reg, const TypeLibDesc& lib) {
    // Deleting what is already gone is no failure.
    auto gone = [&](const std::string& key) {
        registry::LONG r = reg.RegDeleteTreeA(HKEY_CLASSES_ROOT, key);
        return r == registry::ERROR_SUCCESS || r == registry::ERROR_FILE_NOT_FOUND;
    };
    bool ok = true;
    for (const CoClassDesc& c : lib.coclasses) {
        // The deletion stands left of && so that it runs even when an earlier one failed; ok only
        // remembers the failure.
        ok = gone("CLSID\\" + GuidToString(c.clsid)) && ok;
        ok = gone(c.progId) && ok;
    }
    for (const InterfaceDesc* iface : lib.interfaces)
        ok = gone("Interface\\" + GuidToString(iface->iid)) && ok;
    // Removes the library's entries for every version, not just the one described by lib.
    ok = gone("TypeLib\\" + GuidToString(lib.libid)) && ok;
    return ok ? S_OK : SELFREG_E_CLASS;
}

}  // namespace vornic::com
