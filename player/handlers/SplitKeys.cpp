/*
 * Marks the lower part of a split keyboard in two ways: a child widget of PL paints a translucent
 * wash over those keys, and their indicators take an amber border and fill. Both ask LowerKey
 * about the shared player state when they paint or recolour, so no copy of the split is kept here.
 * Refresh has to run after the split changes, since nothing here listens for it.
 */
#include "player/handlers/SplitKeys.h"

#include <QPainter>
#include <QWidget>

#include "platform/forms/Accessible.h"
#include "platform/forms/Twips.h"
#include "player/engine/Hands.h"
#include "player/handlers/KeyLabels.h"
#include "player/resources/PLDescription.h"
#include "player/window/PL.h"

namespace vornic {

namespace {

// Amber: a wash over the art of the lower part's keys, and the light of one held down.
constexpr QRgb kWhiteWash = 0x48FFA030;
constexpr QRgb kBlackWash = 0x50FFA030;
constexpr QRgb kLowerLit = 0xFFFFD08A;
constexpr QRgb kLowerRim = 0xFFE08A1E;

}  // namespace

class SplitKeysView : public QWidget {
  public:
    SplitKeysView(PL& pl, const PlayerState& state) : QWidget(&pl), state_(state) {
        setObjectName(QStringLiteral("SplitKeys"));
        // The view lies over the key bed, so without this it would take the clicks meant for the
        // keys.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        forms::SetDecorative(*this);
        forms::PlaceInTwips(*this, KeyBed());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The white keys first: a black key lies over the white keys beside it.
        for (const bool black : {false, true})
            for (const resources::KeyArea& a : resources::PLKeyAreas()) {
                if (a.blackKey != black || !LowerKey(state_, a.index)) continue;
                // The key areas are measured on PL but the painter starts at this widget's corner,
                // so the widget's own position comes off.
                const QRect key(forms::TwipsToPixelsX(a.left) - x(),
                                forms::TwipsToPixelsY(a.top) - y(), forms::TwipsToPixelsX(a.width),
                                forms::TwipsToPixelsY(a.height));
                painter.fillRect(key, QColor::fromRgba(black ? kBlackWash : kWhiteWash));
            }
    }

  private:
    const PlayerState& state_;
};

SplitKeys::SplitKeys(PL& pl, const PlayerState& state)
    : pl_(pl), state_(state), view_(new SplitKeysView(pl, state)) {
    // Over the key art, under the indicators, the rings and the labels.
    if (forms::Shape* first = pl.SD(0)) view_->stackUnder(first);
    view_->hide();
}

SplitKeys::~SplitKeys() {
    // If PL has already deleted its child, the QPointer reads null and the delete does nothing.
    delete view_;
}

void SplitKeys::Refresh() {
    if (view_) {
        view_->setVisible(state_.Hands.split);
        view_->update();
    }
    for (const resources::IndicatorDescription& d : resources::PLIndicators()) {
        forms::Shape* indicator = pl_.SD(d.index);
        if (!indicator) continue;
        // A key outside the lower part gets its described colours back, which also undoes an
        // earlier split.
        const bool lower = LowerKey(state_, d.index);
        indicator->SetBorder(QColor::fromRgb(lower ? kLowerRim : d.border), 1);
        indicator->SetFill(QColor::fromRgb(lower ? kLowerLit : d.fill));
    }
}

bool SplitKeys::Marked(int index) const {
    return LowerKey(state_, index);
}

QWidget* SplitKeys::View() const {
    return view_;
}

}  // namespace vornic
