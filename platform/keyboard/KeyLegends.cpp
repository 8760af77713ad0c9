/*
 * Builds the label of each main-block key from an XKB keymap and tells when that keymap or its
 * group changes. Us() fills a table indexed by PC scan code; KeymapReader::Read starts from it and
 * overwrites an entry where the keymap has something printable, so the US table also decides which
 * keys have a label at all. OfLayout and OfWindowSystem differ in where the keymap comes from and
 * both hand it to Read. KeymapWatch passes no legends along: whoever it calls has to fetch them
 * anew.
 */
#include "platform/keyboard/KeyLegends.h"

#include <xkbcommon/xkbcommon.h>

#include <QChar>
#include <QCoreApplication>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/keyboard/VirtualKeys.h"
#include "platform/keyboard/X11Connection.h"
#include "platform/logging/Log.h"

#if VORNIC_HAVE_XKB_X11
// The XKB header names a member "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#endif

namespace vornic::keyboard {

namespace {

// XKB numbers a key by its evdev code + 8, and evdev codes are the PC scan codes.
constexpr xkb_keycode_t kXkbKeycodeOffset = 8;

// What a US keyboard prints on the punctuation keys of the main block, by PC scan code.
constexpr std::pair<uint32_t, char> kUsPunctuation[] = {
    {41, '`'},  {12, '-'},  {13, '='}, {26, '['}, {27, ']'}, {39, ';'},
    {40, '\''}, {43, '\\'}, {51, ','}, {52, '.'}, {53, '/'}, {86, '<'},
};

// Each handle gives back its one reference when it goes. A keymap holds its own reference on its
// context, and a state on its keymap, so the order in which the handles go does not matter.
template <class T, void (*Unref)(T*)>
struct Unreffer {
    void operator()(T* object) const { Unref(object); }
};
using Context = std::unique_ptr<xkb_context, Unreffer<xkb_context, xkb_context_unref>>;
using Keymap = std::unique_ptr<xkb_keymap, Unreffer<xkb_keymap, xkb_keymap_unref>>;
using State = std::unique_ptr<xkb_state, Unreffer<xkb_state, xkb_state_unref>>;

bool Printable(char32_t c) {
    return c != 0 && QChar::isPrint(c) && !QChar::isSpace(c);
}

QString OneCharacter(char32_t c) {
    return QString::fromUcs4(&c, 1);
}

// The legend of one key in one group of the keymap; empty when the key types nothing printable.
QString LegendOf(xkb_keymap* keymap, xkb_keycode_t key, xkb_layout_index_t group) {
    // Level 0 is what the key types unshifted, level 1 what it types with Shift.
    std::array<char32_t, 2> typed{};
    for (xkb_level_index_t level = 0; level < typed.size(); ++level) {
        const xkb_keysym_t* syms = nullptr;
        // A level with no symbol returns 0 and one with several returns more than 1; either way
        // the entry stays 0, which Printable rejects.
        if (xkb_keymap_key_get_syms_by_level(keymap, key, group, level, &syms) == 1)
            typed[level] = xkb_keysym_to_utf32(syms[0]);
    }
    // Both levels are searched for a digit first: French scan code 2 types & and, with Shift, 1,
    // so its label is 1. Scan code 12 there types ) and a degree sign, so the second loop takes
    // the unshifted one.
    for (char32_t c : typed)
        if (Printable(c) && QChar::isDigit(c)) return OneCharacter(c);
    for (char32_t c : typed)
        if (Printable(c)) return OneCharacter(QChar::toUpper(c));
    return {};
}

#if VORNIC_HAVE_XKB_X11
// The core keyboard's keymap and the group in effect, asked of the X server.
std::optional<std::pair<Keymap, xkb_layout_index_t>> ReadX11Keymap(xcb_connection_t* connection,
                                                                   xkb_context* context) {
    if (!xkb_x11_setup_xkb_extension(
            connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return std::nullopt;
    const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    if (device < 0) return std::nullopt;
    Keymap keymap(
        xkb_x11_keymap_new_from_device(context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) return std::nullopt;
    // Failing to get a state does not fail the read: the keymap is still used, with its first
    // group.
    const State state(xkb_x11_state_new_from_device(keymap.get(), connection, device));
    const xkb_layout_index_t group =
        state ? xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE) : 0;
    return std::make_pair(std::move(keymap), group);
}
#endif

}  // namespace

struct KeymapReader {
    static KeyLegends Read(xkb_keymap* keymap, xkb_layout_index_t group) {
        KeyLegends legends = KeyLegends::Us();
        legends.fromKeymap_ = true;
        for (uint32_t scan = 0; scan < KeyLegends::kScanCodes; ++scan) {
            // An empty US entry marks a key without a label, such as Space (57) or Tab (15), and
            // stays empty whatever the keymap types there.
            if (legends.legends_[scan].isEmpty()) continue;
            QString legend = LegendOf(keymap, scan + kXkbKeycodeOffset, group);
            if (!legend.isEmpty()) legends.legends_[scan] = std::move(legend);
        }
        return legends;
    }
};

KeyLegends KeyLegends::Us() {
    KeyLegends legends;
    for (uint32_t scan = 0; scan < kScanCodes; ++scan)
        if (const int16_t key = UsKeyAtScanCode(scan)) legends.legends_[scan] = QChar(key);
    // The highest index here is 86, the last one kScanCodes (87) leaves room for; a key beyond it
    // needs a larger kScanCodes.
    for (const auto& [scan, legend] : kUsPunctuation) legends.legends_[scan] = QChar(legend);
    return legends;
}

std::optional<KeyLegends> KeyLegends::OfLayout(const char* layout, const char* variant) {
    const Context context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!context) return std::nullopt;
    const xkb_rule_names names{"evdev", "pc105", layout, variant, ""};
    const Keymap keymap(
        xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) return std::nullopt;
    return KeymapReader::Read(keymap.get(), 0);
}

std::optional<KeyLegends> KeyLegends::OfWindowSystem() {
    if (ScanCodeOffsetOfPlatform() < 0) return std::nullopt;
#if VORNIC_HAVE_XKB_X11
    if (xcb_connection_t* connection = QtConnection()) {
        const Context context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
        if (context) {
            if (auto read = ReadX11Keymap(connection, context.get()))
                return KeymapReader::Read(read->first.get(), read->second);
        }
        qCWarning(lcKeyboard) << "could not read the X server's keymap: the key labels show the"
                                 " keys of a US keyboard";
        return Us();
    }
#endif
    qCInfo(lcKeyboard) << "the keymap of this window system cannot be read: the key labels show"
                          " the keys of a US keyboard";
    return Us();
}

QString KeyLegends::At(uint32_t pcScanCode) const {
    return pcScanCode < kScanCodes ? legends_[pcScanCode] : QString();
}

// The early returns leave xkbEvent_ at -1 and install no filter, so the watch then stays silent.
// The callback must not be empty, as it is called without a test.
KeymapWatch::KeymapWatch(std::function<void()> changed) : changed_(std::move(changed)) {
#if VORNIC_HAVE_XKB_X11
    xcb_connection_t* connection = QtConnection();
    if (!connection || !QCoreApplication::instance()) return;
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection, &xcb_xkb_id);
    if (!xkb || !xkb->present) return;
    xkbEvent_ = xkb->first_event;
    xcb_xkb_get_state_reply_t* state = xcb_xkb_get_state_reply(
        connection, xcb_xkb_get_state(connection, XCB_XKB_ID_USE_CORE_KBD), nullptr);
    // Without an answer group_ stays -1, which no reported group equals, so the first state event
    // calls changed_. The reply has to be freed here, unlike the extension data above, which
    // belongs to the connection.
    if (state) group_ = state->group;
    std::free(state);
    QCoreApplication::instance()->installNativeEventFilter(this);
#endif
}

KeymapWatch::~KeymapWatch() {
    // xkbEvent_ is 0 or more only once the constructor has gone on to install the filter. The
    // application object may be gone before the watch is.
    if (xkbEvent_ >= 0 && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool KeymapWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
#if VORNIC_HAVE_XKB_X11
    // Every event of the connection passes here: the test of its type comes first.
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit of response_type marks an event sent by a client and is masked off before the
    // comparison. XKB events share this one number.
    if (xkbEvent_ < 0 || (event->response_type & ~0x80) != xkbEvent_ ||
        eventType != "xcb_generic_event_t")
        return false;
    // Every XKB event carries its kind in the second byte.
    const uint8_t kind = reinterpret_cast<const xcb_xkb_map_notify_event_t*>(event)->xkbType;
    if (kind == XCB_XKB_NEW_KEYBOARD_NOTIFY || kind == XCB_XKB_MAP_NOTIFY) {
        changed_();
    } else if (kind == XCB_XKB_STATE_NOTIFY) {
        // Most state changes are modifiers; only another group changes the legends.
        const auto* state = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
        if (state->group != group_) {
            group_ = state->group;
            changed_();
        }
    }
#else
    (void)eventType;
    (void)message;
#endif
    // False on every path leaves the event to Qt, which needs it for its own keymap.
    return false;
}

}  // namespace vornic::keyboard
