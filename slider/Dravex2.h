#pragma once
// The public face of the slider library: its identifiers and operation numbers. Hosts include
// this header only; they create the controls by identifier or ProgID and call them late-bound.

#include "platform/com/Com.h"

namespace dravex {

using vornic::com::DISPID;
using vornic::com::GUID;

inline constexpr GUID LIBID_Dravex2 = {
    0x4BE45437, 0xA49D, 0x4C3E, {0xAD, 0xDF, 0xD7, 0xE4, 0x47, 0x58, 0x3D, 0xE2}};
inline constexpr GUID CLSID_PosBar = {
    0x1A3DFB61, 0x8781, 0x464A, {0x88, 0x86, 0xFC, 0x24, 0xEC, 0xEA, 0x37, 0x1E}};
inline constexpr GUID CLSID_VPosBar = {
    0x6B8DAF1F, 0x38E1, 0x4287, {0x9A, 0xD4, 0x3E, 0xD6, 0xA3, 0x6D, 0x74, 0x31}};
inline constexpr GUID IID__PosBar = {
    0x9E303843, 0xDE0B, 0x4170, {0x92, 0x58, 0x17, 0x1E, 0xE3, 0xF8, 0x88, 0xA9}};
inline constexpr GUID IID__VPosBar = {
    0x9AB7C317, 0x1A9C, 0x4534, {0x98, 0x8F, 0x4A, 0x5A, 0x0B, 0x35, 0x41, 0xB2}};
inline constexpr GUID DIID___PosBar = {
    0x2106510F, 0x0396, 0x4A09, {0x92, 0x43, 0x5E, 0xBB, 0x8E, 0x40, 0x37, 0x72}};
inline constexpr GUID DIID___VPosBar = {
    0xF18137DC, 0x2C20, 0x47A6, {0xAE, 0xA0, 0xA8, 0xA0, 0xE7, 0x20, 0x91, 0x28}};

inline constexpr const char* kProgIdPosBar = "Dravex2.PosBar";
inline constexpr const char* kProgIdVPosBar = "Dravex2.VPosBar";

// Operation numbers of _PosBar and _VPosBar.
inline constexpr DISPID DISPID_AEnabled = 0x68030000;
inline constexpr DISPID DISPID_gRange = 0x68030001;
inline constexpr DISPID DISPID_BValue = 0x68030002;
inline constexpr DISPID DISPID_ASetValue = 0x60030009;
inline constexpr DISPID DISPID_ASelBackground = 0x6003000A;  // ASelBackground1 on VPosBar

// Event numbers of __PosBar and __VPosBar.
inline constexpr DISPID DISPID_OnScroll = 1;
inline constexpr DISPID DISPID_OnClickMe = 2;

}  // namespace dravex
