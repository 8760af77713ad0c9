#pragma once
// Creating objects by class identifier or ProgID: the class registration in the registry store
// names the server library; a class that is not registered is looked for in the program's own
// folder. Only libraries that lie in the program's folder or in the installed library folder
// are ever loaded, so a path written into the store cannot make the program run other code.
// Loaded libraries stay loaded until the process ends.

#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/com/Com.h"
#include "platform/registry/Registry.h"

namespace vornic::com {

// The folder of the running program file.
std::filesystem::path ProgramFolder();
// The folders libraries may be loaded from: the program's folder, then the installed one.
std::vector<std::filesystem::path> TrustedLibraryFolders();
// True when the file, symbolic links resolved, lies directly in one of the folders.
bool IsTrustedLibrary(const std::filesystem::path& file,
                      const std::vector<std::filesystem::path>& folders = TrustedLibraryFolders());

// HKEY_CLASSES_ROOT\<progId>\CLSID. REGDB_E_CLASSNOTREG when absent, CO_E_CLASSSTRING when the
// stored text is not an identifier.
HRESULT CLSIDFromProgID(registry::Registry& reg, std::string_view progId, CLSID* clsid);
// "{…}" is a class identifier; anything else a ProgID.
HRESULT CLSIDFromText(registry::Registry& reg, std::string_view text, CLSID* clsid);

// The class factory (or another interface of it) of a class.
HRESULT GetClassObject(registry::Registry& reg, const CLSID& clsid, const IID& iid, void** out);
// A new object of the class, asked for one of its interfaces.
HRESULT CreateInstance(registry::Registry& reg, const CLSID& clsid, const IID& iid, void** out);

}  // namespace vornic::com
