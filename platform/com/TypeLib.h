#pragma once
// Type library descriptions: what a library's classes, interfaces and members are, with their
// operation numbers and argument types. A server's dispatch layer checks and converts the
// arguments of every late-bound call against them (PrepareCall), and registration writes the
// library's entries from them.

#include <cstdint>
#include <vector>

#include "platform/com/Com.h"

namespace vornic::com {

// Argument and result types, numbered as the other system numbers them.
enum class VarType : uint16_t {
    Empty = 0,
    I2 = 2,
    I4 = 3,
    R4 = 4,
    R8 = 5,
    Bstr = 8,
    Bool = 11,
    Variant = 12,
    Void = 24,
    Hresult = 25,
};

struct ParamDesc {
    const char* name;
    VarType type;
    bool byRef;
};

struct FuncDesc {
    const char* name;
    DISPID id;
    uint16_t kind;  // one of DISPATCH_METHOD, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT
    VarType result;
    std::vector<ParamDesc> params;
};

struct InterfaceDesc {
    const char* name;
    IID iid;
    bool events;  // an outgoing (event) interface
    std::vector<FuncDesc> funcs;

    // The member a call asks for: the id must match, and one of the requested kinds.
    const FuncDesc* Find(DISPID id, uint16_t kinds) const;
};

struct CoClassDesc {
    const char* name;
    const char* progId;
    const char* description;
    CLSID clsid;
    const InterfaceDesc* dispatch;
    const InterfaceDesc* events;
};

struct TypeLibDesc {
    const char* name;
    GUID libid;
    uint16_t major;
    uint16_t minor;
    uint32_t lcid;
    // The library it takes its base types from (the standard automation library).
    GUID importedLibid;
    const char* importedName;
    std::vector<const InterfaceDesc*> interfaces;
    std::vector<CoClassDesc> coclasses;

    const CoClassDesc* FindClass(const CLSID& clsid) const;
};

// Checks a call against its interface: the member must exist (DISP_E_MEMBERNOTFOUND), take as
// many arguments as given (DISP_E_BADPARAMCOUNT), and each argument must convert to its
// declared type (DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW). Numbers convert rounding halves to
// even, a numeric text converts to a number and empty to 0. On success *converted holds the
// converted copies; the caller's arguments are never touched.
HRESULT PrepareCall(const InterfaceDesc& iface, DISPID id, uint16_t kind, const DispParams& params,
                    const FuncDesc** func, std::vector<Variant>* converted);

// One argument converted to a declared type.
HRESULT ConvertArgument(const Variant& arg, VarType type, Variant* out);

}  // namespace vornic::com
