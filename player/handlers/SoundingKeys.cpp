#include "player/handlers/SoundingKeys.h"

#include "platform/forms/Accessible.h"
#include "platform/variant/Variant.h"
#include "player/engine/Hands.h"
#include "player/resources/PLDescription.h"
#include "player/window/PL.h"

namespace vornic {

namespace {

// The lit colour of a held key's indicator, as a ring: two pixels on a white key, one on the
// narrow black key, the key's own art showing inside.
constexpr QRgb kRingColour = 0xFFD6FAFF;  // RGB(214,250,255)
// The lower part's keys, in the split's own colour.
constexpr QRgb kLowerRingColour = 0xFFFFC46A;
constexpr int kWhiteRing = 2;
constexpr int kBlackRing = 1;

}  // namespace

SoundingKeys::SoundingKeys(PL& pl, const PlayerState& state, const PanelReadout& panel, Output& out)
    : pl_(pl), state_(state), panel_(panel), out_(out) {
    for (const resources::IndicatorDescription& d : resources::PLIndicators()) {
        auto* ring = new forms::Shape(&pl, d.index);
        ring->setObjectName(QStringLiteral("Ring(%1)").arg(d.index));
        ring->Place({float(d.left), float(d.top), float(d.width), float(d.height)});
        ring->SetBorder(QColor::fromRgb(kRingColour), d.blackKey ? kBlackRing : kWhiteRing);
        ring->SetFill(QColor());
        ring->hide();
        // The keyboard's keys tell screen readers what sounds.
        forms::SetDecorative(*ring);
        if (forms::Shape* indicator = pl.SD(d.index)) ring->stackUnder(indicator);
        rings_[static_cast<size_t>(d.index)] = ring;
    }
    out.WhenSoundsChange([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) Refresh();
    });
    Refresh();
}

SoundingKeys::~SoundingKeys() {
    // A ring already destroyed along with PL reads as null here, and deleting null does nothing.
    for (const QPointer<forms::Shape>& ring : rings_) delete ring.data();
}

void SoundingKeys::Refresh() {
    const auto transposition = Variant::Text(panel_.Transposition()).ToInt32();
    const long long shift = transposition ? transposition.value : 0;
    for (int i = 0; i < kKeys; ++i) {
        forms::Shape* ring = rings_[static_cast<size_t>(i)];
        if (!ring) continue;
        // A key of the lower part rings for its notes on the lower part's channel, in its colour.
        const bool lower = LowerKey(state_, i);
        if (lower != lower_[static_cast<size_t>(i)]) {
            lower_[static_cast<size_t>(i)] = lower;
            ring->SetBorder(QColor::fromRgb(lower ? kLowerRingColour : kRingColour),
                            resources::IsBlackKey(i) ? kBlackRing : kWhiteRing);
        }
        const long long note =
            BaseNote(state_, i) + (lower ? 12 * state_.Hands.lower.octaves : 0) + shift;
        const bool sounds = note >= 0 && note <= 127 &&
                            out_.Sounds(static_cast<uint8_t>(note), ChannelOfKey(state_, i));
        if (sounds != ring->isVisibleTo(&pl_)) ring->setVisible(sounds);
    }
}

bool SoundingKeys::Rung(int index) const {
    const forms::Shape* ring = Ring(index);
    return ring && ring->isVisibleTo(&pl_);
}

forms::Shape* SoundingKeys::Ring(int index) const {
    return index >= 0 && index < kKeys ? rings_[static_cast<size_t>(index)].data() : nullptr;
}

}  // namespace vornic
