#pragma once
// The public face of the slider library dravex: two slider controls, PosBar (vertical) and
// VPosBar (horizontal), with one dispatch interface and one event interface each. Hosts include
// this header only: they create a control by class identifier or ProgID through the control
// hosting, call it late-bound by the operation numbers below (IDispatch::Invoke with the member
// kind, arguments by value, the result as a variant) and receive its events on a dispatch sink
// they advise. Places and sizes are in twips (1/1440 inch, 15 to a pixel at 96 dpi); the value
// grows from the track's start (top or left) towards its far end.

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

// Operation numbers of _PosBar and _VPosBar. No operation raises an event; a step that cannot
// be done is skipped without an error, except where a line says otherwise.
//
// AEnabled  get () -> Bool: true while the thumb and the track take the mouse (true at first).
//           put (Bool): a disabled slider ignores the mouse; the host's calls keep working.
//           A failure to set a picture's flag comes back as an error status.
inline constexpr DISPID DISPID_AEnabled = 0x68030000;
// gRange    get () -> variant: a copy of the range, empty until the first write.
//           put (variant number): the value at the far end of the track; the thumb and the
//           value stay as they are until the next refresh (a mouse move over the slider) or
//           ASetValue.
inline constexpr DISPID DISPID_gRange = 0x68030001;
// BValue    get () -> variant: a copy of the value in range units; after a refresh it lies
//           between 0 and the range, after ASetValue it is exactly the argument.
//           put (variant): accepted and discarded; the control keeps its value itself.
inline constexpr DISPID DISPID_BValue = 0x68030002;
// ASetValue method (Int32 vZVAL, a numeric text is rounded to it, empty is 0; anything else
//           fails with a type-mismatch status): puts the thumb at vZVAL / (range / travel),
//           kept inside the track, and makes BValue read vZVAL unclamped.
inline constexpr DISPID DISPID_ASetValue = 0x60030009;
// ASelBackground (PosBar: Text BackgroundPath, Int16 LeftPos) / ASelBackground1 (VPosBar:
//           Text BackgroundPath, Int16 TopPos), method: loads the picture file into the track
//           (a file that does not load keeps the old track), puts the thumb at the track's start
//           with its cross-axis offset in twips, and sizes the control to the track.
inline constexpr DISPID DISPID_ASelBackground = 0x6003000A;

// Accessibility. The controls answer screen readers themselves, as sliders with a value that an
// assistive technology can read and set (a value set that way moves the thumb and raises
// OnScroll, as a move with the mouse does); Qt makes their interfaces only when one asks. A
// control is named as its host names the widget that holds it: that widget's accessible name
// (its tooltip when it has none) and accessible description. The value is said in range units,
// unless the host sets these properties on that widget:
//   kValueScaleProperty  double: range units in one unit of the host's; the value is then said
//                        in whole units (BValue / scale, halves to the even neighbour)
//   kValueUnitProperty   text: the unit's name, said after the value ("ms")
inline constexpr const char* kValueScaleProperty = "dravexValueScale";
inline constexpr const char* kValueUnitProperty = "dravexValueUnit";

// Event numbers of __PosBar and __VPosBar; neither event has parameters, both are raised
// synchronously from inside the control's mouse handlers.
//
// OnScroll   after each press of any button on the track and each left-button drag step on the
//            thumb or the track, with BValue already refreshed.
inline constexpr DISPID DISPID_OnScroll = 1;
// OnClickMe  the right button went down on the thumb.
inline constexpr DISPID DISPID_OnClickMe = 2;

}  // namespace dravex
