#pragma once
// The state that changes what is heard without showing anywhere else, as small badges on the
// face of the main window, right of the keys' focus box: the MIDI channel when it is not 1 (on
// channel 10 drums play while the panel names a piano), with the channels of a split's lower
// part and of a layer after it ("CH 1+2"), a recording in progress, and the
// latched sustain pedal, and the arpeggiator with its tempo or what it follows. Nothing is shown
// while none of them applies. Screen readers read them as a label, in words.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

namespace vornic {

class StateBadges : public QWidget {
  public:
    struct State {
        int channel = 1;  // 1-16
        bool recording = false;
        bool pedalLatched = false;
        QString arpeggiator;  // what the arpeggiator follows ("ARP 120"); empty while it is off
        // The channels the other hands play on (1-16): the lower part's, the layer's.
        std::vector<int> partChannels;
        bool operator==(const State&) const = default;
    };

    explicit StateBadges(QWidget* face);

    void Show(const State& state);
    // The badges' texts, left to right.
    QStringList Texts() const;
    // The state in words, as a screen reader reads it ("MIDI channel 3, recording").
    QString Words() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    State state_;
};

}  // namespace vornic
