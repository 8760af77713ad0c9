#pragma once
// The class registration a server library writes for itself (DllRegisterServer) and removes
// (DllUnregisterServer), from its type library description:
//   HKEY_CLASSES_ROOT\CLSID\{clsid}                   description
//       InprocServer32 = library path, ThreadingModel = Apartment
//       ProgID, TypeLib, Version, Control
//   HKEY_CLASSES_ROOT\<ProgID>                        description; CLSID = {clsid}
//   HKEY_CLASSES_ROOT\Interface\{iid}                 name; TypeLib = {libid}, Version
//   HKEY_CLASSES_ROOT\TypeLib\{libid}\<major.minor>   name; <lcid hex>\linux = library path

#include <filesystem>

#include "platform/com/TypeLib.h"
#include "platform/registry/Registry.h"

namespace vornic::com {

HRESULT RegisterServer(registry::Registry& reg, const TypeLibDesc& lib,
                       const std::filesystem::path& library);
HRESULT UnregisterServer(registry::Registry& reg, const TypeLibDesc& lib);

}  // namespace vornic::com
