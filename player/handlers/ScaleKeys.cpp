#include "player/handlers/ScaleKeys.h"

#include <QRegion>
#include <set>
#include <span>

#include "platform/forms/Accessible.h"
#include "platform/forms/Twips.h"
#include "platform/variant/Variant.h"
#include "player/resources/PLDescription.h"
#include "player/window/PL.h"

namespace vornic {

namespace {

// Half the key's light taken away: a white key's art turns mid grey, a black key's nearly
// black, and the key's letter still reads.
constexpr QRgb kShade = 0x8C101418;

// The part of a white key's shade that is the white key: its area less the black keys on it.
QRegion WhiteKeyShown(const QWidget& shade, const resources::KeyArea& white,
                      std::span<const resources::KeyArea> areas) {
    QRegion shown(shade.rect());
    for (const resources::KeyArea& black : areas) {
        if (!black.blackKey || black.left >= white.left + white.width ||
            black.left + black.width <= white.left)
            continue;
        shown -= QRegion(forms::TwipsToPixelsX(black.left - white.left),
                         forms::TwipsToPixelsY(black.top - white.top),
                         forms::TwipsToPixelsX(black.width), forms::TwipsToPixelsY(black.height));
    }
    return shown;
}

}  // namespace

ScaleKeys::ScaleKeys(PL& pl, const PlayerState& state, const PanelReadout& panel)
    : pl_(pl), state_(state), panel_(panel) {
    // The shades go under every key's ring and light: under the lowest of them.
    std::set<const QWidget*> lights;
    for (int i = 0; i < kKeys; ++i) {
        if (const forms::Shape* indicator = pl.SD(i)) lights.insert(indicator);
        if (const QWidget* ring = pl.findChild<QWidget*>(QStringLiteral("Ring(%1)").arg(i)))
            lights.insert(ring);
    }
    QWidget* lowest = nullptr;
    for (QObject* child : pl.children())
        if (auto* w = qobject_cast<QWidget*>(child); w && lights.contains(w)) {
            lowest = w;
            break;
        }
    const auto areas = resources::PLKeyAreas();
    // The white keys' shades first, so that the black keys' lie over them.
    for (const bool black : {false, true})
        for (const resources::KeyArea& k : areas) {
            if (k.blackKey != black) continue;
            auto* shade = new forms::Shape(&pl, k.index);
            shade->setObjectName(QStringLiteral("Shade(%1)").arg(k.index));
            shade->Place({k.left, k.top, k.width, k.height});
            shade->SetBorder(QColor(), 0);
            shade->SetFill(QColor::fromRgba(kShade));
            // A white key shows between the black keys above it and whole below them: those
            // are cut out of its shade.
            if (!k.blackKey) shade->setMask(WhiteKeyShown(*shade, k, areas));
            shade->hide();
            // The keys' names tell screen readers what they play.
            forms::SetDecorative(*shade);
            if (lowest) shade->stackUnder(lowest);
            shades_[static_cast<size_t>(k.index)] = shade;
        }
    Refresh();
}

ScaleKeys::~ScaleKeys() {
    for (const QPointer<forms::Shape>& shade : shades_) delete shade.data();
}

void ScaleKeys::Refresh() {
    const auto transposition = Variant::Text(panel_.Transposition()).ToInt32();
    const long long shift = transposition ? transposition.value : 0;
    for (int i = 0; i < kKeys; ++i) {
        forms::Shape* shade = shades_[static_cast<size_t>(i)];
        if (!shade) continue;
        const bool outside = !state_.KeyAndScale.Contains(BaseNote(state_, i) + shift);
        if (outside != shade->isVisibleTo(&pl_)) shade->setVisible(outside);
    }
}

bool ScaleKeys::Dimmed(int index) const {
    const forms::Shape* shade =
        index >= 0 && index < kKeys ? shades_[static_cast<size_t>(index)].data() : nullptr;
    return shade && shade->isVisibleTo(&pl_);
}

}  // namespace vornic
