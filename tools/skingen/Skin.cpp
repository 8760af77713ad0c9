/*
 * Draws the player's skin in logical pixels and scales the painter, so one set of coordinates
 * serves both sizes. DrawSkinFile looks a file name up in a table and runs its drawing function:
 * small caps go through Picture and KeyCap, fixed built-in pictures through Blocks, and the whole
 * face through MainAt and Main. The face takes its layout from the control and indicator tables of
 * the window's description, and paints back to front: body, top row, sound rows, keyboard, brand.
 * Pixels outside its outline keep the key colour, which MainAt preserves at larger scales. Text is
 * drawn, so a QGuiApplication must exist first.
 */
#include "tools/skingen/Skin.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "player/resources/BuiltInPictures.h"
#include "player/resources/PLDescription.h"

namespace vornic::skingen {
namespace {

using resources::BuiltIn;

// The palette of the panel.
const QColor kKey(255, 0, 255);
const QColor kRim(12, 14, 17);
const QColor kBodyTop(62, 68, 79);
const QColor kBodyBottom(33, 37, 44);
const QColor kBevel(104, 114, 130);
// Captions on the panel: light enough to read at five times the contrast of the panel.
const QColor kEngrave(182, 192, 206);
const QColor kSocket(17, 19, 23);
const QColor kLcdTop(176, 206, 230);
const QColor kLcdBottom(140, 178, 209);
const QColor kAccent(108, 200, 236);
const QColor kAccentDeep(38, 126, 163);
const QColor kGlyph(232, 238, 245);

// A twip is 1/1440 inch, so 15 of them make one pixel at 96 dots per inch.
constexpr double kTwipsPerPixel = 15.0;

// Position and size are rounded separately, so equal sizes in twips give equal sizes in pixels
// wherever a control stands. The right edge can differ by a pixel from rounding it directly: left
// 8 and width 8 become 1 and 1, ending at 2, while 16 / 15 rounds to 1.
QRect Px(int left, int top, int width, int height) {
    return QRect(int(std::lround(left / kTwipsPerPixel)), int(std::lround(top / kTwipsPerPixel)),
                 int(std::lround(width / kTwipsPerPixel)),
                 int(std::lround(height / kTwipsPerPixel)));
}

// The place of a control of the window's description, in pixels.
QRect ControlRect(const char* name, int index = -1) {
    // Name and index must both match, and the first hit wins. The default -1 finds entries whose
    // index is -1; members of a group, such as the nine Image4 buttons, are asked for by their own
    // index.
    for (const auto& d : resources::PLControls())
        if (QLatin1String(d.name) == QLatin1String(name) && d.index == index)
            return Px(d.left, d.top, d.width, d.height);
    // An unknown name gives an empty rectangle at the origin and no error, so a misspelt control
    // shows up as art drawn in the top left corner.
    return {};
}

// The size is in pixels, not points, so the screen's resolution does not change the layout; the
// painter's scale enlarges the text along with everything else. Where the family is not installed,
// Qt picks a substitute and text widths can shift.
QFont Font(int pixels, bool bold = true) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// The text is drawn twice, shadow first, so that the coloured copy covers the shadow except along
// its lower edges. The painter's font and pen are restored afterwards, so callers can mix captions
// with other drawing.
void Caption(QPainter& p, const QRect& box, const QString& text, Qt::Alignment align,
             const QColor& colour = kEngrave, int pixels = 7) {
    p.save();
    QFont font = Font(pixels);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    p.setFont(font);
    p.setPen(QColor(10, 12, 15, 170));  // engraved: a dark shadow one pixel below
    p.drawText(box.translated(0, 1), static_cast<int>(align), text);
    p.setPen(colour);
    p.drawText(box, static_cast<int>(align), text);
    p.restore();
}

// A recess in the panel, one pixel larger than what sits in it.
void Socket(QPainter& p, const QRect& inner, int radius = 2) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel of the margin is for the softened edge. The light outline goes down first, half
    // a pixel lower, and the dark recess then covers it except for a thin lit line at the bottom.
    const QRectF outer = QRectF(inner).adjusted(-1.5, -1.5, 1.5, 1.5);
    p.setPen(QPen(QColor(120, 130, 146, 110), 1));
    p.setBrush(kSocket);
    p.drawRoundedRect(outer.translated(0, 0.5), radius, radius);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(outer, radius, radius);
    p.restore();
}

// A display window: light glass under a label's text.
void Lcd(QPainter& p, const QRect& text) {
    // Callers pass the text's rectangle; the glass reaches 3 pixels beyond it at the sides and 1
    // above and below, and the socket lies around that. Neighbouring art has to leave room for
    // both.
    const QRect glass = text.adjusted(-3, -1, 3, 1);
    Socket(p, glass, 3);
    QLinearGradient g(glass.topLeft(), glass.bottomLeft());
    g.setColorAt(0, kLcdTop);
    g.setColorAt(1, kLcdBottom);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(glass), 2.5, 2.5);
    p.setPen(QColor(255, 255, 255, 90));
    p.drawLine(QPointF(glass.left() + 2, glass.top() + 0.5),
               QPointF(glass.right() - 2, glass.top() + 0.5));
    p.restore();
}

// --- buttons ---

enum class State { Released, Pressed, Lit };
using Glyph = std::function<void(QPainter&, const QRectF& face, const QColor& ink)>;

// Paints a dark one-pixel border, a shaded face, a one-pixel edge on top and then the glyph, if
// there is one. Colours left invalid are chosen by the state. The painter is restored at the end,
// so a glyph may change pen, font or smoothing freely.
void KeyCap(QPainter& p, const QRect& r, State state, const Glyph& glyph, QColor faceTop = {},
            QColor faceBottom = {}, QColor ink = {}) {
    // Only faceTop is tested: a caller that sets its own top colour must give the bottom one too,
    // as no default is filled in for it then.
    if (!faceTop.isValid()) {
        faceTop = state == State::Lit       ? QColor(52, 150, 190)
                  : state == State::Pressed ? QColor(40, 45, 53)
                                            : QColor(75, 82, 94);
        faceBottom = state == State::Lit       ? QColor(34, 112, 146)
                     : state == State::Pressed ? QColor(32, 36, 43)
                                               : QColor(59, 65, 75);
    }
    p.save();
    p.fillRect(r, QColor(20, 22, 26));
    const QRect face = r.adjusted(1, 1, -1, -1);
    QLinearGradient g(face.topLeft(), face.bottomLeft());
    g.setColorAt(0, faceTop);
    g.setColorAt(1, faceBottom);
    p.fillRect(face, g);
    // Released and lit caps catch the light on top; a pressed one is in shadow there.
    const QColor edge = state == State::Pressed ? QColor(14, 16, 19)
                        : state == State::Lit   ? QColor(170, 228, 248)
                                                : QColor(141, 151, 166);
    p.fillRect(QRect(face.left(), face.top(), face.width(), 1), edge);
    if (glyph) {
        if (!ink.isValid()) ink = state == State::Pressed ? kAccent : kGlyph;
        // The glyph's area leaves out the edge row and sinks one pixel when pressed. On a 20 x 11
        // cap the face is 18 x 9 at (1, 1), so the area is 18 x 8 at (1, 2) with its centre at y =
        // 6, or y = 7 when pressed.
        const QRectF area =
            QRectF(face).adjusted(0, 1, 0, 0).translated(0, state == State::Pressed ? 1 : 0);
        glyph(p, area, ink);
    }
    p.restore();
}

// The direction is captured by value, so the glyph can be kept and called after this function has
// returned. The shape is 8 pixels wide and 4.5 high, placed around the centre of the area it is
// given, and so follows a pressed cap down.
Glyph Triangle(bool up) {
    return [up](QPainter& p, const QRectF& f, const QColor& ink) {
        const double cx = f.center().x(), cy = f.center().y() - 0.5;
        QPolygonF tri;
        if (up)
            tri << QPointF(cx - 4, cy + 2.5) << QPointF(cx + 4, cy + 2.5) << QPointF(cx, cy - 2);
        else
            tri << QPointF(cx - 4, cy - 2) << QPointF(cx + 4, cy - 2) << QPointF(cx, cy + 2.5);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPolygon(tri);
    };
}

Glyph Text(const QString& text, int pixels = 7, bool bold = true) {
    return [text, pixels, bold](QPainter& p, const QRectF& f, const QColor& ink) {
        QFont font = Font(pixels, bold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, bold ? 0.5 : 1.0);
        font.setStyleStrategy(QFont::NoAntialias);  // crisp pixels on a cap this small
        p.setFont(font);
        p.setPen(ink);
        // Moving just the top edge up by one raises the centred text by half a pixel.
        p.drawText(f.adjusted(0, -1, 0, 0), Qt::AlignCenter, text);
    };
}

// The lamp ignores the ink and keeps a state of its own, apart from the one KeyCap receives; pass
// the same state to both, or a lit lamp will sit on an unlit cap.
Glyph Lamp(State state) {
    return [state](QPainter& p, const QRectF& f, const QColor&) {
        const QRectF lamp(f.center().x() - 3, f.center().y() - 1.5, 6, 3);
        if (state == State::Lit) {
            p.fillRect(lamp.adjusted(-1, -1, 1, 1), QColor(70, 190, 228));
            p.fillRect(lamp, QColor(214, 250, 255));
        } else {
            p.fillRect(lamp, state == State::Pressed ? QColor(50, 92, 106) : QColor(44, 58, 63));
        }
    };
}

// A picture of w x h logical pixels, drawn `scale` times as large: the art is drawn in logical
// pixels, so it comes out the same at every size, only finer.
QImage Picture(int w, int h, int scale, const std::function<void(QPainter&, const QRect&)>& draw) {
    // The format has no alpha channel, so what a drawing leaves uncovered comes out black, not
    // transparent.
    QImage image(w * scale, h * scale, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.scale(scale, scale);
    draw(p, QRect(0, 0, w, h));
    return image;
}

QImage Cap(int w, int h, State state, const Glyph& glyph, int scale) {
    return Picture(w, h, scale, [&](QPainter& p, const QRect& r) { KeyCap(p, r, state, glyph); });
}

// Face and ink colours are given explicitly for both looks, so the state passed to KeyCap decides
// just the top edge and the one-pixel shift of the text.
QImage StopCap(bool pressed, int scale) {
    return Picture(30, 11, scale, [&](QPainter& p, const QRect& r) {
        KeyCap(p, r, pressed ? State::Pressed : State::Released,
               Text(QStringLiteral("STOP"), 7, false),
               pressed ? QColor(236, 84, 70) : QColor(150, 44, 38),
               pressed ? QColor(200, 52, 42) : QColor(112, 30, 26),
               pressed ? QColor(255, 255, 255) : QColor(255, 206, 198));
    });
}

// --- the slider track ---

QImage Pot(int scale) {
    return Picture(76, 18, scale, [](QPainter& p, const QRect& r) {
        p.fillRect(r, kSocket);
        // A wedge that grows to the right: more of whatever the slider sets.
        p.setRenderHint(QPainter::Antialiasing);
        // The wedge is a triangle: its lower side runs along y = 12 from x = 4 to 72, and its
        // height grows from nothing to 7 pixels at the right end.
        QPolygonF wedge;
        wedge << QPointF(4, 12) << QPointF(72, 12) << QPointF(72, 5);
        QLinearGradient g(4, 0, 72, 0);
        g.setColorAt(0, QColor(36, 60, 72));
        g.setColorAt(1, kAccentDeep);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawPolygon(wedge);
        p.setRenderHint(QPainter::Antialiasing, false);
        // 17 / 2 is an integer division and gives 8, so the marks stand at x = 4, 12, 20 and so on
        // up to 68, nine in total.
        for (int x = 4; x <= 72; x += 17 / 2) p.fillRect(QRect(x, 14, 1, 2), QColor(96, 106, 120));
        p.fillRect(QRect(4, 12, 69, 1), QColor(96, 106, 120));
    });
}

// --- the face ---

QPainterPath Outline() {
    // A rounded panel whose top edge steps down beside the menu plate.
    QPainterPath path;
    // Body fills this shape and Main clips the later layers to it. The rim and bevel in Body do
    // not read it but repeat its size and radius in their own numbers, so a change here has to be
    // made there as well.
    path.addRoundedRect(QRectF(0, 0, 575, 234), 16, 16);
    return path;
}

void Body(QPainter& p) {
    const QPainterPath outline = Outline();
    QLinearGradient g(0, 0, 0, 234);
    g.setColorAt(0, kBodyTop);
    g.setColorAt(0.55, QColor(45, 50, 58));
    g.setColorAt(1, kBodyBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(outline);
    // Hairline brushing across the face.
    p.save();
    // The hairlines run the full width of the image; without the clip they would tint the key
    // colour in the rounded corners, and those pixels would no longer match it.
    p.setClipPath(outline);
    for (int y = 2; y < 234; y += 2) p.fillRect(QRect(0, y, 575, 1), QColor(255, 255, 255, 5));
    p.restore();
    // Rim and bevel, drawn inside the outline so no mixed colour meets the key colour.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kRim, 1));
    // A one-pixel pen centred half a pixel inside the edge covers exactly the outermost pixel. The
    // radius shrinks by the same half, 16 to 15.5, to keep the corners concentric; the bevel
    // repeats this one pixel further in with 14.5.
    p.drawRoundedRect(QRectF(0.5, 0.5, 574, 233), 15.5, 15.5);
    p.setPen(QPen(QColor(kBevel.red(), kBevel.green(), kBevel.blue(), 150), 1));
    p.drawRoundedRect(QRectF(1.5, 1.5, 572, 231), 14.5, 14.5);
}

void TopRow(QPainter& p) {
    // The menu plate: the program's name with a menu mark.
    const QRect menu = ControlRect("Image10");
    // The plate is one pixel smaller on each side than the control, which leaves its socket inside
    // the control's own rectangle.
    Socket(p, menu.adjusted(1, 1, -1, -1), 4);
    QLinearGradient g(menu.topLeft(), menu.bottomLeft());
    g.setColorAt(0, QColor(58, 64, 74));
    g.setColorAt(1, QColor(38, 42, 49));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(menu.adjusted(1, 1, -1, -1)), 3.5, 3.5);
    for (int i = 0; i < 3; ++i)
        p.fillRect(QRectF(menu.left() + 7, menu.top() + 5.5 + i * 3, 9, 1.4), kAccent);
    p.restore();
    // The menu mark covers x = 7 to 16 within the plate, so the text starts at 22 to stay clear of
    // it.
    Caption(p, menu.adjusted(22, 0, 0, 0), QStringLiteral("MENU"), Qt::AlignLeft | Qt::AlignVCenter,
            kGlyph, 8);
    Caption(p, menu.adjusted(0, 0, -7, 0), QStringLiteral("v1.1"),
            Qt::AlignRight | Qt::AlignVCenter, QColor(120, 130, 146), 7);

    // Mode buttons as they look before either is chosen.
    const QRect modeI = ControlRect("Image8", 0), modeII = ControlRect("Image8", 1);
    Caption(p, QRect(modeI.left() - 40, modeI.top(), 36, modeI.height()), QStringLiteral("MODE"),
            Qt::AlignRight | Qt::AlignVCenter);
    Socket(p, modeI);
    Socket(p, modeII);
    KeyCap(p, modeI, State::Released, Text(QStringLiteral("I")));
    KeyCap(p, modeII, State::Released, Text(QStringLiteral("II")));

    // Minimise and close.
    const QRect minimise = ControlRect("Image7"), close = ControlRect("Image1");
    Socket(p, minimise);
    Socket(p, close);
    KeyCap(p, minimise, State::Released, [](QPainter& q, const QRectF& f, const QColor& ink) {
        q.fillRect(QRectF(f.center().x() - 3, f.center().y(), 7, 1.5), ink);
    });
    KeyCap(p, close, State::Released, [](QPainter& q, const QRectF& f, const QColor&) {
        q.setRenderHint(QPainter::Antialiasing);
        q.setPen(QPen(QColor(255, 140, 128), 1.3));
        const QPointF c = f.center() - QPointF(0, 0.5);
        q.drawLine(c + QPointF(-2.5, -2.5), c + QPointF(2.5, 2.5));
        q.drawLine(c + QPointF(-2.5, 2.5), c + QPointF(2.5, -2.5));
    });
}

void SoundRows(QPainter& p, int scale) {
    // Instrument and chord displays with their list buttons.
    const QRect instrument = ControlRect("Label1"), chord = ControlRect("Label2");
    Caption(p, QRect(instrument.left() - 2, instrument.top() - 9, 120, 7),
            QStringLiteral("INSTRUMENT"), Qt::AlignLeft | Qt::AlignVCenter);
    Caption(p, QRect(chord.left() - 2, chord.top() - 9, 120, 7), QStringLiteral("CHORD"),
            Qt::AlignLeft | Qt::AlignVCenter);
    // A display and its list button read as one drop-down.
    Lcd(p, instrument.united(ControlRect("Image2")).adjusted(0, 0, -2, 0));
    Lcd(p, chord.united(ControlRect("Image3")).adjusted(0, 0, -2, 0));
    for (const char* button : {"Image2", "Image3", "Image5", "Image6"})
        Socket(p, ControlRect(button));
    // Drawn at a point, the built-in picture takes its size in logical pixels and the painter
    // enlarges it, so at scale 2 each of its pixels becomes a 2 x 2 block.
    p.drawImage(ControlRect("Image2").topLeft(), resources::BuiltInPicture(BuiltIn::Roll));
    p.drawImage(ControlRect("Image3").topLeft(), resources::BuiltInPicture(BuiltIn::Roll));

    // Slider slots with their names.
    const QRect volume = ControlRect("mVOL"), sustain = ControlRect("Sus");
    Caption(p, QRect(volume.left() - 48, volume.top(), 44, volume.height()),
            QStringLiteral("VELOCITY"), Qt::AlignRight | Qt::AlignVCenter);
    Caption(p, QRect(sustain.left() - 48, sustain.top(), 44, sustain.height()),
            QStringLiteral("RELEASE"), Qt::AlignRight | Qt::AlignVCenter);
    Socket(p, volume, 3);
    Socket(p, sustain, 3);
    // Pot returns an image already enlarged, so it is fitted into a target of 76 x 18 logical
    // pixels. At scale 2 its 152 x 36 pixels then land one to one on the face; drawn at a point
    // they would be enlarged a second time.
    p.drawImage(QRect(volume.topLeft(), QSize(76, 18)), Pot(scale));
    p.drawImage(QRect(sustain.topLeft(), QSize(76, 18)), Pot(scale));

    // Panic and transposition.
    const QRect panic = ControlRect("Image9"), shift = ControlRect("Label3");
    const QRect down = ControlRect("Image5"), up = ControlRect("Image6");
    Caption(p, QRect(panic.left() - 46, panic.top(), 40, panic.height()), QStringLiteral("PANIC"),
            Qt::AlignRight | Qt::AlignVCenter);
    // The box runs from 3 pixels left of the display to one pixel past the up button, so the
    // caption is centred under the display and both buttons together.
    Caption(p, QRect(shift.left() - 3, shift.bottom() + 3, up.right() - shift.left() + 5, 7),
            QStringLiteral("TRANSPOSE"), Qt::AlignCenter);
    Socket(p, panic);
    p.drawImage(QRect(panic.topLeft(), QSize(30, 11)), StopCap(false, scale));
    Lcd(p, shift.adjusted(1, 0, -1, 0));
    p.drawImage(down.topLeft(), resources::BuiltInPicture(BuiltIn::Roll));
    p.drawImage(up.topLeft(), resources::BuiltInPicture(BuiltIn::RollUp));

    // Octave row, numbered under the buttons. No digit stands out: the lit button tells the
    // octave, and a digit drawn brighter under another one would tell a wrong one.
    const QRect first = ControlRect("Image4", 0);
    Caption(p, QRect(first.left() - 52, first.top(), 46, first.height()), QStringLiteral("OCTAVE"),
            Qt::AlignRight | Qt::AlignVCenter);
    // Indices run from 0 to 8 and captions from 1 to 9, so the home picture at index 3 belongs to
    // the button numbered 4.
    for (int i = 0; i < 9; ++i) {
        const QRect button = ControlRect("Image4", i);
        Socket(p, button);
        p.drawImage(button.topLeft(),
                    resources::BuiltInPicture(i == 3 ? BuiltIn::OctaveHome : BuiltIn::Octave));
        Caption(p, QRect(button.left(), button.bottom() + 3, button.width(), 8),
                QString::number(i + 1), Qt::AlignCenter, kEngrave);
    }

    // Device name.
    const QRect device = ControlRect("Label4");
    Caption(p, QRect(device.left() - 2, device.bottom() + 4, 120, 7), QStringLiteral("MIDI OUT"),
            Qt::AlignLeft | Qt::AlignVCenter);
    Lcd(p, device);

    // The key input box's socket and name.
    const QRect keys = ControlRect("Picture1");
    Socket(p, keys);
    Caption(p, QRect(keys.left() - 52, keys.top() - 1, 46, keys.height() + 2),
            QStringLiteral("KEYS"), Qt::AlignRight | Qt::AlignVCenter);
}

// White key spans follow the indicators: each key is centred on its indicator, and
// neighbours meet halfway between their centres.
void Keyboard(QPainter& p) {
    // Centres stay fractional here; rounding waits until the edges are known, so errors do not add
    // up along the keyboard.
    std::vector<double> whiteCentres;
    std::vector<QRect> blackIndicators;
    for (const auto& d : resources::PLIndicators()) {
        const QRect r = Px(d.left, d.top, d.width, d.height);
        if (d.blackKey)
            blackIndicators.push_back(r);
        else
            whiteCentres.push_back(r.left() + r.width() / 2.0);
    }
    const int top = 133, bottom = 227;
    // At least one white indicator is needed, as front() and back() are undefined on an empty
    // vector. The end keys have a neighbour on one side only, so their outer edges are set 10
    // pixels from their centres.
    const double firstLeft = whiteCentres.front() - 10, lastRight = whiteCentres.back() + 10;

    // The key bed.
    const QRect bed(int(firstLeft) - 5, top - 5, int(lastRight - firstLeft) + 11, bottom - top + 8);
    Socket(p, bed, 4);
    p.fillRect(QRect(bed.left(), top - 3, bed.width(), 2), kAccentDeep);

    for (size_t k = 0; k < whiteCentres.size(); ++k) {
        // The indicators must be listed from left to right. With centres at 100, 113 and 126, the
        // middle key spans 106.5 to 119.5, rounded to 107 and 120. Its width is 120 - 107 - 1 =
        // 12, so it fills columns 107 to 118 and column 119 stays dark as the gap.
        const double left = k == 0 ? firstLeft : (whiteCentres[k - 1] + whiteCentres[k]) / 2;
        const double right =
            k + 1 == whiteCentres.size() ? lastRight : (whiteCentres[k] + whiteCentres[k + 1]) / 2;
        const QRect key(int(std::lround(left)), top,
                        int(std::lround(right)) - int(std::lround(left)) - 1, bottom - top);
        QLinearGradient g(key.topLeft(), key.bottomLeft());
        g.setColorAt(0, QColor(150, 160, 173));
        g.setColorAt(0.6, QColor(122, 132, 146));
        g.setColorAt(1, QColor(96, 105, 118));
        p.fillRect(key, g);
        p.fillRect(QRect(key.left(), key.top(), 1, key.height()), QColor(176, 186, 198));
        p.fillRect(QRect(key.left(), key.bottom() - 2, key.width(), 3), QColor(70, 77, 88));
    }
    // Black keys come after the white ones because they overlap them.
    for (const QRect& indicator : blackIndicators) {
        const int centre = indicator.left() + indicator.width() / 2;
        // bottom() is the indicator's last row, so the key ends 3 rows below it: with a bottom of
        // 180 the height is 51 and the key covers rows 133 to 183.
        const QRect key(centre - 5, top, 10, indicator.bottom() - top + 4);
        p.fillRect(key.adjusted(-1, 0, 1, 1), QColor(14, 16, 19));
        QLinearGradient g(key.topLeft(), key.bottomLeft());
        g.setColorAt(0, QColor(30, 33, 39));
        g.setColorAt(1, QColor(44, 49, 57));
        p.fillRect(key, g);
        p.fillRect(QRect(key.left() + 1, key.bottom() - 4, key.width() - 2, 3), QColor(62, 68, 79));
    }
}

void Grille(QPainter& p, const QRect& area) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Rows are 6 pixels apart and every second one starts 3 pixels further right, which staggers
    // the holes. For an area starting at (438, 86), the row at y = 92 gives 6 / 6 % 2 = 1 and
    // begins at x = 441.
    for (int y = area.top(); y <= area.bottom(); y += 6)
        for (int x = area.left() + ((y - area.top()) / 6 % 2) * 3; x <= area.right(); x += 6) {
            p.setBrush(kSocket);
            p.drawEllipse(QPointF(x, y), 1.5, 1.5);
            p.setBrush(QColor(255, 255, 255, 18));
            p.drawEllipse(QPointF(x + 0.4, y + 1.2), 1.0, 0.6);
        }
    p.restore();
}

void Brand(QPainter& p) {
    // The name repeats Caption's shadow and text steps by hand, since it needs wider letter
    // spacing than the fixed one there.
    QFont name = Font(24);
    name.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    p.setFont(name);
    const QRect box(424, 24, 130, 30);
    p.setPen(QColor(10, 12, 15, 180));
    p.drawText(box.translated(0, 1), Qt::AlignCenter, QStringLiteral("Vornic"));
    p.setPen(kGlyph);
    p.drawText(box, Qt::AlignCenter, QStringLiteral("Vornic"));
    p.fillRect(QRect(446, 58, 86, 2), kAccent);
    Caption(p, QRect(424, 63, 130, 9), QStringLiteral("KEYBOARD  \u00B7  MIDI"), Qt::AlignCenter);
    Grille(p, QRect(438, 86, 104, 32));
    Grille(p, QRect(24, 140, 108, 76));
    Grille(p, QRect(520, 140, 36, 76));
}

QImage Main(int scale) {
    QImage image(575 * scale, 234 * scale, QImage::Format_RGB32);
    // The key colour goes down first and survives wherever the outline does not reach. Body fills
    // the outline itself; the clip set after it keeps the later layers from spilling into the
    // corners.
    image.fill(kKey);
    QPainter p(&image);
    p.scale(scale, scale);
    // The outline itself is drawn without smoothing: the key colour must meet solid pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    Body(p);
    p.setClipPath(Outline());
    TopRow(p);
    SoundRows(p, scale);
    Keyboard(p);
    Brand(p);
    return image;
}

// A picture of fixed pixels (the built-in button pictures), each pixel made a block.
QImage Blocks(const QImage& picture, int scale) {
    // Fast transformation copies the nearest pixel, so no blended colours appear between the
    // blocks.
    return picture.scaled(picture.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// The face drawn larger keeps the outline of the face at its own size, which is where the
// window is cut: every block of a logical pixel inside the outline is inside, the key colour
// of the finer art filled with that pixel's colour, and every block outside is the key colour.
QImage MainAt(int scale) {
    if (scale == 1) return Main(1);
    // The face is drawn twice: at its own size to decide which pixels are inside, and at the
    // wanted scale for the detail.
    const QImage coarse = Main(1);
    QImage fine = Main(scale);
    const QRgb key = kKey.rgb();
    for (int y = 0; y < fine.height(); ++y) {
        // Both images are RGB32, so a row can be read as QRgb values with full alpha, which is
        // also what kKey.rgb() holds; the comparisons below rely on that.
        auto* row = reinterpret_cast<QRgb*>(fine.scanLine(y));
        const auto* below = reinterpret_cast<const QRgb*>(coarse.constScanLine(y / scale));
        for (int x = 0; x < fine.width(); ++x) {
            // Integer division finds the logical pixel of a fine one: at scale 2, (5, 3) belongs
            // to (2, 1). If that one has the key colour, its whole 2 x 2 block gets it; otherwise
            // just fine pixels still in the key colour are filled.
            const QRgb outer = below[x / scale];
            if (outer == key)
                row[x] = key;
            else if (row[x] == key)
                row[x] = outer;
        }
    }
    return fine;
}

}  // namespace

// The sizes drawn here must agree with the skin catalogue: the command line tool compares them and
// stops with an error on a mismatch, which is also how a name missing from this table comes to
// light there.
QImage DrawSkinFile(const QString& name, int scale) {
    // Built once, on the first call; the pictures themselves are drawn anew each time. Names are
    // case sensitive, and a trailing underscore has no single meaning: it is the pressed look for
    // roll_, rollu_, but_ and close_, but the lit one for bI_ and bII_, whose pressed look ends in
    // d.
    static const std::map<QString, std::function<QImage(int)>> kArt = {
        {"main.bmp", MainAt},
        {"pot.bmp", Pot},
        {"close_.bmp",
         [](int s) {
             return Cap(
                 21, 9, State::Pressed,
                 [](QPainter& p, const QRectF& f, const QColor&) {
                     p.setPen(kAccentDeep);
                     // On the 21 x 9 cap the glyph's area is 19 x 6 at (1, 3), which becomes 18 x
                     // 5 at (1, 2). drawRect paints one pixel more each way, so the frame covers
                     // columns 1 to 19 and rows 2 to 7: the face without its edge row.
                     p.drawRect(f.toRect().adjusted(0, -1, -1, -2));
                 },
                 s);
         }},
        {"roll.bmp", [](int s) { return Blocks(resources::BuiltInPicture(BuiltIn::Roll), s); }},
        {"roll_.bmp", [](int s) { return Cap(20, 11, State::Pressed, Triangle(false), s); }},
        {"rollu.bmp", [](int s) { return Blocks(resources::BuiltInPicture(BuiltIn::RollUp), s); }},
        {"rollu_.bmp", [](int s) { return Cap(20, 11, State::Pressed, Triangle(true), s); }},
        {"but.bmp", [](int s) { return Blocks(resources::BuiltInPicture(BuiltIn::Octave), s); }},
        {"but_.bmp", [](int s) { return Cap(20, 11, State::Pressed, Lamp(State::Pressed), s); }},
        {"butl.bmp", [](int s) { return Cap(20, 11, State::Lit, Lamp(State::Lit), s); }},
        {"bI.bmp", [](int s) { return Cap(30, 11, State::Released, Text("I"), s); }},
        {"bId.bmp", [](int s) { return Cap(30, 11, State::Pressed, Text("I"), s); }},
        {"bI_.bmp", [](int s) { return Cap(30, 11, State::Lit, Text("I"), s); }},
        {"bII.bmp", [](int s) { return Cap(30, 11, State::Released, Text("II"), s); }},
        {"bIId.bmp", [](int s) { return Cap(30, 11, State::Pressed, Text("II"), s); }},
        {"bII_.bmp", [](int s) { return Cap(30, 11, State::Lit, Text("II"), s); }},
        {"stopd.bmp", [](int s) { return StopCap(true, s); }},
    };
    const auto it = kArt.find(name);
    // The || binds tighter than the ?:, so an unknown name or a scale below 1 gives the null image
    // before the iterator is used.
    return it == kArt.end() || scale < 1 ? QImage() : it->second(scale);
}

}  // namespace vornic::skingen
