#include "player/handlers/KeyLabels.h"

#include <QFont>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "platform/forms/Accessible.h"
#include "platform/forms/Twips.h"
#include "platform/keypositions/KeyPositions.h"
#include "platform/variant/Variant.h"
#include "player/handlers/Keyboard.h"
#include "player/resources/PLDescription.h"
#include "player/window/PL.h"

namespace vornic {

namespace {

// Where a label sits, in twips: on a white key inside its indicator (a lit key draws its frame
// around the label), on a black key in its lower part, where the fingers strike it.
constexpr float kWhiteLabelWidth = 300;
constexpr float kBlackLabelWidth = 180;
constexpr float kBlackLabelTop = 2610;
constexpr float kBlackLabelHeight = 240;

// Dark on the white keys, light on the black ones. A black key's label has a thin dark halo:
// it stays readable over the key's lit indicator.
constexpr QRgb kInkOnWhite = 0xFF1C1C1C;
constexpr QRgb kInkOnBlack = 0xFFF0F0F0;
constexpr QRgb kHaloOnBlack = 0xD0101010;
// A white key's second line (its note) is quieter than its label.
constexpr QRgb kSecondInk = 0xFF3A4A78;

forms::TwipsRect LabelPlace(const resources::IndicatorDescription& d) {
    const float centre = d.left + d.width / 2.0f;
    if (d.blackKey)
        return {centre - kBlackLabelWidth / 2, kBlackLabelTop, kBlackLabelWidth, kBlackLabelHeight};
    return {centre - kWhiteLabelWidth / 2, float(d.top), kWhiteLabelWidth, float(d.height)};
}

// Short names of the keys that type nothing, where one of them plays a key.
constexpr std::pair<int16_t, const char*> kNamedKeyLabels[] = {
    {keyboard::vk::kSpace, "Spc"},        {keyboard::vk::kEscape, "Esc"},
    {keyboard::vk::kUp, "\u2191"},        {keyboard::vk::kDown, "\u2193"},
    {keyboard::vk::kLeft, "\u2190"},      {keyboard::vk::kRight, "\u2192"},
    {keyboard::vk::kPageUp, "PU"},        {keyboard::vk::kPageDown, "PD"},
    {keyboard::vk::kHome, "Hm"},          {keyboard::vk::kEnd, "End"},
    {keyboard::vk::kInsert, "Ins"},       {keyboard::vk::kDelete, "Del"},
    {keyboard::vk::kLeftShift, "\u21E7"}, {keyboard::vk::kRightShift, "\u21E7"},
};

// What a key is called where no keymap says: its letter or digit, what a US keyboard prints on
// a punctuation key, or a short name.
QString PlainLabelOf(int16_t code) {
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return QString(QChar(code));
    if (const auto scan = keyboard::ScanCodeOfTypedKey(code))
        return keyboard::KeyLegends::Us().At(*scan);
    if (code >= keyboard::vk::kF1 && code < keyboard::vk::kF1 + 12)
        return QStringLiteral("F%1").arg(code - keyboard::vk::kF1 + 1);
    for (const auto& [named, label] : kNamedKeyLabels)
        if (named == code) return QString::fromUtf8(label);
    return {};
}

// A key's label: its letter or digit, or by position what the user's layout prints on the key
// at that place.
QString LabelOfKey(int16_t code, const keyboard::KeyLegends* legends) {
    if (legends) {
        if (const auto scan = keyboard::ScanCodeOfTypedKey(code)) {
            QString legend = legends->At(*scan);
            if (!legend.isEmpty()) return legend;
        }
    }
    return PlainLabelOf(code);
}

}  // namespace

forms::TwipsRect KeyBed() {
    float left = 1e9f, top = 1e9f, right = 0, bottom = 0;
    for (const resources::KeyArea& a : resources::PLKeyAreas()) {
        left = std::min(left, a.left);
        top = std::min(top, a.top);
        right = std::max(right, a.left + a.width);
        bottom = std::max(bottom, a.top + a.height);
    }
    return {left, top, right - left, bottom - top};
}

// Draws the labels over the keyboard picture; the mouse and the keyboard focus pass through it
// to the window below.
class KeyLabelsView : public QWidget {
  public:
    KeyLabelsView(QWidget* parent, const KeyLabels& labels) : QWidget(parent), labels_(labels) {
        setObjectName(QStringLiteral("KeyLabels"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        // The keyboard's keys name their computer keys to screen readers.
        forms::SetDecorative(*this);
        forms::PlaceInTwips(*this, KeyBed());
        QFont font(QString::fromLatin1(resources::kFontFamily));
        font.setPointSizeF(6);
        font.setBold(true);
        setFont(font);
        secondFont_ = font;
        secondFont_.setBold(false);
        secondFont_.setPointSizeF(5.5);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        static const std::array<QString, KeyLabels::kKeys> kNone{};
        const std::array<QString, KeyLabels::kKeys>& texts =
            labels_.Shown() ? labels_.Texts() : kNone;
        QPainter painter(this);
        for (const resources::IndicatorDescription& d : resources::PLIndicators()) {
            const QString& text = texts[static_cast<size_t>(d.index)];
            const QString second = labels_.secondLine_ ? labels_.secondLine_(d.index) : QString();
            const forms::TwipsRect place = LabelPlace(d);
            QRect cell(forms::TwipsToPixelsX(place.left) - x(),
                       forms::TwipsToPixelsY(place.top) - y(), forms::TwipsToPixelsX(place.width),
                       forms::TwipsToPixelsY(place.height));
            // A second line takes the lower half of the key's place, the label the upper.
            if (!second.isEmpty()) {
                QRect lower = cell;
                if (!text.isEmpty()) {
                    lower.setTop(cell.center().y());
                    cell.setBottom(cell.center().y());
                }
                painter.setFont(secondFont_);
                painter.setPen(QColor::fromRgb(kSecondInk));
                painter.drawText(lower, Qt::AlignCenter, second);
                painter.setFont(font());
            }
            if (text.isEmpty()) continue;
            if (d.blackKey) {
                painter.setPen(QColor::fromRgba(kHaloOnBlack));
                for (const QPoint by : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
                    painter.drawText(cell.translated(by), Qt::AlignCenter, text);
            }
            painter.setPen(QColor::fromRgb(d.blackKey ? kInkOnBlack : kInkOnWhite));
            painter.drawText(cell, Qt::AlignCenter, text);
        }
    }

  private:
    const KeyLabels& labels_;
    QFont secondFont_;
};

KeyLabels::KeyLabels(PL& pl, const PlayerState& state, const PanelReadout& panel,
                     const Keyboard& keyboard)
    : state_(state),
      panel_(panel),
      keyboard_(keyboard),
      view_(new KeyLabelsView(&pl, *this)),
      legendSource_(keyboard::KeyLegends::OfWindowSystem) {
    // Over the key indicators; under the lists, which open over the face.
    if (pl.List1) view_->stackUnder(pl.List1);
    view_->hide();
    SetShown(true);
}

KeyLabels::~KeyLabels() {
    // The view outlives this part when the window is not gone yet: it must not draw any more.
    delete view_;
}

void KeyLabels::SetShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    if (shown) {
        // The keymap may have changed while nobody looked.
        legendsRead_ = false;
        stale_ = true;
        keymapWatch_ = std::make_unique<keyboard::KeymapWatch>([this] {
            legendsRead_ = false;
            Refresh();
        });
    } else {
        keymapWatch_.reset();
    }
    if (view_) view_->setVisible(shown || secondLine_);
}

void KeyLabels::Refresh() {
    stale_ = true;
    if ((shown_ || secondLine_) && view_) view_->update();
}

void KeyLabels::SetSecondLine(SecondLine line) {
    secondLine_ = std::move(line);
    if (view_) view_->setVisible(shown_ || secondLine_);
    Refresh();
}

void KeyLabels::ShowMap(const KeyMap* map) {
    shownMap_ = map;
    Refresh();
}

void KeyLabels::SetLegendSource(LegendSource source) {
    legendSource_ = std::move(source);
    legendsRead_ = false;
    Refresh();
}

QString KeyLabels::Text(int index) const {
    return shown_ ? Legend(index) : QString();
}

QString KeyLabels::Legend(int index) const {
    if (index < 0 || index >= kKeys) return {};
    return Texts()[static_cast<size_t>(index)];
}

QWidget* KeyLabels::View() const {
    return view_;
}

const std::array<QString, KeyLabels::kKeys>& KeyLabels::Texts() const {
    if (!stale_) return texts_;
    const KeyMap& map = shownMap_ ? *shownMap_ : keyboard_.MapInUse();
    const keyboard::KeyLegends* legends = Legends();
    for (int i = 0; i < kKeys; ++i) {
        const std::optional<int16_t> code = map.KeyCodeOfIndex(i);
        texts_[static_cast<size_t>(i)] = code ? Label(*code, legends) : QString();
    }
    // The keys of notes and chords of their own, where no key of the map plays the on-screen key.
    for (const KeyMapEntry& entry : map.entries) {
        if (entry.action.kind != KeyAction::Kind::Note &&
            entry.action.kind != KeyAction::Kind::Chord)
            continue;
        for (const int i : KeysOfNotes(entry.action.notes))
            if (QString& text = texts_[static_cast<size_t>(i)]; text.isEmpty())
                text = Label(entry.keyCode, legends);
    }
    stale_ = false;
    return texts_;
}

std::vector<int> KeyLabels::KeysOfNotes(const std::vector<uint8_t>& notes) const {
    const auto transposition = Variant::Text(panel_.Transposition()).ToInt32();
    const long long shift = transposition ? transposition.value : 0;
    std::vector<int> keys;
    for (int i = 0; i < kKeys; ++i)
        if (std::ranges::find(notes, BaseNote(state_, i) + shift) != notes.end()) keys.push_back(i);
    return keys;
}

const keyboard::KeyLegends* KeyLabels::Legends() const {
    if (keyboard_.Mapping() != KeyMapping::ByPosition) return nullptr;
    if (!legendsRead_) {
        legends_ = legendSource_ ? legendSource_() : std::nullopt;
        legendsRead_ = true;
    }
    // Without legends the platform gives no key's place, and keys play by letter.
    return legends_ ? &*legends_ : nullptr;
}

QString KeyLabels::KeyName(int16_t keyCode) const {
    return Label(keyCode, Legends());
}

QString KeyLabels::Label(int16_t keyCode, const keyboard::KeyLegends* legends) const {
    // By letter, a place no letter of the layout reaches is played by a spare key: its name.
    if (QString spare = keyboard_.SpareLegendOf(keyCode); !spare.isEmpty()) return spare;
    return LabelOfKey(keyCode, legends);
}

}  // namespace vornic
