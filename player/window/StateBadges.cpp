/*
 * Turns a State into a row of coloured badges and into words for screen readers. BadgesOf alone
 * decides which badges apply and in what order; Show, Words, Texts and paintEvent each call it
 * afresh, so the visibility, the accessible name and the drawing follow the same rules. A new
 * State comes in through Show, which stores it, renews the name and the visibility and asks for a
 * repaint.
 */
#include "player/window/StateBadges.h"

#include <QFont>
#include <QPainter>
#include <vector>

#include "platform/forms/Accessible.h"
#include "platform/forms/Twips.h"
#include "player/resources/PLDescription.h"

namespace vornic {

namespace {

// Right of the keys' focus box (Picture1), above the keyboard, in twips.
constexpr forms::TwipsRect kPlace{3150, 1530, 3300, 270};

// text is what is drawn and words what goes into the accessible name; ink colours the text and
// back fills the rounded box behind it.
struct Badge {
    QString text;
    QString words;
    QColor ink;
    QColor back;
};

std::vector<Badge> BadgesOf(const StateBadges::State& s) {
    std::vector<Badge> badges;
    // Channel 1 alone gives no badge, but with other parts it is named: channel 1 with parts on 2
    // and 3 gives "CH 1+2+3", spoken as "MIDI channels 1, 2 and 3".
    if (s.channel != 1 || !s.partChannels.empty()) {
        // With a split or a layer, every part's channel after the upper part's.
        QString text = QStringLiteral("CH %1").arg(s.channel);
        QStringList spoken{QString::number(s.channel)};
        for (int channel : s.partChannels) {
            text += QStringLiteral("+%1").arg(channel);
            spoken << QString::number(channel);
        }
        const QString said =
            spoken.size() == 1
                ? QStringLiteral("MIDI channel %1").arg(s.channel)
                : QStringLiteral("MIDI channels %1 and %2")
                      .arg(spoken.mid(0, spoken.size() - 1).join(QStringLiteral(", ")),
                           spoken.back());
        badges.push_back({text, said, QColor(20, 16, 4), QColor(236, 184, 72)});
    }
    if (s.recording)
        badges.push_back({QStringLiteral("\u25CF REC"), QStringLiteral("recording"),
                          QColor(255, 240, 240), QColor(196, 40, 40)});
    if (s.pedalLatched)
        badges.push_back({QStringLiteral("PEDAL"), QStringLiteral("sustain pedal latched"),
                          QColor(6, 22, 30), QColor(108, 200, 236)});
    // "ARP 120": the arpeggiator at 120 beats a minute.
    if (!s.arpeggiator.isEmpty())
        badges.push_back(
            {s.arpeggiator,
             QString(s.arpeggiator).replace(QStringLiteral("ARP"), QStringLiteral("arpeggiator")),
             QColor(8, 28, 10), QColor(132, 214, 120)});
    return badges;
}

}  // namespace

StateBadges::StateBadges(QWidget* face) : QWidget(face) {
    setObjectName(QStringLiteral("StateBadges"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    forms::PlaceInTwips(*this, kPlace);
    QFont font(QString::fromLatin1(resources::kFontFamily));
    font.setPointSizeF(7.5);
    font.setBold(true);
    setFont(font);
    forms::SetAccessibleRole(*this, QAccessible::StaticText);
    // state_ still holds its defaults here, so the name reads "MIDI channel 1" until the first
    // Show.
    setAccessibleName(Words());
    hide();
}

void StateBadges::Show(const State& state) {
    state_ = state;
    setAccessibleName(Words());
    setVisible(!BadgesOf(state_).empty());
    // Between two states that both have badges the visibility does not change, so the repaint has
    // to be asked for.
    update();
}

QString StateBadges::Words() const {
    // The channel always: the badges say what differs from the start, the words say it all.
    QStringList words;
    if (state_.channel == 1) words << QStringLiteral("MIDI channel 1");
    for (const Badge& badge : BadgesOf(state_)) words << badge.words;
    return words.join(QStringLiteral(", "));
}

QStringList StateBadges::Texts() const {
    QStringList texts;
    for (const Badge& badge : BadgesOf(state_)) texts << badge.text;
    return texts;
}

void StateBadges::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics = painter.fontMetrics();
    int x = 0;
    for (const Badge& badge : BadgesOf(state_)) {
        // The text gets 12 pixels of room, 6 on each side, and 6 more separate the badges: a text
        // 30 wide gives a badge 42 wide, and the next one starts at 48.
        const int width = metrics.horizontalAdvance(badge.text) + 12;
        const QRectF box(x + 0.5, 0.5, width - 1, height() - 1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(badge.back);
        painter.drawRoundedRect(box, 4, 4);
        painter.setPen(badge.ink);
        painter.drawText(box, Qt::AlignCenter, badge.text);
        x += width + 6;
    }
}

}  // namespace vornic
