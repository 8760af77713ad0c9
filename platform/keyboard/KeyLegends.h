#pragma once
// What the user's keyboard layout prints on the keys of the digit row and the three letter rows,
// punctuation keys included: the labels of the on-screen keys when the keys play by position. Read
// through xkbcommon from the window system's keymap where there is one to read (X11, and XWayland).
// Qt 6.4 keeps the keymap that a Wayland compositor sends to itself, with no public way to it, and
// an X server without XKB has none to give: there the legends of a US keyboard stand in.

#include <QAbstractNativeEventFilter>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace vornic::keyboard {

class KeyLegends {
  public:
    // The legends of the layout the window system uses now (the group in effect, when the keymap
    // holds several). The US legends where the keymap cannot be read; nothing at all when the
    // platform does not tell where a key sits (no scan codes), for then keys only ever map by
    // letter.
    static std::optional<KeyLegends> OfWindowSystem();
    // The legends of an XKB layout by name ("us", "de", "fr", "ru", variant "dvorak" ...),
    // compiled from the system's XKB data; nothing when it does not compile.
    static std::optional<KeyLegends> OfLayout(const char* layout, const char* variant = "");
    // The legends of a US keyboard.
    static KeyLegends Us();

    // The legend of the key at this PC scan code: a digit where the key types one (shifted or
    // not: AZERTY's digit row reads 1 to 0), else the character the key types unshifted, in
    // capitals (A, Ж, Ö, ', ...). Where the layout types nothing printable (a dead key), the US
    // legend; empty for the keys outside the main block (Space, the arrows ...).
    QString At(uint32_t pcScanCode) const;
    // Whether the legends come from a keymap (false: the US legends stand in).
    bool FromKeymap() const { return fromKeymap_; }

    // Up to the ISO keyboards' key left of the lower row (86).
    static constexpr uint32_t kScanCodes = 87;

  private:
    std::array<QString, kScanCodes> legends_;
    bool fromKeymap_ = false;
    friend struct KeymapReader;
};

// Tells when the window system's keyboard layout changes: another keymap (setxkbmap, another
// keyboard) or another group of it (the user's layout switch). It listens on Qt's own X11
// connection, to the XKB events that Qt asks for to keep its own keymap; elsewhere it never calls.
class KeymapWatch : public QAbstractNativeEventFilter {
  public:
    explicit KeymapWatch(std::function<void()> changed);
    ~KeymapWatch() override;
    KeymapWatch(const KeymapWatch&) = delete;
    KeymapWatch& operator=(const KeymapWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    std::function<void()> changed_;
    int xkbEvent_ = -1;  // the XKB extension's event number on Qt's connection; -1 none
    int group_ = -1;     // the group in effect as last reported
};

}  // namespace vornic::keyboard
