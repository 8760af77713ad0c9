/*
 * Looks up members and classes in a type library description and turns a late-bound call's
 * arguments into the types the description declares. PrepareCall finds the member, compares the
 * argument count, then passes each argument through ConvertArgument and stops at the first
 * failure. Lookups return pointers into the description itself, so it must outlive them and keep
 * its vectors unchanged.
 */
#include "platform/com/TypeLib.h"

namespace vornic::com {

const FuncDesc* InterfaceDesc::Find(DISPID id, uint16_t kinds) const {
    // The kinds are a bit mask, so a request for method or property get matches either, and a get
    // and a put can share one id. The first match in declaration order wins.
    for (const FuncDesc& f : funcs)
        if (f.id == id && (f.kind & kinds)) return &f;
    return nullptr;
}

const CoClassDesc* TypeLibDesc::FindClass(const CLSID& clsid) const {
    for (const CoClassDesc& c : coclasses)
        if (c.clsid == clsid) return &c;
    return nullptr;
}

namespace {
HRESULT FromConvError(ConvError e) {
    return e == ConvError::Overflow ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH;
}
}  // namespace

HRESULT ConvertArgument(const Variant& arg, VarType type, Variant* out) {
    // Refused before the switch, so even a parameter declared as Variant never receives an error
    // value.
    if (arg.IsError()) return DISP_E_TYPEMISMATCH;
    switch (type) {
        case VarType::Variant:
            *out = arg;
            return S_OK;
        case VarType::I2: {
            auto v = arg.ToInt16();
            if (!v) return FromConvError(v.error);
            *out = Variant::Int16(v.value);
            return S_OK;
        }
        case VarType::I4: {
            auto v = arg.ToInt32();
            if (!v) return FromConvError(v.error);
            *out = Variant::Int32(v.value);
            return S_OK;
        }
        case VarType::R4: {
            auto v = arg.ToSingle();
            if (!v) return FromConvError(v.error);
            *out = Variant::Single(v.value);
            return S_OK;
        }
        case VarType::R8: {
            auto v = arg.ToDouble();
            if (!v) return FromConvError(v.error);
            *out = Variant::Double(v.value);
            return S_OK;
        }
        case VarType::Bool: {
            auto v = arg.ToBool();
            if (!v) return FromConvError(v.error);
            *out = Variant::Bool(v.value);
            return S_OK;
        }
        case VarType::Bstr: {
            auto v = arg.ToText();
            if (!v) return FromConvError(v.error);
            *out = Variant::Text(v.value);
            return S_OK;
        }
        default:
            return DISP_E_TYPEMISMATCH;
    }
}

HRESULT PrepareCall(const InterfaceDesc& iface, DISPID id, uint16_t kind, const DispParams& params,
                    const FuncDesc** func, std::vector<Variant>* converted) {
    const FuncDesc* f = iface.Find(id, kind);
    if (!f) return DISP_E_MEMBERNOTFOUND;
    if (params.count != f->params.size() || (params.count && !params.args))
        return DISP_E_BADPARAMCOUNT;
    converted->assign(params.count, Variant());
    for (uint32_t i = 0; i < params.count; ++i) {
        // Argument i goes to declared parameter i, with no reversal. A failure leaves *func unset
        // and *converted partly filled, so both may be used only on success.
        HRESULT hr = ConvertArgument(params.args[i], f->params[i].type, &(*converted)[i]);
        if (Failed(hr)) return hr;
    }
    *func = f;
    return S_OK;
}

}  // namespace vornic::com
