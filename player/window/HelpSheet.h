#pragma once
// The keys at a glance: a sheet drawn over the face of the main window, listing the note keys
// of the layout in use with the notes they play, and every control key. Any key or click
// closes it, and so does the window losing the keyboard; the key or click that closes it does
// nothing else. The keyboard closes it on a key press (and keeps that key from doing anything
// until it goes up); the sheet itself takes the click. While it is closed it costs nothing: it
// watches no event.

#include <QRect>
#include <QSize>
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

// Where the sheet's parts go on a sheet of a given size: the control lines in two to four
// columns, their rows as tall as fits (13 pixels down to 10), and on pages of their own where
// even that holds too few.
struct HelpSheetLayout {
    int titleTop = 0;
    int noteRowsTop = 0;
    QRect controls;  // the area of the control lines
    int columns = 2;
    int rowHeight = 13;
    int keysWidth = 0;  // the width of a line's keys, left of what they do
    // On each page, the place of each of its lines, in the order of the content's controls.
    std::vector<std::vector<QRect>> pages;
    int footerTop = 0;

    static HelpSheetLayout Of(const HelpSheetContent& content, QSize sheet);
};

class HelpSheet : public QWidget {
  public:
    explicit HelpSheet(QWidget* face);

    // Opens the sheet on its first page.
    void Open(const HelpSheetContent& content);
    void Close();
    bool IsOpen() const { return isVisible(); }
    const HelpSheetContent& Content() const { return content_; }
    // A sheet whose lines do not fit on the window is shown a page at a time; the key that
    // opened it turns the page.
    int Pages() const;
    int Page() const { return page_; }
    // Turns to the next page; false (and nothing changes) on the last one.
    bool NextPage();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    HelpSheetContent content_;
    int page_ = 0;
};

}  // namespace vornic
