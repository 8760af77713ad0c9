#include "player/window/PL.h"

#include <QFont>
#include <QIcon>
#include <QPixmap>

#include "player/resources/BuiltInPictures.h"
#include "player/resources/PLDescription.h"
#include "player/resources/ProgramIcon.h"

namespace vornic {
namespace {

using resources::ControlKind;

QString ObjectName(const resources::ControlDescription& d) {
    return d.index < 0 ? QString::fromLatin1(d.name)
                       : QStringLiteral("%1(%2)").arg(QLatin1String(d.name)).arg(d.index);
}

QFont WindowFont() {
    QFont font(QString::fromLatin1(resources::kFontFamily));
    font.setPointSizeF(resources::kFontPoints);
    return font;
}

QWidget* MakeControl(QWidget* parent, const resources::ControlDescription& d) {
    const QFont font = WindowFont();
    QWidget* made = nullptr;
    switch (d.kind) {
        case ControlKind::Image: {
            auto* image = new forms::Image(parent, d.index);
            made = image;
            forms::PlaceInTwips(*image,
                                {float(d.left), float(d.top), float(d.width), float(d.height)});
            if (d.picture != resources::BuiltIn::None)
                image->SetPicture(resources::BuiltInPicture(d.picture));
            break;
        }
        case ControlKind::Label: {
            auto* label = new forms::Label(parent, d.index);
            made = label;
            label->setFont(font);
            label->SetForeColor(QColor::fromRgb(resources::kLabelColor));
            label->SetAlignment(d.align == resources::TextAlign::Center ? Qt::AlignHCenter
                                                                        : Qt::AlignLeft);
            label->SetCaption(QString::fromUtf8(d.caption));
            break;
        }
        case ControlKind::ListBox: {
            auto* list = new forms::ListBox(parent, d.index);
            made = list;
            list->setFont(font);
            list->SetColors(QColor::fromRgb(resources::kListBackColor),
                            QColor::fromRgb(resources::kLabelColor));
            break;
        }
        case ControlKind::PictureBox: {
            auto* box = new forms::PictureBox(parent, d.index);
            made = box;
            box->SetBackColor(QColor(28, 32, 38));
            box->SetBorderColor(QColor(12, 14, 17));
            box->SetFocusMarkColor(QColor(108, 200, 236));
            break;
        }
        case ControlKind::SliderHost:
            made = new QWidget(parent);
            break;
    }
    made->setObjectName(ObjectName(d));
    if (d.kind != ControlKind::Image || d.picture == resources::BuiltIn::None)
        forms::PlaceInTwips(*made, {float(d.left), float(d.top), float(d.width), float(d.height)});
    if (*d.tooltip) made->setToolTip(QString::fromUtf8(d.tooltip));
    made->setVisible(d.visible);
    return made;
}

}  // namespace

PL::PL(QWidget* parent) : Form(parent) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QString::fromLatin1(resources::kPLCaption));
    setWindowIcon(QIcon(QPixmap::fromImage(resources::ProgramIconImage())));
    SetBackColor(QColor::fromRgb(resources::kPLBackColor));
    SetClientSize(resources::kPLWidth, resources::kPLHeight);
    setFont(WindowFont());

    for (const auto& d : resources::PLControls()) MakeControl(this, d);
    for (const auto& d : resources::PLIndicators()) {
        auto* shape = new forms::Shape(this, d.index);
        shape->setObjectName(QStringLiteral("SD(%1)").arg(d.index));
        shape->Place({float(d.left), float(d.top), float(d.width), float(d.height)});
        shape->SetBorder(QColor::fromRgb(d.border), 1);
        shape->SetFill(d.filled ? QColor::fromRgb(d.fill) : QColor());
        shape->hide();
        SD.Add(shape);
    }

    auto find = [this]<class T>(const char* name, int index, T*) {
        return qobject_cast<T*>(ControlNamed(QString::fromLatin1(name), index));
    };
    Image10 = find("Image10", -1, Image10);
    Image7 = find("Image7", -1, Image7);
    Image1 = find("Image1", -1, Image1);
    Label1 = find("Label1", -1, Label1);
    Image2 = find("Image2", -1, Image2);
    Label2 = find("Label2", -1, Label2);
    Image3 = find("Image3", -1, Image3);
    Image9 = find("Image9", -1, Image9);
    Label3 = find("Label3", -1, Label3);
    Image5 = find("Image5", -1, Image5);
    Image6 = find("Image6", -1, Image6);
    Label4 = find("Label4", -1, Label4);
    Picture1 = find("Picture1", -1, Picture1);
    List1 = find("List1", -1, List1);
    List2 = find("List2", -1, List2);
    mVOL = find("mVOL", -1, mVOL);
    Sus = find("Sus", -1, Sus);
    for (int i = 0; i < 2; ++i) Image8.Add(find("Image8", i, static_cast<forms::Image*>(nullptr)));
    for (int i = 0; i < 9; ++i) Image4.Add(find("Image4", i, static_cast<forms::Image*>(nullptr)));

    // A shown list is drawn over the controls it overlaps.
    List1->raise();
    List2->raise();
    CenterOnScreen();
}

QWidget* PL::ControlNamed(const QString& name, int index) const {
    const QString objectName = index < 0 ? name : QStringLiteral("%1(%2)").arg(name).arg(index);
    return findChild<QWidget*>(objectName, Qt::FindDirectChildrenOnly);
}

}  // namespace vornic
