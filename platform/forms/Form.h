#pragma once
// A top-level window with the events the player is written against:
// Load (once, before the first show), Activate (first show, whether or not the desktop hands the
// window the focus, and whenever it becomes active after another window of this program was
// active; not when the user comes back from another program),
// QueryUnload (every close request). Places and sizes are in twips.

#include <QImage>
#include <QRegion>
#include <QWidget>
#include <optional>

namespace vornic::forms {

// Why a window is asked to close.
enum class UnloadMode { FormControlMenu = 0, FormCode = 1, AppWindows = 2, TaskManager = 3 };

class Form : public QWidget {
    Q_OBJECT
  public:
    explicit Form(QWidget* parent = nullptr);
    ~Form() override;

    // Raises Load unless it has run already.
    void LoadForm();
    bool IsLoaded() const { return loaded_; }
    // Loads the form if needed, shows it and makes it the active window; the first time, it
    // raises Activate before returning.
    void ShowForm();
    // Shows the form modal to every other window, owned by `owner`; returns once it is hidden.
    void ShowModal(QWidget* owner);
    // A close request from the program itself (QueryUnload with UnloadMode::FormCode).
    void UnloadForm();
    void SetMinimized();

    // Place and size in twips, in screen coordinates.
    float Left() const;
    float Top() const;
    float Width() const;
    float Height() const;
    void SetLeft(float twips);
    void SetTop(float twips);
    void SetClientSize(float widthTwips, float heightTwips);
    void CenterOnScreen();
    // Whether the window system lets a program read where its windows are. Wayland does not:
    // there Left() and Top() read 0 wherever the window lies.
    static bool PlaceIsReadable();

    // The background picture, drawn unscaled at the window's corner over the back colour.
    void SetPicture(const QImage& picture);
    void ClearPicture();
    const QImage& Picture() const { return picture_; }
    bool HasPicture() const { return !picture_.isNull(); }
    void SetBackColor(const QColor& colour);

    // The window's outline in pixels; nothing keeps it rectangular. Cuts the window where the
    // platform allows it, and in any case paints nothing outside the region (on Wayland, where a
    // mask only limits the mouse, the window is translucent so that this is what cuts it).
    void SetWindowRegion(const std::optional<QRegion>& region);
    const std::optional<QRegion>& WindowRegion() const { return region_; }

  signals:
    void Load();
    void Activate();
    void QueryUnload(bool& cancel, int unloadMode);
    // Button: 1 left, 2 right, 4 middle (MouseMove: those held, added). Shift: 1 Shift, 2 Ctrl,
    // 4 Alt. X, Y in twips from the window's corner.
    void MouseDown(int button, int shift, float x, float y);
    void MouseMove(int button, int shift, float x, float y);
    void MouseUp(int button, int shift, float x, float y);
    void Hidden();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void OnFocusMoved(QWindow* now, QWindow* previous);

    bool loaded_ = false;
    bool activatedOnce_ = false;
    // ShowForm raised the first Activate; the focus that follows belongs to it.
    bool awaitingFirstFocus_ = false;
    int pendingUnloadMode_ = static_cast<int>(UnloadMode::FormControlMenu);
    QImage picture_;
    QColor backColor_{128, 128, 128};
    std::optional<QRegion> region_;
};

}  // namespace vornic::forms
