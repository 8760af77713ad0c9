/*
 * Builds the About dialog and the popup menu it owns from description tables, then points the
 * class's members at the results. The constructor sets up the frame, makes the menu entries, makes
 * the controls through MakeControl, and only then looks things up by name. Those names tie tables
 * and members together, so a name changed in a table has to change in the lookup too. Pressing the
 * dialog's button just hides it.
 */
#include "player/window/Mnu.h"

#include <QFont>
#include <QFontMetrics>
#include <QPalette>

#include "platform/forms/Contrast.h"
#include "platform/forms/Twips.h"
#include "player/resources/MnuDescription.h"

namespace vornic {
namespace {

using resources::MnuControlDescription;
using resources::MnuKind;

QFont Font(const char* family, bool bold = false, bool underline = false) {
    QFont font(QString::fromLatin1(family));
    font.setPointSizeF(resources::kMnuFontPoints);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

// An auto-size label takes the size of its text.
void AutoSize(forms::Label& label) {
    // Both measurements use the label's present font and caption, so this has to run after both
    // are set. It replaces the size from the description: text 40 pixels wide gives a label 41
    // wide.
    const QFontMetrics metrics(label.font());
    label.resize(metrics.horizontalAdvance(label.Caption()) + 1, metrics.height());
}

// Scheme colours come from the palette passed in and so follow the desktop's theme. A fixed colour
// leaves the switch and is read with its top byte as alpha, so one written without that byte would
// be fully transparent.
QColor ColourOf(const MnuControlDescription& d, const QPalette& scheme) {
    switch (d.colour) {
        case resources::SchemeColour::WindowText:
            return scheme.color(QPalette::WindowText);
        case resources::SchemeColour::Shadow:
            return scheme.color(QPalette::Dark);
        case resources::SchemeColour::Highlight:
            return scheme.color(QPalette::Light);
        case resources::SchemeColour::Fixed:
            break;
    }
    return QColor::fromRgba(d.fixedColour);
}

// A label's colour, where it reads on what the label lies on (the white header, or the window
// in the desktop's colours): under a dark theme the blue address would not.
QColor InkOf(const MnuControlDescription& d, const QWidget& parent) {
    // The ground is judged by the parent's type, so the label must already have its final parent.
    // The header colour is the same constant MakeControl gives the picture box; the two must stay
    // equal for the contrast to be right.
    const QColor ground = qobject_cast<const forms::PictureBox*>(&parent)
                              ? QColor::fromRgba(resources::kMnuHeaderBack)
                              : parent.palette().color(QPalette::Window);
    return forms::ReadableOn(ColourOf(d, parent.palette()), ground);
}

// The numbers stay in twips, 1440 to the inch, so 15 of them make one pixel at 96 dots per inch.
forms::TwipsRect PlaceOf(const MnuControlDescription& d) {
    return {d.left, d.top, d.width, d.height};
}

// Makes one control as a child of the parent, which then owns it. The parent must not be null, and
// every kind needs a case that sets the result, because it is used right after the switch.
QWidget* MakeControl(QWidget* parent, const MnuControlDescription& d, const QString& contact) {
    QWidget* made = nullptr;
    switch (d.kind) {
        case MnuKind::PictureBox: {
            auto* box = new forms::PictureBox(parent);
            box->Place(PlaceOf(d));
            box->SetBackColor(QColor::fromRgba(resources::kMnuHeaderBack));
            box->SetBorderColor(QColor());
            box->setFocusPolicy(Qt::NoFocus);
            box->setFont(Font(d.font));
            made = box;
            break;
        }
        case MnuKind::Label: {
            auto* label = new forms::Label(parent);
            label->Place(PlaceOf(d));
            // Without a font name the label keeps the font it inherits from its parent, and the
            // bold and underline flags are not applied either.
            if (*d.font) label->setFont(Font(d.font, d.bold, d.underline));
            label->SetForeColor(InkOf(d, *parent));
            QString caption = QString::fromUtf8(d.caption);
            // The whole caption must equal the prefix for the address to be added. This comes
            // before AutoSize, which would otherwise measure the label without the address.
            if (caption == QLatin1String(resources::kContactPrefix)) caption += contact;
            label->SetCaption(caption);
            if (d.autoSize) AutoSize(*label);
            made = label;
            break;
        }
        case MnuKind::Line: {
            auto* line = new forms::Line(parent);
            // Width and height are offsets to the second point: left 100, top 50, width 300,
            // height 0 draws from (100, 50) to (400, 50).
            line->SetPoints(d.left, d.top, d.left + d.width, d.top + d.height);
            line->SetPen(ColourOf(d, parent->palette()), d.lineWidth);
            made = line;
            break;
        }
        case MnuKind::CommandButton: {
            auto* button = new forms::CommandButton(parent);
            button->Place(PlaceOf(d));
            button->setText(QString::fromUtf8(d.caption));
            button->setFont(Font(d.font));
            made = button;
            break;
        }
    }
    // The constructor finds parents and members by this name.
    made->setObjectName(QString::fromLatin1(d.name));
    return made;
}

}  // namespace

Mnu::Mnu(const QString& contact, QWidget* parent) : Form(parent) {
    // A fixed dialog frame: a title bar and a close box, no resizing, no minimise or maximise
    // box, and no place on the task bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QString::fromLatin1(resources::kMnuCaption));
    setFont(Font(resources::kMnuWindowFont));
    SetBackColor(palette().color(QPalette::Window));
    SetClientSize(resources::kMnuWidth, resources::kMnuHeight);
    // This freezes the size that SetClientSize has just given the window, so it has to follow that
    // call.
    setFixedSize(size());

    m_mnu = new forms::Menu(QString::fromLatin1(resources::kMnuMenuCaption), this);
    for (const auto& item : resources::MnuMenu()) {
        // An empty parent name means the top level. Other entries look up their submenu while the
        // menu is still being built, so the table should list a submenu before its entries.
        forms::Menu* in = *item.parent ? m_mnu->Submenu(QString::fromLatin1(item.parent)) : m_mnu;
        const QString name = QString::fromLatin1(item.name);
        const QString caption = QString::fromUtf8(item.caption);
        if (item.isSubmenu)
            in->AddSubmenu(name, caption);
        else
            in->AddItem(name, caption);
    }

    for (const auto& d : resources::MnuControls()) {
        // The search covers only what has been made so far, so a container must stand before its
        // contents in the table. A parent that is not found is replaced by the window itself, and
        // the control's place then counts from the window's corner.
        QWidget* parentWidget =
            *d.parent ? findChild<QWidget*>(QString::fromLatin1(d.parent)) : this;
        MakeControl(parentWidget ? parentWidget : this, d, contact);
    }

    // The members name the items and controls made from the description.
    m_ontop = m_mnu->Item(QStringLiteral("m_ontop"));
    fghdf = m_mnu->Item(QStringLiteral("fghdf"));
    m_web = m_mnu->Item(QStringLiteral("m_web"));
    fasfasf = m_mnu->Item(QStringLiteral("fasfasf"));
    m_about = m_mnu->Item(QStringLiteral("m_about"));
    outputMenu = m_mnu->Submenu(QStringLiteral("outputMenu"));
    inputMenu = m_mnu->Submenu(QStringLiteral("inputMenu"));
    soundFontItem = m_mnu->Item(QStringLiteral("soundFontItem"));
    recordItem = m_mnu->Item(QStringLiteral("recordItem"));
    channelMenu = m_mnu->Submenu(QStringLiteral("channelMenu"));
    // Channels 1 to 9 get their digit as the access key, as in "&3" for channel3. From 10 on the
    // caption is the bare number, since a single digit could not tell 10 from 1.
    for (int channel = 1; channel <= resources::kMidiChannels; ++channel)
        channelMenu->AddItem(
            QStringLiteral("channel%1").arg(channel),
            channel < 10 ? QStringLiteral("&%1").arg(channel) : QString::number(channel));
    // The five lookups that follow go through keysMenu, so it has to be set first.
    keysMenu = m_mnu->Submenu(QStringLiteral("keysMenu"));
    byPositionItem = keysMenu->Item(QStringLiteral("byPositionItem"));
    byLetterItem = keysMenu->Item(QStringLiteral("byLetterItem"));
    velocityFromMouseItem = keysMenu->Item(QStringLiteral("velocityFromMouseItem"));
    editSeparator = keysMenu->Item(QStringLiteral("editSeparator"));
    editKeyMapItem = keysMenu->Item(QStringLiteral("editKeyMapItem"));
    keyLabelsItem = m_mnu->Item(QStringLiteral("keyLabelsItem"));
    noteNamesItem = m_mnu->Item(QStringLiteral("noteNamesItem"));
    strumMenu = m_mnu->Submenu(QStringLiteral("strumMenu"));
    arpMenu = m_mnu->Submenu(QStringLiteral("arpMenu"));
    keyMenu = m_mnu->Submenu(QStringLiteral("keyMenu"));
    scaleMenu = m_mnu->Submenu(QStringLiteral("scaleMenu"));
    soundsItem = m_mnu->Item(QStringLiteral("soundsItem"));
    controllersItem = m_mnu->Item(QStringLiteral("controllersItem"));
    handsMenu = m_mnu->Submenu(QStringLiteral("handsMenu"));
    // findChild searches nested controls too, and gives null when the name is absent or belongs to
    // a control of another type.
    Picture1 = findChild<forms::PictureBox*>(QStringLiteral("Picture1"));
    Label1 = findChild<forms::Label*>(QStringLiteral("Label1"));
    Line2 = findChild<forms::Line*>(QStringLiteral("Line2"));
    Line1 = findChild<forms::Line*>(QStringLiteral("Line1"));
    Label8 = findChild<forms::Label*>(QStringLiteral("Label8"));
    Label3 = findChild<forms::Label*>(QStringLiteral("Label3"));
    Line3 = findChild<forms::Line*>(QStringLiteral("Line3"));
    Line4 = findChild<forms::Line*>(QStringLiteral("Line4"));
    Command1 = findChild<forms::CommandButton*>(QStringLiteral("Command1"));

    // The header box holds the program's name: a group named by it for screen readers.
    if (Picture1 && Label1) {
        Picture1->SetAccessibleRole(QAccessible::Grouping);
        Picture1->setAccessibleName(Label1->Caption());
    }

    // Command1 is used without a null check, so the table must hold a command button of that name.
    Command1->setDefault(true);
    Command1->setAutoDefault(true);
    connect(Command1, &forms::CommandButton::Click, this, [this](int) { Command1_Click(); });

    CenterOnScreen();
}

void Mnu::Command1_Click() {
    // Destroying the window here would take the popup menu with it, which the main window still
    // opens.
    hide();
}

}  // namespace vornic
