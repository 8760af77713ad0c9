/*
 * Turns the strum, arpeggiator, key and scale settings into menu items and carries those settings
 * to and from the store. Connect pairs an item with a setter on the playing style and, where it
 * can be checked, with a test of the style's present value. ShowChoices later runs those tests, so
 * it has nothing to check until Connect has filled the list. The style alone holds the current
 * values: clicks, Restore and the tempo dialog write to it, and Save reads it back.
 */
#include "player/choices/PlayingChoices.h"

#include "platform/forms/Menu.h"
#include "platform/forms/NumberDialog.h"
#include "player/handlers/PlayingStyle.h"
#include "player/window/Mnu.h"
#include "player/window/PL.h"

namespace vornic {

namespace {

// Passes the length along with the pointer, so the view needs no terminating zero.
QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The parts are references, so the window, the style and the store must outlive this object.
PlayingChoices::PlayingChoices(Parts parts, AskNumber askTempo)
    : p_(parts), askTempo_(std::move(askTempo)) {
    // Filling an empty function here lets AskTempo call it without a test. The two limits go in
    // twice, once for the prompt and once as the dialog's own range.
    if (!askTempo_)
        askTempo_ = [](QWidget* owner, int value) {
            return forms::AskNumber(
                owner, QStringLiteral("Tempo"),
                QStringLiteral("Beats a minute (%1 to %2):").arg(kMinTempo).arg(kMaxTempo), value,
                kMinTempo, kMaxTempo);
        };
}

void PlayingChoices::Add(forms::Menu* menu, const QString& name, const QString& caption,
                         std::function<void()> click, std::function<bool()> checked) {
    forms::MenuItem* item = menu->AddItem(name, caption);
    // With `this` as the context, Qt drops the connection when this object is destroyed, so a
    // click can't reach a dead one.
    if (click) connect(item, &forms::MenuItem::Click, this, std::move(click));
    // The item is kept as a plain pointer and must live as long as the list is used. An item
    // without a test stays out of the list, and ShowChoices leaves its check alone.
    if (checked) checks_.push_back({item, std::move(checked)});
}

// Meant to run once for a set of menus: a second run would append the tests to the list again.
void PlayingChoices::Connect(Mnu& mnu) {
    // The lambdas below capture this reference by reference, which binds them to the style itself
    // and not to the local name, so they stay valid after Connect returns.
    PlayingStyle& style = p_.style;
    // Reads the settings afresh at each call, so a test sees the present value and not the one at
    // connection time.
    auto arp = [&style] { return style.Arp(); };

    for (const auto& s : kStrumStyles)
        Add(
            mnu.strumMenu, QStringLiteral("strum:") + Text(s.word), Text(s.name),
            [&style, v = s.value] { style.SetStrum(v); },
            [this, v = s.value] { return p_.style.StrumStyleInUse() == v; });
    mnu.strumMenu->AddItem(QStringLiteral("strumSeparator"), QStringLiteral("-"));
    // Spread and style are checked independently, so one item of each can be checked at once. A
    // spread outside the presets checks none of these.
    for (int ms : kSpreads)
        Add(
            mnu.strumMenu, QStringLiteral("strumSpread:%1").arg(ms),
            QStringLiteral("Spread %1 ms").arg(ms), [&style, ms] { style.SetStrumSpread(ms); },
            [this, ms] { return p_.style.StrumSpreadInUse() == ms; });

    forms::Menu* a = mnu.arpMenu;
    // The key after the tab character is caption text only; nothing here binds it to the item.
    Add(
        a, QStringLiteral("arp:on"), QStringLiteral("&On\tTab"),
        [&style] { style.ToggleArpeggiator(); }, [arp] { return arp().on; });
    Add(
        a, QStringLiteral("arp:latch"), QStringLiteral("&Latch\tBackspace"),
        [&style] { style.ToggleArpLatch(); }, [arp] { return arp().latch; });
    a->AddItem(QStringLiteral("arpSeparator"), QStringLiteral("-"));
    forms::Menu* pattern =
        a->AddSubmenu(QStringLiteral("arpPatternMenu"), QStringLiteral("&Pattern"));
    for (const auto& p : kArpPatterns)
        Add(
            pattern, QStringLiteral("arpPattern:") + Text(p.word), Text(p.name),
            [&style, v = p.value] { style.SetArpPattern(v); },
            [arp, v = p.value] { return arp().pattern == v; });
    forms::Menu* rate = a->AddSubmenu(QStringLiteral("arpRateMenu"), QStringLiteral("&Rate"));
    // The rate is held as an index into the table, not as a value, so the table's order gives the
    // number its meaning.
    for (int r = 0; r < static_cast<int>(kArpRates.size()); ++r)
        Add(
            rate, QStringLiteral("arpRate:") + Text(kArpRates[r].word), Text(kArpRates[r].name),
            [&style, r] { style.SetArpRate(r); }, [arp, r] { return arp().rate == r; });
    forms::Menu* octaves =
        a->AddSubmenu(QStringLiteral("arpOctavesMenu"), QStringLiteral("O&ctaves"));
    for (int n = 1; n <= kMaxArpOctaves; ++n)
        Add(
            octaves, QStringLiteral("arpOctaves:%1").arg(n), QString::number(n),
            [&style, n] { style.SetArpOctaves(n); }, [arp, n] { return arp().octaves == n; });
    forms::Menu* gate = a->AddSubmenu(QStringLiteral("arpGateMenu"), QStringLiteral("&Gate"));
    // Only %1 is a placeholder; the lone percent sign stays, so 75 reads "75 %".
    for (int g : kGates)
        Add(
            gate, QStringLiteral("arpGate:%1").arg(g), QStringLiteral("%1 %").arg(g),
            [&style, g] { style.SetArpGate(g); }, [arp, g] { return arp().gate == g; });
    forms::Menu* swing = a->AddSubmenu(QStringLiteral("arpSwingMenu"), QStringLiteral("&Swing"));
    for (int s : kSwings)
        Add(
            swing, QStringLiteral("arpSwing:%1").arg(s), QStringLiteral("%1 %").arg(s),
            [&style, s] { style.SetArpSwing(s); }, [arp, s] { return arp().swing == s; });
    forms::Menu* tempo = a->AddSubmenu(QStringLiteral("tempoMenu"), QStringLiteral("&Tempo"));
    for (int t : kTempos)
        Add(
            tempo, QStringLiteral("tempo:%1").arg(t), QStringLiteral("%1 BPM").arg(t),
            [&style, t] { style.SetTempo(t); }, [arp, t] { return arp().tempo == t; });
    tempo->AddItem(QStringLiteral("tempoSeparator"), QStringLiteral("-"));
    Add(tempo, QStringLiteral("tempo:other"), QStringLiteral("&Other Tempo..."),
        [this] { AskTempo(); });
    // The empty function makes Add connect nothing.
    Add(tempo, QStringLiteral("tempo:tap"), QStringLiteral("Tap Tempo\tEnter"), {});
    forms::Menu* follow = a->AddSubmenu(QStringLiteral("arpFollowMenu"), QStringLiteral("&Follow"));
    for (const auto& f : kArpFollows)
        Add(
            follow, QStringLiteral("arpFollow:") + Text(f.word), Text(f.name),
            [&style, v = f.value] { style.SetArpFollow(v); },
            [arp, v = f.value] { return arp().follow == v; });

    for (int k = 0; k < static_cast<int>(kKeyNames.size()); ++k)
        Add(
            mnu.keyMenu, QStringLiteral("key:") + Text(KeyWord(k)), Text(kKeyNames[k]),
            [&style, k] { style.SetKey(k); }, [this, k] { return p_.style.KeyInUse().key == k; });
    for (int s = 0; s < static_cast<int>(kScales.size()); ++s) {
        Add(
            mnu.scaleMenu, QStringLiteral("scale:") + Text(kScales[s].word), Text(kScales[s].name),
            [&style, s] { style.SetScale(s); },
            [this, s] { return p_.style.KeyInUse().scale == s; });
        // Scale 0 is off, so the line falls between it and the real scales.
        if (s == 0) mnu.scaleMenu->AddItem(QStringLiteral("scaleSeparator"), QStringLiteral("-"));
    }
}

// Asks for each value again, so changes made by keys, the tap or Restore show up too.
void PlayingChoices::ShowChoices(Mnu& mnu) {
    for (const Check& c : checks_) c.item->SetChecked(c.checked());
    // The tap is a key: the item only names it.
    if (forms::Menu* tempo = mnu.arpMenu->Submenu(QStringLiteral("tempoMenu")))
        if (forms::MenuItem* tap = tempo->Item(QStringLiteral("tempo:tap"))) tap->SetEnabled(false);
}

// A cancelled dialog gives no value and leaves the tempo as it was. The dialog opens on the
// current tempo.
void PlayingChoices::AskTempo() {
    if (const std::optional<int> tempo = askTempo_(&p_.pl, p_.style.Arp().tempo))
        p_.style.SetTempo(*tempo);
}

void PlayingChoices::Restore() {
    const PlayingOptions o = p_.kept.Read();
    p_.style.Restore(o.strum, o.strumSpread, o.arp, o.key);
}

// The four values go in by position, so their order must match the fields of PlayingOptions.
void PlayingChoices::Save() {
    p_.kept.Write({p_.style.StrumStyleInUse(), p_.style.StrumSpreadInUse(), p_.style.Arp(),
                   p_.style.KeyInUse()});
}

}  // namespace vornic
