#include "platform/forms/Form.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include "platform/forms/Accessible.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Twips.h"

namespace vornic::forms {
namespace {

// Remembers which window of this program had the focus last, ignoring popups and the times
// when another program has it, so a form can tell "came back from another of our windows"
// from "came back from another program".
class FocusTracker : public QObject {
    Q_OBJECT
  public:
    static FocusTracker& Instance() {
        static QPointer<FocusTracker> tracker;
        if (!tracker) tracker = new FocusTracker(qApp);
        return *tracker;
    }

  signals:
    void FocusMoved(QWindow* now, QWindow* previous);

  private:
    explicit FocusTracker(QObject* parent) : QObject(parent) {
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &FocusTracker::OnFocus);
    }
    void OnFocus(QWindow* window) {
        if (!window || window->type() == Qt::Popup || window->type() == Qt::ToolTip) return;
        QWindow* previous = last_;
        last_ = window;
        emit FocusMoved(window, previous);
    }
    QPointer<QWindow> last_;
};

bool OnWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace

Form::Form(QWidget* parent) : QWidget(parent, Qt::Window) {
    InstallAccessibleInterfaces();
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (OnWayland()) setAttribute(Qt::WA_TranslucentBackground);
    connect(&FocusTracker::Instance(), &FocusTracker::FocusMoved, this, &Form::OnFocusMoved);
}

Form::~Form() = default;

void Form::LoadForm() {
    if (loaded_) return;
    loaded_ = true;
    emit Load();
}

void Form::ShowForm() {
    LoadForm();
    show();
    raise();
    activateWindow();
    // The desktop may refuse the focus (focus-stealing prevention, Wayland without an
    // activation token); the first show is still the window's first activation, or a close
    // before the user clicks it would save defaults over the stored settings.
    if (!activatedOnce_) {
        activatedOnce_ = true;
        awaitingFirstFocus_ = true;
        emit Activate();
    }
}

void Form::ShowModal(QWidget* owner) {
    LoadForm();
    if (owner) {
        winId();
        owner->winId();
        windowHandle()->setTransientParent(owner->window()->windowHandle());
    }
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(this, &Form::Hidden, &loop, &QEventLoop::quit);
    show();
    raise();
    activateWindow();
    if (isVisible()) loop.exec();
    setWindowModality(Qt::NonModal);
    // The owner gets the focus back, as the system gives it back to a modal window's owner.
    if (owner) owner->window()->activateWindow();
}

void Form::UnloadForm() {
    pendingUnloadMode_ = static_cast<int>(UnloadMode::FormCode);
    close();
    pendingUnloadMode_ = static_cast<int>(UnloadMode::FormControlMenu);
}

void Form::SetMinimized() {
    setWindowState(windowState() | Qt::WindowMinimized);
}

float Form::Left() const {
    return TwipsGeometry(*this).left;
}
float Form::Top() const {
    return TwipsGeometry(*this).top;
}
float Form::Width() const {
    return TwipsGeometry(*this).width;
}
float Form::Height() const {
    return TwipsGeometry(*this).height;
}
void Form::SetLeft(float twips) {
    move(TwipsToPixelsX(twips), pos().y());
}
void Form::SetTop(float twips) {
    move(pos().x(), TwipsToPixelsY(twips));
}

bool Form::PlaceIsReadable() {
    return !OnWayland();
}

void Form::SetClientSize(float widthTwips, float heightTwips) {
    setFixedSize(TwipsToPixelsX(widthTwips), TwipsToPixelsY(heightTwips));
}

void Form::CenterOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

void Form::SetPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void Form::ClearPicture() {
    picture_ = QImage();
    update();
}

void Form::SetBackColor(const QColor& colour) {
    backColor_ = colour;
    update();
}

void Form::SetWindowRegion(const std::optional<QRegion>& region) {
    region_ = region;
    if (region) {
        // An empty mask means "no mask" to Qt; an empty region has to hide everything.
        setMask(region->isEmpty() ? QRegion(-1, -1, 1, 1) : *region);
    } else {
        clearMask();
    }
    update();
}

void Form::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (region_) {
        if (testAttribute(Qt::WA_TranslucentBackground)) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(rect(), Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        painter.setClipRegion(*region_);
    }
    painter.fillRect(rect(), backColor_);
    if (picture_.isNull()) return;
    UseSmoothScaling(painter, picture_);
    painter.drawImage(0, 0, picture_);
}

void Form::closeEvent(QCloseEvent* event) {
    bool cancel = false;
    emit QueryUnload(cancel, pendingUnloadMode_);
    if (cancel)
        event->ignore();
    else
        event->accept();
}

void Form::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) emit Hidden();
}

void Form::keyPressEvent(QKeyEvent* event) {
    // Enter presses the form's default button, wherever the focus is.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        for (auto* button : findChildren<CommandButton*>()) {
            if (button->isDefault() && button->isVisible() && button->isEnabled()) {
                button->click();
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

void Form::mousePressEvent(QMouseEvent* event) {
    const MouseArgs a = MouseArgsOf(*event, false);
    emit MouseDown(a.button, a.shift, a.x, a.y);
}

void Form::mouseMoveEvent(QMouseEvent* event) {
    const MouseArgs a = MouseArgsOf(*event, true);
    emit MouseMove(a.button, a.shift, a.x, a.y);
}

void Form::mouseReleaseEvent(QMouseEvent* event) {
    const MouseArgs a = MouseArgsOf(*event, false);
    emit MouseUp(a.button, a.shift, a.x, a.y);
}

void Form::OnFocusMoved(QWindow* now, QWindow* previous) {
    if (!now || now != windowHandle()) return;
    if (awaitingFirstFocus_) {
        awaitingFirstFocus_ = false;
        return;
    }
    if (activatedOnce_ && previous == now) return;  // back from another program
    activatedOnce_ = true;
    emit Activate();
}

}  // namespace vornic::forms

#include "Form.moc"
