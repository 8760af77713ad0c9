#pragma once
// The type library Dravex2 1.0 (locale 0x0409), built into the library: every member of both
// classes with its operation number and argument types. The dispatch layer checks and converts
// every call against it, and registration writes it into the store.

#include "platform/com/TypeLib.h"

namespace dravex {

const vornic::com::TypeLibDesc& Dravex2TypeLib();
const vornic::com::CoClassDesc& PosBarClass();
const vornic::com::CoClassDesc& VPosBarClass();

}  // namespace dravex
