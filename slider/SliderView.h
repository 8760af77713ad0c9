#pragma once
// The slider on the screen: the control's widget holding the track picture, which holds the
// thumb picture. It turns the mouse events of the two pictures into the model's handlers and
// shows the model's geometry. Qt's implicit grab keeps sending moves to the picture a button
// went down on until the button is released, as the handlers expect.

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "slider/SliderModel.h"

namespace dravex {

class SliderView : public QWidget {
  public:
    explicit SliderView(std::shared_ptr<SliderModel> model);

    // Brings the widgets to the model's geometry (twips to pixels).
    void Sync();
    // The host offers a place and a size in its pixels; the size ends up the track's.
    void Offer(int x, int y, int width, int height);
    // Loads the skin picture into the track; false (and nothing changed) when it cannot.
    bool LoadTrackPicture(const QString& path);

    void SetPicturesEnabled(bool enabled);
    bool PicturesEnabled() const;

    QWidget* ThumbPicture() const;
    QWidget* TrackPicture() const;

    // True while a mouse handler of a picture runs (the control must not delete us then).
    bool Busy() const { return busy_ > 0; }

    const SliderModel& Model() const { return *model_; }
    // A move asked for by an assistive technology (SliderModel::MoveTo).
    void MoveTo(double value);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    class Picture;
    friend class Picture;
    void Pressed(bool onThumb, int button, float p);
    void Moved(bool onThumb, int buttons, float p);
    void Handle(const std::function<void(SliderModel&)>& handler);
    int Px(float twips) const;

    void TellValue();

    std::shared_ptr<SliderModel> model_;
    Picture* track_;
    Picture* thumb_;
    QSize synced_;
    int busy_ = 0;
    double toldValue_ = 0;  // the value screen readers last heard of
};

}  // namespace dravex
