#pragma once
// The keys at a glance: a sheet drawn over the face of the main window, listing the note keys
// of the layout in use with the notes they play, and every control key. Any key or click
// closes it, and so does the window losing the keyboard; the key or click that closes it does
// nothing else. The keyboard closes it on a key press (and keeps that key from doing anything
// until it goes up); the sheet itself takes the click. While it is closed it costs nothing: it
// watches no event.

#include <QString>
#include <QWidget>
#include <vector>

namespace vornic {

struct HelpSheetContent {
    struct NoteKey {
        QString key;   // what the key is called
        QString note;  // the note it plays: "C", "C#" ...
        bool black = false;
    };
    struct Control {
        QString keys;  // "Home / End"
        QString what;  // "pitch bend up / down"
    };
    QString title;
    std::vector<std::vector<NoteKey>> noteRows;  // lowest notes first
    std::vector<Control> controls;
    QString footer;
};

// The sheet as a screen reader reads it when it opens: the title, each note key with its note,
// each control line, the footer, in words ("A plays C", "Page Up, Page Down: transpose up and
// down").
QString InWords(const HelpSheetContent& content);

class HelpSheet : public QWidget {
  public:
    explicit HelpSheet(QWidget* face);

    void Open(const HelpSheetContent& content);
    void Close();
    bool IsOpen() const { return isVisible(); }
    const HelpSheetContent& Content() const { return content_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    HelpSheetContent content_;
};

}  // namespace vornic
