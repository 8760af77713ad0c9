/*
 * Builds, as constant tables, the description of a type library with two slider classes, and hands
 * out references to it. One helper produces the member list of both dispatch interfaces, another
 * that of both event interfaces. The library table ties each class to its pair by pointer. The
 * tables are filled during static initialization, so the accessors are for use after that.
 */
#include "slider/TypeLibrary.h"

#include "slider/Dravex2.h"

namespace dravex {

using namespace vornic::com;

namespace {

constexpr uint16_t kGet = DISPATCH_PROPERTYGET;
constexpr uint16_t kPut = DISPATCH_PROPERTYPUT;
constexpr uint16_t kMethod = DISPATCH_METHOD;

// Both dispatch interfaces, in the order of their slots; only the skin method differs.
std::vector<FuncDesc> Members(const char* skinMethod, const char* crossName) {
    // A property takes two entries under one DISPID, told apart by kGet or kPut: BValue's get
    // returns a Variant and takes nothing, its put returns Void and takes one Variant.
    return {
        {"BValue", DISPID_BValue, kGet, VarType::Variant, {}},
        {"BValue", DISPID_BValue, kPut, VarType::Void, {{"BValue", VarType::Variant, true}}},
        {"gRange", DISPID_gRange, kGet, VarType::Variant, {}},
        {"gRange", DISPID_gRange, kPut, VarType::Void, {{"gRange", VarType::Variant, true}}},
        {"ASetValue", DISPID_ASetValue, kMethod, VarType::Void, {{"vZVAL", VarType::I4, true}}},
        {skinMethod,
         DISPID_ASelBackground,
         kMethod,
         VarType::Void,
         {{"BackgroundPath", VarType::Bstr, true}, {crossName, VarType::I2, true}}},
        {"AEnabled", DISPID_AEnabled, kGet, VarType::Bool, {}},
        {"AEnabled", DISPID_AEnabled, kPut, VarType::Void, {{"AEnabled", VarType::Bool, false}}},
    };
}

std::vector<FuncDesc> Events() {
    return {
        {"OnScroll", DISPID_OnScroll, kMethod, VarType::Void, {}},
        {"OnClickMe", DISPID_OnClickMe, kMethod, VarType::Void, {}},
    };
}

// The skin method has a different name in each interface but the same DISPID.
const InterfaceDesc kPosBar{"_PosBar", IID__PosBar, false, Members("ASelBackground", "LeftPos")};
const InterfaceDesc kVPosBar{"_VPosBar", IID__VPosBar, false, Members("ASelBackground1", "TopPos")};
const InterfaceDesc kPosBarEvents{"__PosBar", DIID___PosBar, true, Events()};
const InterfaceDesc kVPosBarEvents{"__VPosBar", DIID___VPosBar, true, Events()};

// The standard automation library the base types come from.
constexpr GUID kStdOle = {0x00020430, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// The classes point at the same interface objects as the list above them.
const TypeLibDesc kLib{
    "Dravex2",
    LIBID_Dravex2,
    1,
    0,
    0x0409,
    kStdOle,
    "stdole",
    {&kPosBar, &kVPosBar, &kPosBarEvents, &kVPosBarEvents},
    {
        {"PosBar", kProgIdPosBar, "Dravex2 PosBar (vertical slider)", CLSID_PosBar, &kPosBar,
         &kPosBarEvents},
        {"VPosBar", kProgIdVPosBar, "Dravex2 VPosBar (horizontal slider)", CLSID_VPosBar, &kVPosBar,
         &kVPosBarEvents},
    },
};

}  // namespace

const TypeLibDesc& Dravex2TypeLib() {
    return kLib;
}
const CoClassDesc& PosBarClass() {
    // The index relies on the order of the classes in kLib; reordering them there would swap the
    // two accessors.
    return kLib.coclasses[0];
}
const CoClassDesc& VPosBarClass() {
    return kLib.coclasses[1];
}

}  // namespace dravex
