// The four exports of the in-process server: class factories for PosBar and VPosBar, the
// live-object count, and registration in the registry store.

#include <dlfcn.h>

#include <QApplication>
#include <filesystem>

#include "platform/com/Registration.h"
#include "platform/registry/Registry.h"
#include "slider/Dravex2.h"
#include "slider/SliderControl.h"
#include "slider/TypeLibrary.h"

namespace dravex {
namespace {

using namespace vornic::com;

// One static factory per class; its references do not keep the library busy, LockServer does.
class ClassFactory final : public IClassFactory {
  public:
    explicit ClassFactory(const CoClassDesc& (*cls)()) : cls_(cls) {}
    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        // The controls are widgets: without a running application there is nothing to show.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return E_FAIL;
        SliderControl* control = SliderControl::New(cls_());
        HRESULT hr = control->QueryInterface(iid, out);
        control->Release();
        return hr;
    }
    HRESULT LockServer(bool lock) override {
        SliderControl::Lock(lock);
        return S_OK;
    }

  private:
    const CoClassDesc& (*cls_)();
};

ClassFactory g_posBarFactory(&PosBarClass);
ClassFactory g_vposBarFactory(&VPosBarClass);

// The path of this library file, as registration records it.
std::filesystem::path LibraryPath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&LibraryPath), &info) || !info.dli_fname) return {};
    std::error_code ec;
    std::filesystem::path path = std::filesystem::canonical(info.dli_fname, ec);
    return ec ? std::filesystem::path(info.dli_fname) : path;
}

}  // namespace
}  // namespace dravex

using namespace vornic::com;

#define DRAVEX_EXPORT extern "C" __attribute__((visibility("default")))

DRAVEX_EXPORT HRESULT DllGetClassObject(const CLSID* clsid, const IID* iid, void** out) {
    if (!clsid || !iid || !out) return E_POINTER;
    *out = nullptr;
    if (*clsid == dravex::CLSID_PosBar) return dravex::g_posBarFactory.QueryInterface(*iid, out);
    if (*clsid == dravex::CLSID_VPosBar) return dravex::g_vposBarFactory.QueryInterface(*iid, out);
    return CLASS_E_CLASSNOTAVAILABLE;
}

DRAVEX_EXPORT HRESULT DllCanUnloadNow() {
    return dravex::SliderControl::LiveCount() == 0 ? S_OK : S_FALSE;
}

DRAVEX_EXPORT HRESULT DllRegisterServer() {
    std::filesystem::path self = dravex::LibraryPath();
    if (self.empty()) return SELFREG_E_CLASS;
    return RegisterServer(vornic::registry::Registry::User(), dravex::Dravex2TypeLib(), self);
}

DRAVEX_EXPORT HRESULT DllUnregisterServer() {
    return UnregisterServer(vornic::registry::Registry::User(), dravex::Dravex2TypeLib());
}
