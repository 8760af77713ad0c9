#pragma once
// The least of in-process control hosting that Vornic and its slider library need: 128-bit
// identifiers, reference-counted objects with interface query, class factories, late-bound
// calls by operation number with Variant arguments, and events called by event number.
//
// Interfaces are abstract C++ classes; host and library are built by the same compiler, so the
// C++ ABI is the binary contract. Arguments of a call are passed by reference in their natural
// order (first argument first) and the callee leaves them unchanged.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/variant/Variant.h"

class QWidget;

namespace vornic::com {

struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};

    friend bool operator==(const GUID&, const GUID&) = default;
};
using CLSID = GUID;
using IID = GUID;

// "{8C1F3A52-6D0B-4E57-9A21-3F6E0B7D4C11}", upper case, with braces.
std::string GuidToString(const GUID& id);
// Accepts the form above, braces required, either case. False on anything else.
bool GuidFromString(std::string_view text, GUID* id);

using HRESULT = int32_t;
using DISPID = int32_t;

constexpr HRESULT MakeStatus(uint32_t code) {
    return static_cast<HRESULT>(code);
}
constexpr bool Succeeded(HRESULT hr) {
    return hr >= 0;
}
constexpr bool Failed(HRESULT hr) {
    return hr < 0;
}

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeStatus(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = MakeStatus(0x80004002);
inline constexpr HRESULT E_POINTER = MakeStatus(0x80004003);
inline constexpr HRESULT E_FAIL = MakeStatus(0x80004005);
inline constexpr HRESULT E_ACCESSDENIED = MakeStatus(0x80070005);
inline constexpr HRESULT E_OUTOFMEMORY = MakeStatus(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = MakeStatus(0x80070057);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeStatus(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeStatus(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeStatus(0x80040154);
inline constexpr HRESULT CO_E_CLASSSTRING = MakeStatus(0x800401F3);
inline constexpr HRESULT CO_E_DLLNOTFOUND = MakeStatus(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = MakeStatus(0x800401F9);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeStatus(0x80020003);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeStatus(0x80020005);
inline constexpr HRESULT DISP_E_OVERFLOW = MakeStatus(0x8002000A);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeStatus(0x8002000E);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = MakeStatus(0x80040200);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = MakeStatus(0x80040202);
inline constexpr HRESULT SELFREG_E_TYPELIB = MakeStatus(0x80040200);
inline constexpr HRESULT SELFREG_E_CLASS = MakeStatus(0x80040201);

// What a call by operation number asks for; a host may combine kinds as the other system does.
inline constexpr uint16_t DISPATCH_METHOD = 1;
inline constexpr uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr uint16_t DISPATCH_PROPERTYPUT = 4;

struct DispParams {
    Variant* args = nullptr;  // by reference, first argument first; left unchanged
    uint32_t count = 0;
};

// The well-known interface identifiers.
extern const IID IID_IUnknown;
extern const IID IID_IClassFactory;
extern const IID IID_IDispatch;
extern const IID IID_IEventSource;
extern const IID IID_IWidgetControl;

class IUnknown {
  public:
    virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

  protected:
    ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
  public:
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) = 0;
    virtual HRESULT LockServer(bool lock) = 0;

  protected:
    ~IClassFactory() = default;
};

// Late-bound calls. The result, when the call returns one, is a copy owned by the caller.
// Event sinks are dispatch objects too: the source calls Invoke(event number, DISPATCH_METHOD).
class IDispatch : public IUnknown {
  public:
    virtual HRESULT Invoke(DISPID id, uint16_t kind, const DispParams& params, Variant* result) = 0;

  protected:
    ~IDispatch() = default;
};

// Where a control's events go: a host hands over its sink for one event interface.
class IEventSource : public IUnknown {
  public:
    virtual HRESULT Advise(const IID& eventIid, IDispatch* sink, uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(uint32_t cookie) = 0;

  protected:
    ~IEventSource() = default;
};

// A control that shows itself as a widget. The host reparents the widget and tells the control
// the place and size it offers, in pixels of the host; the control may choose another size.
class IWidgetControl : public IUnknown {
  public:
    virtual QWidget* Widget() = 0;
    virtual HRESULT SetObjectRect(int x, int y, int width, int height) = 0;

  protected:
    ~IWidgetControl() = default;
};

// The four exports of an in-process server library.
extern "C" {
using DllGetClassObjectFn = HRESULT (*)(const CLSID* clsid, const IID* iid, void** out);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();
}

// A status as text for messages ("0x80020005").
std::string StatusText(HRESULT hr);

}  // namespace vornic::com
