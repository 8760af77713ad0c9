#include "player/window/Mnu.h"

#include <QFont>
#include <QFontMetrics>
#include <QPalette>

#include "platform/forms/Twips.h"

namespace vornic {
namespace {

QFont Font(const char* family, bool bold = false, bool underline = false) {
    QFont font(QString::fromLatin1(family));
    font.setPointSizeF(8.25);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

// An auto-size label takes the size of its text.
void AutoSize(forms::Label& label) {
    const QFontMetrics metrics(label.font());
    label.resize(metrics.horizontalAdvance(label.Caption()) + 1, metrics.height());
}

}  // namespace

Mnu::Mnu(const QString& contact, QWidget* parent) : Form(parent) {
    // A fixed dialog frame: a title bar and a close box, no resizing, no minimise or maximise
    // box, and no place on the task bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("About"));
    setFont(Font("Arial"));
    SetBackColor(palette().color(QPalette::Window));
    SetClientSize(kClientWidth, kClientHeight);
    setFixedSize(size());

    m_mnu = new forms::Menu(QStringLiteral("menu"), this);
    m_ontop = m_mnu->AddItem(QStringLiteral("m_ontop"), QStringLiteral("Alw&ays on Top"));
    fghdf = m_mnu->AddItem(QStringLiteral("fghdf"), QStringLiteral("-"));
    m_web = m_mnu->AddItem(QStringLiteral("m_web"), QStringLiteral("&Brennow Web Site..."));
    fasfasf = m_mnu->AddItem(QStringLiteral("fasfasf"), QStringLiteral("-"));
    m_about = m_mnu->AddItem(QStringLiteral("m_about"), QStringLiteral("About Vornic..."));

    const QColor shadow = palette().color(QPalette::Dark);      // system colour 16
    const QColor highlight = palette().color(QPalette::Light);  // system colour 20

    Picture1 = new forms::PictureBox(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->Place({0, 0, kClientWidth, 870});
    Picture1->SetBackColor(Qt::white);
    Picture1->SetBorderColor(QColor());
    Picture1->setFocusPolicy(Qt::NoFocus);
    Picture1->setFont(Font("MS Sans Serif"));

    Label1 = new forms::Label(Picture1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->Place({135, 105, 1560, 180});
    Label1->setFont(Font("Arial", true));
    Label1->SetForeColor(Qt::black);
    Label1->SetCaption(QStringLiteral("Vornic 1.1"));

    // Each shadow line with a highlight line one pixel lower draws an etched separator.
    struct EtchedLine {
        forms::Line** line;
        const char* name;
        float x1, y1, x2, y2;
        bool isShadow;
        int width;
    };
    const EtchedLine lines[] = {
        {&Line2, "Line2", -240, 870, 4920, 870, true, 1},
        {&Line1, "Line1", -510, 870, 4320, 885, false, 2},
        {&Line3, "Line3", -165, 2385, 5465, 2385, true, 1},
        {&Line4, "Line4", -180, 2400, 5450, 2400, false, 2},
    };
    for (const EtchedLine& l : lines) {
        *l.line = new forms::Line(this);
        (*l.line)->setObjectName(QString::fromLatin1(l.name));
        (*l.line)->SetPoints(l.x1, l.y1, l.x2, l.y2);
        (*l.line)->SetPen(l.isShadow ? shadow : highlight, l.width);
    }

    Label8 = new forms::Label(this);
    Label8->setObjectName(QStringLiteral("Label8"));
    Label8->Place({105, 975, 1260, 210});
    Label8->SetForeColor(palette().color(QPalette::WindowText));
    Label8->SetCaption(QStringLiteral("Version: 1.1 Beta"));
    AutoSize(*Label8);

    Label3 = new forms::Label(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->Place({105, 2055, 1800, 210});
    Label3->setFont(Font("Arial", false, true));
    Label3->SetForeColor(QColor(0, 0, 192));
    Label3->SetCaption(QStringLiteral("E-Mail: ") + contact);
    AutoSize(*Label3);

    Command1 = new forms::CommandButton(this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->Place({2130, 2475, 1350, 360});
    Command1->setText(QStringLiteral("&OK"));
    Command1->setFont(Font("MS Sans Serif"));
    Command1->setDefault(true);
    Command1->setAutoDefault(true);
    connect(Command1, &forms::CommandButton::Click, this, [this](int) { Command1_Click(); });

    CenterOnScreen();
}

void Mnu::Command1_Click() {
    hide();
}

}  // namespace vornic
