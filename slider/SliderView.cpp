#include "slider/SliderView.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "slider/DefaultPictures.h"

namespace dravex {

// A picture area: exactly as large as its picture, no border.
class SliderView::Picture : public QWidget {
  public:
    Picture(SliderView* view, QWidget* parent, bool thumb, QImage image)
        : QWidget(parent), view_(view), thumb_(thumb) {
        setMouseTracking(true);  // hovering refreshes the value
        SetPicture(std::move(image));
    }
    void SetPicture(QImage image) {
        image_ = std::move(image);
        resize(image_.deviceIndependentSize().toSize());
        update();
    }
    const QImage& picture() const { return image_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // At a scale factor that is not a whole multiple of the picture's, filtered: the
        // stripes stay even.
        const qreal scale = devicePixelRatioF() / image_.devicePixelRatio();
        if (scale != std::floor(scale)) p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(0, 0, image_);
    }
    void mousePressEvent(QMouseEvent* e) override {
        int button = ButtonOf(e->button());
        if (button) view_->Pressed(thumb_, button, Along(e));
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        int buttons = 0;
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
            if (e->buttons() & b) buttons |= ButtonOf(b);
        view_->Moved(thumb_, buttons, Along(e));
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }

  private:
    static int ButtonOf(Qt::MouseButton b) {
        switch (b) {
            case Qt::LeftButton:
                return kLeftButton;
            case Qt::RightButton:
                return kRightButton;
            case Qt::MiddleButton:
                return kMiddleButton;
            default:
                return 0;
        }
    }
    float Along(const QMouseEvent* e) const {
        const QPointF pos = e->position();
        const double v = view_->model_->GetAxis() == Axis::Horizontal ? pos.x() : pos.y();
        return static_cast<float>(v * view_->model_->PixelTwips());
    }

    SliderView* view_;
    bool thumb_;
    QImage image_;
};

SliderView::SliderView(std::shared_ptr<SliderModel> model) : model_(std::move(model)) {
    const Axis axis = model_->GetAxis();
    const bool vertical = axis == Axis::Vertical;
    track_ = new Picture(this, this, false, DefaultTrackPicture(axis));
    thumb_ = new Picture(this, track_, true, DefaultThumbPicture(axis));
    track_->setObjectName(vertical ? "PTT" : "PTT1");
    thumb_->setObjectName(vertical ? "PB1" : "PB11");
    // Keyboard focus stays with the host: nothing here reacts to keys.
    setFocusPolicy(Qt::NoFocus);
    Sync();
}

int SliderView::Px(float twips) const {
    return static_cast<int>(std::lround(twips / model_->PixelTwips()));
}

void SliderView::Sync() {
    const Rect& track = model_->Track();
    const Rect& thumb = model_->Thumb();
    track_->move(Px(track.left), Px(track.top));
    thumb_->move(Px(thumb.left), Px(thumb.top));
    synced_ = QSize(Px(model_->ControlWidth()), Px(model_->ControlHeight()));
    if (size() != synced_) resize(synced_);
    TellValue();
}

void SliderView::TellValue() {
    if (!QAccessible::isActive()) return;
    const double value = model_->Value().GetNumber();
    if (value == toldValue_) return;
    toldValue_ = value;
    QAccessibleValueChangeEvent event(this, value);
    QAccessible::updateAccessibility(&event);
}

void SliderView::MoveTo(double value) {
    Handle([value](SliderModel& model) { model.MoveTo(value); });
}

void SliderView::Offer(int x, int y, int width, int height) {
    move(x, y);
    const float tpp = model_->PixelTwips();
    model_->SetControlSize(width * tpp, height * tpp);
    Sync();
}

void SliderView::resizeEvent(QResizeEvent* event) {
    // Our own resizes come back here; only a size someone else chose runs the resize rule.
    if (event->size() == synced_) return;
    const float tpp = model_->PixelTwips();
    model_->SetControlSize(event->size().width() * tpp, event->size().height() * tpp);
    Sync();
}

namespace {

QImage ReadPicture(const QString& path) {
    QImage image(path);
    // Hosts written for the other system separate folders with backslashes.
    if (image.isNull() && path.contains('\\')) image = QImage(QString(path).replace('\\', '/'));
    return image;
}

// "pot.bmp" becomes "pot@2x.bmp".
QString DoubleSizePath(const QString& path) {
    const qsizetype dot = path.lastIndexOf('.');
    const qsizetype folder = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    if (dot <= folder) return path + QStringLiteral("@2x");
    return path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
}

}  // namespace

bool SliderView::LoadTrackPicture(const QString& path) {
    // On a denser screen, the picture drawn at twice the size beside the file when there is
    // one; it takes the same logical size.
    if (devicePixelRatioF() > 1) {
        QImage image = ReadPicture(DoubleSizePath(path));
        if (!image.isNull() && image.width() % 2 == 0 && image.height() % 2 == 0) {
            image.setDevicePixelRatio(2);
            track_->SetPicture(std::move(image));
            return true;
        }
    }
    QImage image = ReadPicture(path);
    if (image.isNull()) return false;
    track_->SetPicture(std::move(image));
    return true;
}

void SliderView::SetPicturesEnabled(bool enabled) {
    thumb_->setEnabled(enabled);
    track_->setEnabled(enabled);
}

bool SliderView::PicturesEnabled() const {
    // The pictures' own flags: a host that disables its window does not change them.
    return thumb_->isEnabledTo(this) && track_->isEnabledTo(this);
}

QWidget* SliderView::ThumbPicture() const {
    return thumb_;
}
QWidget* SliderView::TrackPicture() const {
    return track_;
}

void SliderView::Pressed(bool onThumb, int button, float p) {
    Handle([&](SliderModel& model) {
        if (onThumb)
            model.ThumbPress(button, p);
        else
            model.TrackPress(button, p);
    });
}

void SliderView::Moved(bool onThumb, int buttons, float p) {
    Handle([&](SliderModel& model) {
        if (onThumb)
            model.ThumbMove(buttons, p);
        else
            model.TrackMove(buttons, p);
    });
}

void SliderView::Handle(const std::function<void(SliderModel&)>& handler) {
    // The host's event handler may destroy its window, and this view with it: keep the model
    // for the rest of the handler and touch nothing of ours once we are gone.
    const std::shared_ptr<SliderModel> model = model_;
    QPointer<SliderView> alive(this);
    ++busy_;
    handler(*model);
    if (!alive) return;
    Sync();
    --busy_;
}

}  // namespace dravex
