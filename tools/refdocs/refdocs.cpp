/*
 * Paints a standard keyboard, a numeric keypad and a radical chart as JPEG pictures, turns an
 * introduction into RTF, and saves the four in one directory. writeAll drives this and finishes
 * the checks, the RTF and the chart layout before it writes, so bad input leaves existing files
 * alone. Keyboards start as KeyCap lists in key units, which drawKeys scales and paints. The chart
 * is measured by layoutRadicalChart and painted by drawRadicalChart, which must wrap the verses
 * identically. Readers and writers that fail describe the fault through error, which must not be
 * null.
 */
#include "refdocs.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QSaveFile>
#include <QStringConverter>
#include <QStringEncoder>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace refdocs {

// ===========================================================================
// Fonts
// ===========================================================================

QString Fonts::sans() { return QStringLiteral("Noto Sans CJK SC"); }
QString Fonts::serif() { return QStringLiteral("Noto Serif CJK SC"); }
QString Fonts::latin() { return QStringLiteral("DejaVu Sans"); }

// Qt consults a substitution when the requested family is not installed. The table belongs to
// QFont as a whole, so this call affects the entire process and not one font object.
void Fonts::registerSubstitutions()
{
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN")});
}

Fonts::Fonts()
{
    // The order is a preference: familyFor returns the first family that covers a text, so the
    // serif face wins over the sans face where both have the character.
    const QStringList wanted{serif(), sans(), QStringLiteral("AR PL UMing CN")};
    for (const QString &family : wanted) {
        QFont f(family);
        f.setPixelSize(32);
        // Without merging, the font stands for its own glyphs alone, which is what the coverage
        // test in familyFor asks about.
        f.setStyleStrategy(QFont::NoFontMerging);
        QRawFont raw = QRawFont::fromFont(f);
        // fromFont falls back to some other face when the family is missing:
        // such a font must not vouch for any character.
        if (!raw.isValid() || raw.familyName() != family)
            continue;
        // families_ and raw_ grow together, so one index names the same font in both. A missing
        // family is skipped in both and leaves no hole.
        families_ << family;
        raw_.push_back(raw);
    }
}

// One family has to cover the whole text; coverage is not combined across fonts. Working on UCS-4
// tests a surrogate pair as one character. Empty text starts with all set to false, so it gets an
// empty family name and canDraw reports false.
QString Fonts::familyFor(const QString &text) const
{
    const QList<uint> ucs4 = text.toUcs4();
    for (size_t i = 0; i < raw_.size(); ++i) {
        bool all = !ucs4.isEmpty();
        for (uint c : ucs4)
            all = all && raw_[i].supportsCharacter(c);
        if (all)
            return families_[int(i)];
    }
    return {};
}

bool Fonts::canDraw(const QString &text) const { return !familyFor(text).isEmpty(); }

namespace {

QFont font(const QString &family, int pixelSize, bool bold = false)
{
    QFont f(family);
    // Sizes in pixels keep the pictures independent of the screen resolution, which point sizes
    // would not.
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    // Without hinting, glyph widths follow the pixel size more evenly, which suits code that
    // measures text at several sizes.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont sansFont(int px, bool bold = false) { return font(Fonts::sans(), px, bold); }

void drawText(QPainter &p, const QRectF &r, int flags, const QString &text, const QFont &f,
              const QColor &c)
{
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, flags, text);
}

QImage canvas(QSize size, QColor background)
{
    QImage img(size, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so the fill is needed before anything is painted on
    // it.
    img.fill(background);
    return img;
}

// ===========================================================================
// Keyboards
// ===========================================================================

struct FingerStyle {
    Finger finger;
    QColor fill;
    QColor edge;
};

// styleOf indexes this table by the numeric value of Finger and does not compare the finger field,
// so a row out of order would silently give a wrong colour. The same finger of the left and right
// hand has the same colours, which lets the keyboard legend list only the left hand.
const std::array<FingerStyle, 10> kFingerStyles{{
    {Finger::None, QColor(0xE9, 0xEA, 0xEC), QColor(0xB4, 0xB7, 0xBC)},
    {Finger::LeftLittle, QColor(0xF6, 0xB8, 0xC0), QColor(0xC9, 0x6F, 0x7D)},
    {Finger::LeftRing, QColor(0xFB, 0xD3, 0x9C), QColor(0xCC, 0x8E, 0x3A)},
    {Finger::LeftMiddle, QColor(0xF7, 0xEC, 0x8E), QColor(0xB8, 0xA5, 0x2B)},
    {Finger::LeftIndex, QColor(0xB9, 0xE4, 0xA8), QColor(0x5E, 0xA0, 0x4A)},
    {Finger::Thumb, QColor(0xB9, 0xD3, 0xF2), QColor(0x54, 0x82, 0xC0)},
    {Finger::RightIndex, QColor(0xB9, 0xE4, 0xA8), QColor(0x5E, 0xA0, 0x4A)},
    {Finger::RightMiddle, QColor(0xF7, 0xEC, 0x8E), QColor(0xB8, 0xA5, 0x2B)},
    {Finger::RightRing, QColor(0xFB, 0xD3, 0x9C), QColor(0xCC, 0x8E, 0x3A)},
    {Finger::RightLittle, QColor(0xF6, 0xB8, 0xC0), QColor(0xC9, 0x6F, 0x7D)},
}};

const FingerStyle &styleOf(Finger f) { return kFingerStyles[size_t(f)]; }

const QColor kInk(0x26, 0x2A, 0x33);
const QColor kSoftInk(0x5A, 0x60, 0x6B);
const QColor kPaper(0xFB, 0xFA, 0xF7);
const QColor kAccent(0xB0, 0x2A, 0x2A);

// One key cap: a darker rim under a lighter top face, like a real key.
void drawKeyCap(QPainter &p, const QRectF &r, const QColor &fill, const QColor &edge)
{
    // Taking the shorter side keeps the corners of a wide key such as the space bar as round as
    // those of a square one.
    const double rad = std::min(r.width(), r.height()) * 0.12;
    p.setPen(Qt::NoPen);
    p.setBrush(edge);
    p.drawRoundedRect(r, rad, rad);
    // The bottom inset is larger than the top one, so more of the rim shows at the front. A key
    // 100 pixels high loses 5 at the top, 13 at the bottom and 7 at each side. The side insets
    // also come from the height, which keeps the rim of wide keys thin.
    const QRectF top = r.adjusted(r.height() * 0.07, r.height() * 0.05, -r.height() * 0.07,
                                  -r.height() * 0.13);
    p.setBrush(fill.lighter(106));
    p.drawRoundedRect(top, rad * 0.8, rad * 0.8);
}

// The largest pixel size from maxPx down to minPx at which text fits box.
int fitSize(const QString &family, bool bold, const QString &text, const QRectF &box, int flags, int maxPx,
            int minPx)
{
    // The loop ends above minPx, so minPx is returned without being measured and the text may
    // still be too big at that size.
    for (int px = maxPx; px > minPx; --px) {
        // Measuring with the drawing flags takes word wrap into account: wrapped text is then
        // limited by height, while an unbreakable word shows up as too wide. The half pixel
        // absorbs rounding.
        const QRectF used = QFontMetricsF(font(family, px, bold)).boundingRect(box, flags, text);
        if (used.width() <= box.width() + 0.5 && used.height() <= box.height() + 0.5)
            return px;
    }
    return minPx;
}

// The filled fields choose the layout, in this order: upper gives two stacked symbols, lower gives
// a keypad digit with its small second meaning, a one-character label is centred, and a longer
// label becomes small wrapped text. Keypad 7 has "Home" as lower and takes the second form; keypad
// 5 has none and is centred. A key needs a label, because the last branch reads its first
// character.
void drawKeyLegends(QPainter &p, const KeyCap &k, const QRectF &r, double unit)
{
    const QRectF face = r.adjusted(unit * 0.15, unit * 0.08, -unit * 0.15, -unit * 0.19);
    const QString latin = Fonts::latin();
    if (!k.upper.isEmpty()) {
        const int px = int(unit * 0.27);
        drawText(p, face, Qt::AlignLeft | Qt::AlignTop, k.upper, font(latin, px), kSoftInk);
        drawText(p, face, Qt::AlignLeft | Qt::AlignBottom, k.label, font(latin, px, true), kInk);
    } else if (!k.lower.isEmpty()) {
        drawText(p, face, Qt::AlignLeft | Qt::AlignTop, k.label, font(latin, int(unit * 0.34), true), kInk);
        const int flags = Qt::AlignLeft | Qt::AlignBottom;
        const int px = fitSize(Fonts::sans(), false, k.lower, face, flags, int(unit * 0.21), int(unit * 0.12));
        drawText(p, face, flags, k.lower, sansFont(px), kSoftInk);
    } else if (k.label.toUcs4().size() == 1) {
        // Shortening the box from below by a tenth of a unit lifts the centred letter clear of the
        // tactile bar.
        const QRectF box = k.bump ? face.adjusted(0, 0, 0, -unit * 0.1) : face;
        drawText(p, box, Qt::AlignCenter, k.label, font(latin, int(unit * 0.38), true), kInk);
    } else {
        const int flags = Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap;
        // The first character alone picks the font, so "空格 Space" is set entirely in the CJK face.
        const QString family = k.label.at(0).unicode() > 0x7F ? Fonts::sans() : latin;
        const int px = fitSize(family, false, k.label, face, flags, int(unit * 0.2), int(unit * 0.12));
        drawText(p, face, flags, k.label, font(family, px), kInk);
    }
    if (k.bump) {
        // The tactile bar at the bottom centre of the key.
        const double w = unit * 0.26, h = unit * 0.055;
        const QRectF bar(r.center().x() - w / 2, r.bottom() - unit * 0.27, w, h);
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawRoundedRect(bar, h / 2, h / 2);
    }
}

void drawKeys(QPainter &p, const std::vector<KeyCap> &keys, QPointF origin, double unit)
{
    // The gap is shared by neighbours, half on each side of a key's rectangle. At 74 pixels a unit
    // it is 4.44, so a one-unit key is painted 69.56 pixels wide while its neighbour still starts
    // exactly 74 further on.
    const double gap = unit * 0.06;
    for (const KeyCap &k : keys) {
        const QRectF r(origin.x() + k.rect.x() * unit + gap / 2, origin.y() + k.rect.y() * unit + gap / 2,
                       k.rect.width() * unit - gap, k.rect.height() * unit - gap);
        const FingerStyle &s = styleOf(k.finger);
        drawKeyCap(p, r, s.fill, s.edge);
        // The thick frame comes after the cap, which would cover it, and before the legends, which
        // stay on top.
        if (k.home) {
            p.setPen(QPen(kInk, unit * 0.045));
            p.setBrush(Qt::NoBrush);
            const double rad = std::min(r.width(), r.height()) * 0.12;
            p.drawRoundedRect(r.adjusted(-gap * 0.1, -gap * 0.1, gap * 0.1, gap * 0.1), rad, rad);
        }
        drawKeyLegends(p, k, r, unit);
    }
}

// A stylised hand seen from above, palm down, fingers up, each finger in the
// colour of its keys and named inside. Coordinates are for a right hand in a
// box of 230 x 300 units; a left hand is its mirror image.
struct HandFinger {
    Finger right, left;
    QRectF rect;     // before rotation, in hand units
    double angle;    // degrees, about the bottom centre of rect
    QString name;
};

constexpr double kHandW = 230, kHandH = 300;

// Everything is described once for a right hand. The base transform places, scales and, for a left
// hand, mirrors it; the finger shapes and palm are painted through that transform, while the
// lettering uses only mapped positions so that it stays upright and readable.
void drawHand(QPainter &p, QPointF topLeft, double scale, bool left)
{
    const std::array<HandFinger, 5> fingers{{
        {Finger::Thumb, Finger::Thumb, QRectF(36, 118, 46, 140), -42, QStringLiteral("拇指")},
        {Finger::RightIndex, Finger::LeftIndex, QRectF(62, 32, 44, 160), -5, QStringLiteral("食指")},
        {Finger::RightMiddle, Finger::LeftMiddle, QRectF(110, 8, 44, 184), 0, QStringLiteral("中指")},
        {Finger::RightRing, Finger::LeftRing, QRectF(158, 26, 42, 168), 5, QStringLiteral("无名指")},
        {Finger::RightLittle, Finger::LeftLittle, QRectF(203, 78, 36, 126), 11, QStringLiteral("小指")},
    }};
    QTransform base;
    base.translate(topLeft.x(), topLeft.y());
    base.scale(scale, scale);
    if (left) {
        // Qt applies the latest call to a point first, so x is negated and then shifted by the
        // hand width: 36 becomes 230 - 36 = 194. Without the shift the mirrored hand would lie
        // left of topLeft.
        base.translate(kHandW, 0);
        base.scale(-1, 1);
    }
    const QColor outline(0x8A, 0x6A, 0x55);
    const QColor skin(0xF8, 0xE4, 0xD2);
    // The painter's scale also enlarges pen widths, so dividing here keeps outlines 2.4 pixels
    // wide at whatever scale the hand is drawn.
    const double penW = 2.4 / scale;
    std::array<QPointF, 5> labelAt;
    for (size_t i = 0; i < fingers.size(); ++i) {
        const HandFinger &f = fingers[i];
        const QPointF pivot(f.rect.center().x(), f.rect.bottom());
        QTransform t;
        // Read from the last call to the first: the pivot moves to the origin, the finger turns,
        // and the pivot moves back. The bottom centre therefore stays in place and the tip swings
        // outward.
        t.translate(pivot.x(), pivot.y());
        t.rotate(f.angle);
        t.translate(-pivot.x(), -pivot.y());
        p.save();
        // setTransform replaces the current transform, so the base has to be multiplied in. The
        // product applies t first, turning the finger in hand units before it is scaled and
        // mirrored.
        p.setTransform(t * base);
        p.setPen(QPen(outline, penW));
        p.setBrush(styleOf(left ? f.left : f.right).fill);
        p.drawRoundedRect(f.rect, f.rect.width() / 2, f.rect.width() / 2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 130));
        p.drawRoundedRect(QRectF(f.rect.x() + f.rect.width() * 0.24, f.rect.y() + 7, f.rect.width() * 0.52, 24),
                          9, 9);
        p.restore();
        // Centre the name on the part of the finger the palm leaves visible.
        const double visibleEnd = i == 0 ? f.rect.top() + f.rect.height() * 0.62 : std::min(f.rect.bottom(), 160.0);
        // The 30 units skip the nail at the tip. For the index finger the visible part ends at the
        // palm's top, 160, so its name is centred at (32 + 30 + 160) / 2 = 111. The thumb lies
        // beside the palm and counts 62 percent of its length as visible.
        labelAt[i] = (t * base).map(QPointF(f.rect.center().x(), (f.rect.top() + 30 + visibleEnd) / 2));
    }
    // The palm is painted after the fingers so that it hides their lower ends and joins them into
    // one shape.
    QPainterPath palm;
    palm.addRoundedRect(QRectF(56, 160, 178, 140), 48, 48);
    p.save();
    p.setTransform(base);
    p.setPen(QPen(outline, penW));
    p.setBrush(skin);
    p.drawPath(palm);
    p.restore();
    // The palm's left edge in hand units, x = 56, becomes its right edge after mirroring. A left
    // hand therefore subtracts the palm width of 178 scaled units to get the left edge of the text
    // box.
    drawText(p, QRectF(base.map(QPointF(56, 200)).x() - (left ? 178 * scale : 0), base.map(QPointF(0, 200)).y(),
                       178 * scale, 80 * scale),
             Qt::AlignCenter, left ? QStringLiteral("左手") : QStringLiteral("右手"), sansFont(int(30 * scale), true),
             outline);

    // The names, upright and stacked one character a line.
    const int px = int(std::round(21 * scale));
    const QFont f = sansFont(px, true);
    const double step = px * 1.12;
    for (size_t i = 0; i < fingers.size(); ++i) {
        const QString &name = fingers[i].name;
        // Half of the stack goes above the label point. At scale 0.9 the size rounds to 19 and the
        // step is 21.28, so the three characters of 无名指 start 31.92 pixels above it.
        double y = labelAt[i].y() - step * name.size() / 2;
        for (QChar c : name) {
            drawText(p, QRectF(labelAt[i].x() - px, y, 2 * px, step), Qt::AlignCenter, QString(c), f, kInk);
            y += step;
        }
    }
}

// The two lines end at y = 114, so the pictures must start their own content below that.
void drawTitle(QPainter &p, int width, const QString &title, const QString &subtitle)
{
    drawText(p, QRectF(0, 22, width, 56), Qt::AlignHCenter | Qt::AlignVCenter, title,
             sansFont(40, true), kInk);
    drawText(p, QRectF(0, 80, width, 34), Qt::AlignHCenter | Qt::AlignVCenter, subtitle, sansFont(22),
             kSoftInk);
}

void drawBullets(QPainter &p, QRectF box, const QStringList &lines, int px)
{
    const QFont f = sansFont(px);
    const QFontMetricsF fm(f);
    double y = box.top();
    for (const QString &line : lines) {
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawEllipse(QPointF(box.left() + px * 0.3, y + fm.ascent() * 0.62), px * 0.17, px * 0.17);
        const QRectF r(box.left() + px * 0.9, y, box.width() - px * 0.9, box.bottom() - y);
        // The line is measured with the rectangle and flags it is drawn with, so a wrapped line
        // pushes the next bullet down by its real height.
        const QRectF used = fm.boundingRect(r, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, line);
        drawText(p, r, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, line, f, kInk);
        y += used.height() + px * 0.55;
    }
}

}  // namespace

QString fingerName(Finger f)
{
    // There is no default label, so a compiler can warn about an enumerator left out; the return
    // after the switch covers values outside the enum.
    switch (f) {
    case Finger::None: return QStringLiteral("其他键");
    case Finger::LeftLittle:
    case Finger::RightLittle: return QStringLiteral("小指");
    case Finger::LeftRing:
    case Finger::RightRing: return QStringLiteral("无名指");
    case Finger::LeftMiddle:
    case Finger::RightMiddle: return QStringLiteral("中指");
    case Finger::LeftIndex:
    case Finger::RightIndex: return QStringLiteral("食指");
    case Finger::Thumb: return QStringLiteral("拇指");
    }
    return {};
}

// Positions are in units of one ordinary key. The keyboard spans 22.5 by 6.25 units, numbers that
// drawStandardKeyboard repeats for the case and the centring, so a change in extent has to be made
// there too.
std::vector<KeyCap> standardKeyboard()
{
    using F = Finger;
    std::vector<KeyCap> keys;
    auto add = [&](const QString &label, const QString &upper, double x, double y, double w, F f,
                   double h = 1.0) {
        KeyCap k;
        k.label = label;
        k.upper = upper;
        k.rect = QRectF(x, y, w, h);
        k.finger = f;
        keys.push_back(k);
    };
    // Function row.
    add("Esc", "", 0, 0, 1, F::None);
    for (int i = 0; i < 12; ++i) {
        // The integer division adds half a unit after each group of four: F4 is at 5, F5 at 6.5,
        // and F12 at 14, which ends flush with the main block at 15.
        const double x = 2 + i + (i / 4) * 0.5;
        add(QStringLiteral("F%1").arg(i + 1), "", x, 0, 1, F::None);
    }
    add("PrtSc", "", 15.25, 0, 1, F::None);
    add("ScrLk", "", 16.25, 0, 1, F::None);
    add("Pause", "", 17.25, 0, 1, F::None);

    // Main block: rows of (label, upper, finger); widths given separately.
    struct K { const char *label, *upper; F f; };
    // The first main row starts at 1.25 and not 1, leaving a quarter unit below the function keys.
    const double y1 = 1.25, y2 = 2.25, y3 = 3.25, y4 = 4.25, y5 = 5.25;
    // Places one-unit keys side by side and returns the x after the last one, where the wider
    // closing key of the row begins.
    auto row = [&](double x, double y, std::initializer_list<K> ks) {
        for (const K &k : ks) {
            add(QString::fromUtf8(k.label), QString::fromUtf8(k.upper), x, y, 1, k.f);
            x += 1;
        }
        return x;
    };
    // Thirteen keys from 0 return x = 13, and the two-unit Backspace ends at 15. The other rows
    // end there as well, for example 1.5 + 12 + 1.5 on the Tab row, so a changed width must be
    // balanced within its row.
    double x = row(0, y1, {{"`", "~", F::LeftLittle}, {"1", "!", F::LeftLittle}, {"2", "@", F::LeftRing},
                           {"3", "#", F::LeftMiddle}, {"4", "$", F::LeftIndex}, {"5", "%", F::LeftIndex},
                           {"6", "^", F::RightIndex}, {"7", "&", F::RightIndex}, {"8", "*", F::RightMiddle},
                           {"9", "(", F::RightRing}, {"0", ")", F::RightLittle}, {"-", "_", F::RightLittle},
                           {"=", "+", F::RightLittle}});
    add("Backspace", "", x, y1, 2, F::RightLittle);

    add("Tab", "", 0, y2, 1.5, F::LeftLittle);
    x = row(1.5, y2, {{"Q", "", F::LeftLittle}, {"W", "", F::LeftRing}, {"E", "", F::LeftMiddle},
                      {"R", "", F::LeftIndex}, {"T", "", F::LeftIndex}, {"Y", "", F::RightIndex},
                      {"U", "", F::RightIndex}, {"I", "", F::RightMiddle}, {"O", "", F::RightRing},
                      {"P", "", F::RightLittle}, {"[", "{", F::RightLittle}, {"]", "}", F::RightLittle}});
    add("\\", "|", x, y2, 1.5, F::RightLittle);

    add("Caps Lock", "", 0, y3, 1.75, F::LeftLittle);
    x = row(1.75, y3, {{"A", "", F::LeftLittle}, {"S", "", F::LeftRing}, {"D", "", F::LeftMiddle},
                       {"F", "", F::LeftIndex}, {"G", "", F::LeftIndex}, {"H", "", F::RightIndex},
                       {"J", "", F::RightIndex}, {"K", "", F::RightMiddle}, {"L", "", F::RightRing},
                       {";", ":", F::RightLittle}, {"'", "\"", F::RightLittle}});
    add("Enter", "", x, y3, 2.25, F::RightLittle);

    add("Shift", "", 0, y4, 2.25, F::LeftLittle);
    x = row(2.25, y4, {{"Z", "", F::LeftLittle}, {"X", "", F::LeftRing}, {"C", "", F::LeftMiddle},
                       {"V", "", F::LeftIndex}, {"B", "", F::LeftIndex}, {"N", "", F::RightIndex},
                       {"M", "", F::RightIndex}, {",", "<", F::RightMiddle}, {".", ">", F::RightRing},
                       {"/", "?", F::RightLittle}});
    add("Shift", "", x, y4, 2.75, F::RightLittle);

    const char *mods[] = {"Ctrl", "Win", "Alt"};
    // The bottom row adds up to the same 15 units: three keys of 1.25, a space bar of 6.25 and
    // four more keys of 1.25.
    x = 0;
    for (const char *m : mods) {
        add(m, "", x, y5, 1.25, F::None);
        x += 1.25;
    }
    add(QStringLiteral("空格 Space"), "", x, y5, 6.25, F::Thumb);
    x += 6.25;
    for (const char *m : {"Alt", "Win", "Menu", "Ctrl"}) {
        add(m, "", x, y5, 1.25, F::None);
        x += 1.25;
    }

    // Editing and arrow keys.
    const char *nav1[] = {"Insert", "Home", "PgUp"};
    const char *nav2[] = {"Delete", "End", "PgDn"};
    for (int i = 0; i < 3; ++i) {
        add(nav1[i], "", 15.25 + i, y1, 1, F::None);
        add(nav2[i], "", 15.25 + i, y2, 1, F::None);
    }
    add(QStringLiteral("↑"), "", 16.25, y4, 1, F::None);
    add(QStringLiteral("←"), "", 15.25, y5, 1, F::None);
    add(QStringLiteral("↓"), "", 16.25, y5, 1, F::None);
    add(QStringLiteral("→"), "", 17.25, y5, 1, F::None);

    // Numeric keypad, fingered by the right hand.
    for (KeyCap k : numericKeypad()) {
        // Each k is a copy in the keypad's own coordinates. Shifted by 18.5 it lies right of the
        // arrow keys and, with its four columns, ends at 22.5.
        k.rect.translate(18.5, y1);
        keys.push_back(k);
    }

    for (KeyCap &k : keys) {
        static const QStringList home{"A", "S", "D", "F", "J", "K", "L", ";"};
        // Exact comparison works because the row's y was stored from y3 unchanged. The keypad row
        // 4 5 6 also lands on 3.25, but its labels are not in the list and numericKeypad has
        // already set its flags.
        if (k.rect.y() == y3 && home.contains(k.label))
            k.home = true;
        if (k.rect.y() == y3 && (k.label == "F" || k.label == "J"))
            k.bump = true;
    }
    return keys;
}

// Coordinates start at 0,0, so the same list serves the picture of the keypad alone and, shifted,
// the right end of the full keyboard.
std::vector<KeyCap> numericKeypad()
{
    using F = Finger;
    std::vector<KeyCap> keys;
    auto add = [&](const QString &label, const QString &lower, double x, double y, double w, double h,
                   F f) {
        KeyCap k;
        k.label = label;
        k.lower = lower;
        k.rect = QRectF(x, y, w, h);
        k.finger = f;
        // Row 2 without the fourth column is exactly 4, 5 and 6.
        k.home = (y == 2 && x < 3);
        k.bump = (label == "5");
        keys.push_back(k);
    };
    add("Num Lock", "", 0, 0, 1, 1, F::RightIndex);
    add("/", "", 1, 0, 1, 1, F::RightMiddle);
    add("*", "", 2, 0, 1, 1, F::RightRing);
    add("-", "", 3, 0, 1, 1, F::RightLittle);
    add("7", "Home", 0, 1, 1, 1, F::RightIndex);
    add("8", QStringLiteral("↑"), 1, 1, 1, 1, F::RightMiddle);
    add("9", "PgUp", 2, 1, 1, 1, F::RightRing);
    // Two units high: it starts beside 7 8 9 and also fills the place beside 4 5 6. Enter does the
    // same one step lower, and 0 is two units wide.
    add("+", "", 3, 1, 1, 2, F::RightLittle);
    add("4", QStringLiteral("←"), 0, 2, 1, 1, F::RightIndex);
    add("5", "", 1, 2, 1, 1, F::RightMiddle);
    add("6", QStringLiteral("→"), 2, 2, 1, 1, F::RightRing);
    add("1", "End", 0, 3, 1, 1, F::RightIndex);
    add("2", QStringLiteral("↓"), 1, 3, 1, 1, F::RightMiddle);
    add("3", "PgDn", 2, 3, 1, 1, F::RightRing);
    add("Enter", "", 3, 3, 1, 2, F::RightLittle);
    add("0", "Ins", 0, 4, 2, 1, F::Thumb);
    add(".", "Del", 2, 4, 1, 1, F::RightRing);
    return keys;
}

QImage drawStandardKeyboard(const Fonts &)
{
    QImage img = canvas(kKeyboardSize, kPaper);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawTitle(p, img.width(), QStringLiteral("标准键盘指法分区图"),
              QStringLiteral("双手放在基准键上，每个手指只负责与自己颜色相同的键，击键后立即回到基准键"));

    // At this unit the keys cover 1665 by 462.5 pixels. With its rim of 18 the case ends at y =
    // 620.5, which leaves room for the hand labels before the hands start at 650.
    const double unit = 74;
    const QPointF origin((img.width() - 22.5 * unit) / 2, 140);
    // Keyboard case.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD9, 0xDB, 0xDF));
    p.drawRoundedRect(QRectF(origin.x() - 18, origin.y() - 18, 22.5 * unit + 36, 6.25 * unit + 36), 18,
                      18);
    p.setBrush(QColor(0xC9, 0xCC, 0xD1));
    p.drawRoundedRect(QRectF(origin.x() - 10, origin.y() - 10, 22.5 * unit + 20, 6.25 * unit + 20), 12,
                      12);
    drawKeys(p, standardKeyboard(), origin, unit);

    // The line between the two hands.
    QPen split(kAccent, 4, Qt::DashLine, Qt::RoundCap);
    p.setPen(split);
    const double y1 = origin.y() + 1.25 * unit, y5 = origin.y() + 5.25 * unit;
    // Between 5|6, T|Y, G|H and B|N.
    const double cuts[4] = {6, 6.5, 6.75, 7.25};
    QPolygonF line;
    // Each row adds a vertical stroke at its own cut, then a short horizontal step to the cut of
    // the next row. The cuts are the left edges of 6, Y, H and N: on the letter row Y starts at
    // 1.5 + 5 = 6.5. The line sticks out 8 pixels at the top and 4 at the bottom.
    for (int i = 0; i < 4; ++i) {
        line << QPointF(origin.x() + cuts[i] * unit, y1 + i * unit - (i == 0 ? 8 : 0))
             << QPointF(origin.x() + cuts[i] * unit, y1 + (i + 1) * unit + (i == 3 ? 4 : 0));
        if (i < 3)
            line << QPointF(origin.x() + cuts[i + 1] * unit, y1 + (i + 1) * unit);
    }
    p.drawPolyline(line);
    drawText(p, QRectF(origin.x() + 2 * unit, y5 + unit + 18, 4 * unit, 30), Qt::AlignCenter,
             QStringLiteral("◀ 左手"), sansFont(22, true), kAccent);
    drawText(p, QRectF(origin.x() + 9 * unit, y5 + unit + 18, 4 * unit, 30), Qt::AlignCenter,
             QStringLiteral("右手 ▶"), sansFont(22, true), kAccent);

    // Hands and notes.
    const double handsTop = 650, handScale = 0.9;
    drawHand(p, QPointF(90, handsTop), handScale, true);
    // The scaled hand width is subtracted so that both hands keep the same distance of 90 from
    // their edge of the picture.
    drawHand(p, QPointF(img.width() - 90 - kHandW * handScale, handsTop), handScale, false);

    // Colour legend.
    const std::array<std::pair<Finger, const char *>, 6> legend{{
        {Finger::LeftLittle, "小指"}, {Finger::LeftRing, "无名指"}, {Finger::LeftMiddle, "中指"},
        {Finger::LeftIndex, "食指"}, {Finger::Thumb, "拇指：空格键"}, {Finger::None, "不分手指的功能键"},
    }};
    double lx = 430;
    const double ly = 676;
    for (const auto &[f, name] : legend) {
        const QString text = QString::fromUtf8(name);
        const double w = QFontMetricsF(sansFont(21)).horizontalAdvance(text);
        drawKeyCap(p, QRectF(lx, ly, 36, 36), styleOf(f).fill, styleOf(f).edge);
        drawText(p, QRectF(lx + 44, ly, w + 4, 36), Qt::AlignLeft | Qt::AlignVCenter, text, sansFont(21),
                 kInk);
        // The next entry starts after the swatch with its gap (44), the measured text and 34
        // pixels of space, so names of different length stay evenly spaced.
        lx += 44 + w + 34;
    }
    drawBullets(p, QRectF(440, 740, 920, 190),
                {QStringLiteral("基准键（粗框）：左手 A S D F，右手 J K L ；。两手拇指轻放在空格键上。"),
                 QStringLiteral("F 键和 J 键上各有一条小横杠，两个食指摸到它们，就找到了基准位置。"),
                 QStringLiteral("上排、下排的键由同一手指伸出去击打，击完立即回到基准键；眼睛看屏幕，不看键盘。"),
                 QStringLiteral("大写字母：一只手的小指按住另一侧的 Shift 键，再用相应手指击字母键。")},
                22);
    return img;
}

QImage drawNumericKeypad(const Fonts &)
{
    QImage img = canvas(kNumpadSize, kPaper);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawTitle(p, img.width(), QStringLiteral("数字小键盘指法图"),
              QStringLiteral("只用右手：食指、中指、无名指各管一列，小指管最右一列，拇指管 0 键"));

    // Four by five units of 128 make the pad 512 by 640 pixels, and the caption is placed from the
    // same figures.
    const double unit = 128;
    const QPointF origin(110, 170);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC9, 0xCC, 0xD1));
    p.drawRoundedRect(QRectF(origin.x() - 14, origin.y() - 14, 4 * unit + 28, 5 * unit + 28), 16, 16);
    drawKeys(p, numericKeypad(), origin, unit);
    drawText(p, QRectF(origin.x() - 14, origin.y() + 5 * unit + 26, 4 * unit + 28, 30), Qt::AlignCenter,
             QStringLiteral("粗框为基准键 4 5 6，5 键上有小横杠"), sansFont(21), kSoftInk);

    drawHand(p, QPointF(730, 200), 1.25, false);

    // Finger table.
    struct Row { Finger f; const char *name; const char *keys; };
    // The texts repeat by hand the finger assignment made in numericKeypad, so a key moved to
    // another finger has to be changed in both places.
    const Row rows[] = {
        {Finger::RightIndex, "食指", "Num Lock  7  4  1"},
        {Finger::RightMiddle, "中指", "/  8  5  2"},
        {Finger::RightRing, "无名指", "*  9  6  3  ."},
        {Finger::RightLittle, "小指", "-  +  Enter"},
        {Finger::Thumb, "拇指", "0"},
    };
    // Five rows 104 apart: the last starts at 656 and its key list ends at 736, just above the
    // bullets at 745.
    double y = 240;
    for (const Row &r : rows) {
        drawKeyCap(p, QRectF(1075, y, 44, 44), styleOf(r.f).fill, styleOf(r.f).edge);
        drawText(p, QRectF(1130, y - 4, 120, 50), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(r.name),
                 sansFont(26, true), kInk);
        drawText(p, QRectF(1130, y + 40, 340, 40), Qt::AlignLeft | Qt::AlignVCenter,
                 QString::fromUtf8(r.keys), sansFont(26), kInk);
        y += 104;
    }

    drawBullets(p, QRectF(690, 745, 770, 140),
                {QStringLiteral("先按 Num Lock 键使指示灯亮，小键盘才输入数字；灯灭时，这些键按键上的小字作光标键和编辑键用。"),
                 QStringLiteral("食指、中指、无名指平时停在 4 5 6 上，击键后回到原位。")},
                21);
    return img;
}

// ===========================================================================
// Radical chart
// ===========================================================================

namespace {

// There is no quoting, and empty cells are kept, so a line has one cell more than it has tabs.
QStringList splitTsv(const QString &line) { return line.split(QLatin1Char('\t')); }

// Gives the decoded lines without their line ends. A file that ends in a newline yields one empty
// last line, which both table readers skip.
std::optional<QStringList> readLines(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1: %2").arg(path, f.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = f.readAll();
    // Stateless treats the input as complete, so a character cut off at the end of the file is an
    // error and is not held back for a next call.
    QStringDecoder dec(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The decoder works when its result is converted to a QString, so hasError can only be asked
    // after this assignment.
    QString text = dec(bytes);
    if (dec.hasError()) {
        *error = QStringLiteral("%1 is not valid UTF-8").arg(path);
        return std::nullopt;
    }
    // A byte order mark left in the text would stick to the first header cell, and that name would
    // no longer match.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Otherwise the last cell of each row in a CRLF file would end in a carriage return.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.split(QLatin1Char('\n'));
}

bool isOneCharacter(const QString &s) { return s.toUcs4().size() == 1; }

// Ten letters and the closing zero fill the longest row; layoutRadicalChart stops at the zero. The
// chart's legend is placed beside the last key laid out, so m has to stay last.
const char kRows[3][11] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};

}  // namespace

// Columns are found by name in the header, so the table may hold others in any order and they are
// ignored. Repeated forms are passed on, and the layout drops them per key.
std::optional<std::vector<Radical>> readRadicals(const QString &path, QString *error)
{
    const auto lines = readLines(path, error);
    if (!lines)
        return std::nullopt;
    int keyCol = -1, formCol = -1;
    std::vector<Radical> out;
    for (int n = 0; n < lines->size(); ++n) {
        const QString &line = lines->at(n);
        if (line.trimmed().isEmpty())
            continue;
        // Comment lines count only before the header; after it, a line starting with # is read as
        // data.
        if (keyCol < 0 && line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList cols = splitTsv(line);
        if (keyCol < 0) {
            keyCol = int(cols.indexOf(QStringLiteral("key")));
            formCol = int(cols.indexOf(QStringLiteral("form")));
            if (keyCol < 0 || formCol < 0) {
                *error = QStringLiteral("%1:%2: header needs the columns key and form").arg(path).arg(n + 1);
                return std::nullopt;
            }
            continue;
        }
        // A row only has to reach the two needed columns: with key at 0 and form at 1, two cells
        // are enough.
        if (cols.size() <= std::max(keyCol, formCol)) {
            *error = QStringLiteral("%1:%2: too few columns").arg(path).arg(n + 1);
            return std::nullopt;
        }
        const QString key = cols[keyCol].trimmed().toLower();
        const QString form = cols[formCol].trimmed();
        if (key.size() != 1 || key[0] < QLatin1Char('a') || key[0] > QLatin1Char('y')) {
            *error = QStringLiteral("%1:%2: bad key '%3'").arg(path).arg(n + 1).arg(key);
            return std::nullopt;
        }
        // Counted in code points, so a radical outside the basic plane, which takes two QChars,
        // still passes.
        if (!isOneCharacter(form)) {
            *error = QStringLiteral("%1:%2: form '%3' is not one character").arg(path).arg(n + 1).arg(form);
            return std::nullopt;
        }
        out.push_back({char(key[0].unicode()), form});
    }
    if (keyCol < 0) {
        *error = QStringLiteral("%1: no header row").arg(path);
        return std::nullopt;
    }
    return out;
}

// Stricter than readRadicals: the header must match exactly and the complete set of keys must be
// present. Comment lines may stand anywhere.
std::optional<std::vector<KeyInfo>> readKeyInfo(const QString &path, QString *error)
{
    const auto lines = readLines(path, error);
    if (!lines)
        return std::nullopt;
    std::vector<KeyInfo> out;
    bool header = false;
    for (int n = 0; n < lines->size(); ++n) {
        const QString &line = lines->at(n);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList cols = splitTsv(line);
        if (!header) {
            if (cols != QStringList{"key", "code", "name", "verse"}) {
                *error = QStringLiteral("%1:%2: header must be key, code, name, verse").arg(path).arg(n + 1);
                return std::nullopt;
            }
            header = true;
            continue;
        }
        // ok stays false for a wrong number of cells or a code that is not a number, so the single
        // test below rejects those cases together with the out-of-range ones.
        bool ok = false;
        KeyInfo k;
        if (cols.size() == 4 && cols[0].size() == 1) {
            // A character outside Latin-1 becomes 0 here and then fails the range check on the
            // key.
            k.key = char(cols[0][0].toLatin1());
            k.code = cols[1].toInt(&ok);
            k.name = cols[2];
            k.verse = cols[3];
        }
        // The tens digit is the zone and the units digit the position: 35 is zone 3, position 5.
        // 46 fails on its position and 61 on its zone.
        const int zone = k.code / 10, pos = k.code % 10;
        if (!ok || k.key < 'a' || k.key > 'y' || zone < 1 || zone > 5 || pos < 1 || pos > 5
            || !isOneCharacter(k.name) || k.verse.isEmpty()) {
            *error = QStringLiteral("%1:%2: bad key line").arg(path).arg(n + 1);
            return std::nullopt;
        }
        for (const KeyInfo &o : out) {
            if (o.key == k.key || o.code == k.code) {
                *error = QStringLiteral("%1:%2: key or code given twice").arg(path).arg(n + 1);
                return std::nullopt;
            }
        }
        out.push_back(k);
    }
    // With no duplicates and only 25 possible letters and 25 possible codes, a count of 25 proves
    // that each letter from a to y and each code from 11 to 55 occurs once.
    if (out.size() != 25) {
        *error = QStringLiteral("%1: %2 keys, expected 25").arg(path).arg(out.size());
        return std::nullopt;
    }
    return out;
}

namespace {

// Indexed directly by zone number, 1 to 5; entry 0 is a grey for a cell outside the zones.
const QColor kZoneFill[6] = {QColor(0xE4, 0xE5, 0xE8), QColor(0xFB, 0xDA, 0xD5), QColor(0xDA, 0xEE, 0xD2),
                             QColor(0xD6, 0xE5, 0xF6), QColor(0xFB, 0xEB, 0xC4), QColor(0xE7, 0xDC, 0xF3)};
const QColor kZoneEdge[6] = {QColor(0xA9, 0xAC, 0xB3), QColor(0xD0, 0x83, 0x78), QColor(0x79, 0xB0, 0x66),
                             QColor(0x6E, 0x97, 0xC9), QColor(0xCF, 0xA5, 0x42), QColor(0x9C, 0x83, 0xC2)};
const char *const kZoneStroke[6] = {"", "横", "竖", "撇", "捺", "折"};
const char *const kZoneStrokeSign[6] = {"", "一", "丨", "丿", "丶", "乙"};

// The pitch is the distance between neighbouring cells, so it must exceed the cell size: 180
// against 172 leaves gaps of 8 across, 278 against 268 leaves 10 down.
constexpr double kPitch = 180;
constexpr double kCellW = 172, kCellH = 268, kRowPitch = 278;
constexpr double kChartTop = 132, kChartLeft = 20;
constexpr double kNameRow = 66;  // height of the key-name row at the top of a cell
constexpr double kPad = 9;
constexpr int kNamePx = 56;

// Shared by layout and painting, since the height reserved for a verse must equal the height used:
// size 18 gives 23 pixels a line, size 14 gives 18.
double verseLine(int px) { return std::round(px * 1.3); }

// Breaks a verse into lines no wider than width: at a comma when each
// clause fits, otherwise character by character, never starting a line with
// closing punctuation.
QStringList wrapVerse(const QString &verse, const QFontMetricsF &fm, double width)
{
    const QStringList clauses = verse.split(QStringLiteral("，"));
    bool clausesFit = true;
    QStringList byClause;
    for (int i = 0; i < clauses.size(); ++i) {
        // The split removed the comma, so it is put back on each clause but the last and counts in
        // that clause's width.
        const QString c = clauses[i] + (i + 1 < clauses.size() ? QStringLiteral("，") : QString());
        clausesFit = clausesFit && fm.horizontalAdvance(c) <= width;
        byClause << c;
    }
    if (clausesFit)
        return byClause;
    QStringList lines;
    QString cur;
    static const QString closing = QStringLiteral("，）。、");
    for (QChar ch : verse) {
        // The test for an empty line guarantees progress even if one character is wider than the
        // box. Closing punctuation is added although it passes the width, so a line can come out
        // slightly too wide; the layout checks for that afterwards.
        if (!cur.isEmpty() && fm.horizontalAdvance(cur + ch) > width && !closing.contains(ch)) {
            lines << cur;
            cur.clear();
        }
        cur += ch;
    }
    if (!cur.isEmpty())
        lines << cur;
    return lines;
}

// The upper bound is tried first. The lower one is used even when some key does not fit at it.
constexpr int kRadicalMaxPx = 38, kRadicalMinPx = 16;

// Flows the radicals into area, left to right and top to bottom, at pixel
// size px. Nothing when they do not fit, unless overflow is allowed.
std::optional<std::vector<PlacedGlyph>> flowRadicals(const QStringList &forms, const QRectF &area, int px,
                                                     const Fonts &fonts, bool overflow = false)
{
    std::vector<PlacedGlyph> placed;
    const double step = px * 1.1, line = px * 1.2;
    // The first glyph needs px and each further one a step. In the 154 pixels inside a cell, size
    // 38 gives int(116 / 41.8) + 1 = 3 glyphs a line. The max keeps one per line in a very narrow
    // area and so avoids a division by zero below.
    const int perLine = std::max(1, int((area.width() - px) / step) + 1);
    // Rounds up: seven forms at three a line need (7 + 2) / 3 = 3 lines, and no forms need none.
    const int lines = int((forms.size() + perLine - 1) / perLine);
    // The small allowance keeps floating-point rounding from refusing an exact fit.
    if (!overflow && lines * line > area.height() + 0.01)
        return std::nullopt;
    // Spread the columns over the full width.
    const double gap = perLine > 1 ? (area.width() - px) / (perLine - 1) : 0;
    for (int n = 0; n < forms.size(); ++n) {
        // The gap was stretched so that the last column ends at the right edge: at size 38 the
        // three columns start at 0, 58 and 116 of 154.
        const double x = area.left() + (n % perLine) * gap;
        const double y = area.top() + (n / perLine) * line;
        placed.push_back({forms[n], QRectF(x, y, px, line), fonts.familyFor(forms[n]), px});
    }
    return placed;
}

}  // namespace

// Works in passes: place the cells, then fix each key's name, verse band and free area, then
// choose one radical size for the whole chart, and only then place the radicals. The size depends
// on the tightest key, so no radical can be placed before all areas are known.
ChartLayout layoutRadicalChart(const std::vector<Radical> &radicals, const std::vector<KeyInfo> &keys,
                               const Fonts &fonts)
{
    ChartLayout out;
    out.size = kChartSize;
    for (int row = 0; row < 3; ++row) {
        // The rows are shifted as on a keyboard, here by 0, 45 and 135 pixels.
        const double offset = (row == 0 ? 0.0 : row == 1 ? 0.25 : 0.75) * kPitch;
        for (int col = 0; kRows[row][col]; ++col) {
            ChartKey ck;
            ck.key = kRows[row][col];
            ck.cell = QRectF(kChartLeft + offset + col * kPitch, kChartTop + row * kRowPitch, kCellW, kCellH);
            out.keys.push_back(ck);
        }
    }

    std::vector<QStringList> forms_;  // the drawable radicals of each key with a code
    for (ChartKey &ck : out.keys) {
        const auto info = std::find_if(keys.begin(), keys.end(), [&](const KeyInfo &k) { return k.key == ck.key; });
        const QRectF inner = ck.cell.adjusted(kPad, kPad, -kPad, -kPad);
        if (info == keys.end()) {
            // The learning key Z: no radicals.
            ck.name = QStringLiteral("学习键");
            ck.verse = QStringLiteral("不知道某个字根时，可用 Z 代替它");
            ck.verseSize = 17;
            const QFontMetricsF fm(sansFont(ck.verseSize));
            const int lines = int(wrapVerse(ck.verse, fm, inner.width()).size());
            const double h = lines * verseLine(ck.verseSize) + 10;
            ck.verseBox = QRectF(ck.cell.left(), ck.cell.bottom() - h - 6, ck.cell.width(), h + 6);
            continue;
        }
        ck.code = info->code;
        ck.zone = info->code / 10;
        ck.name = info->name;
        ck.verse = info->verse;

        // The key name, large, in the top-left corner.
        const QString nameFamily = fonts.familyFor(ck.name);
        // The name has to be the first glyph of the key, because drawRadicalChart paints glyph 0
        // in bold and in the accent colour.
        if (!nameFamily.isEmpty()) {
            const QFontMetricsF fm(font(nameFamily, kNamePx));
            ck.glyphs.push_back({ck.name, QRectF(inner.left(), inner.top(), fm.horizontalAdvance(ck.name), kNameRow),
                                 nameFamily, kNamePx});
        }
        const double top = inner.top() + kNameRow + 2;

        // The verse band at the bottom: as large as fits in three lines.
        QStringList verseLines;
        for (int px = 18; px >= 14; --px) {
            ck.verseSize = px;
            const QFontMetricsF fm(sansFont(px));
            verseLines = wrapVerse(ck.verse, fm, inner.width());
            // The line count alone is not enough, since closing punctuation may hang over the
            // width. If no size passes, the loop ends with the wrapping for 14, however many lines
            // that takes.
            const bool narrow = std::all_of(verseLines.begin(), verseLines.end(),
                                            [&](const QString &l) { return fm.horizontalAdvance(l) <= inner.width(); });
            if (verseLines.size() <= 3 && narrow)
                break;
        }
        // The band is the text plus 16 pixels, 8 above the first line and 8 below the last,
        // matching the offset used in painting. Three lines at size 18 make 3 * 23 + 16 = 85.
        const double vh = verseLines.size() * verseLine(ck.verseSize) + 10;
        ck.verseBox = QRectF(ck.cell.left(), ck.cell.bottom() - vh - 6, ck.cell.width(), vh + 6);

        // The other radicals of the key, flowed into the space between,
        // as large as they fit.
        QStringList forms;
        for (const Radical &r : radicals) {
            // The name is already shown large, and a form repeated on the same key is shown once.
            if (r.key != ck.key || r.form == ck.name || forms.contains(r.form))
                continue;
            if (!fonts.canDraw(r.form)) {
                // Kept as "key:form", such as g:王, so the caller can report what the chart leaves
                // out; an omission does not make the layout fail.
                const QString entry = QStringLiteral("%1:%2").arg(QChar(ck.key), r.form);
                if (!out.omitted.contains(entry))
                    out.omitted << entry;
                continue;
            }
            forms << r.form;
        }
        // Runs from 2 pixels under the name row to 4 above the verse band. A band of 85 leaves 268
        // - 77 - 85 - 4 = 102 pixels, which takes two lines of size 38, or six radicals.
        ck.radicalArea = QRectF(inner.left(), top, inner.width(), ck.verseBox.top() - 4 - top);
        forms_.push_back(forms);
    }

    // One size for the radicals of every key: the largest at which all fit.
    int px = kRadicalMaxPx;
    for (; px > kRadicalMinPx; px -= 1) {
        // Advances only for keys with a code, because forms_ has no entry for the learning key.
        // Counting the cells themselves would pair radicals with the wrong key.
        size_t i = 0;
        bool all = true;
        for (const ChartKey &ck : out.keys)
            if (ck.code)
                all = all && flowRadicals(forms_[i++], ck.radicalArea, px, fonts).has_value();
        if (all)
            break;
    }
    size_t i = 0;
    for (ChartKey &ck : out.keys) {
        if (!ck.code)
            continue;
        auto placed = flowRadicals(forms_[i++], ck.radicalArea, px, fonts);
        // Reached only at the smallest size, which was never tested. The index has already moved
        // on, hence i - 1. With overflow allowed the result always holds a value, so the
        // dereference below is valid.
        if (!placed)
            placed = flowRadicals(forms_[i - 1], ck.radicalArea, px, fonts, true);
        ck.glyphs.insert(ck.glyphs.end(), placed->begin(), placed->end());
    }

    // Such radicals have no cell to go to. They are listed and not dropped silently, and writeAll
    // treats a non-empty list as an error.
    for (const Radical &r : radicals) {
        if (std::none_of(keys.begin(), keys.end(), [&](const KeyInfo &k) { return k.key == r.key; }))
            out.unknownKey << QStringLiteral("%1:%2").arg(QChar(r.key), r.form);
    }
    return out;
}

QImage drawRadicalChart(const ChartLayout &layout, const Fonts &)
{
    QImage img = canvas(layout.size, kPaper);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawTitle(p, img.width(), QStringLiteral("五笔字型字根表（86版）"),
              QStringLiteral("每键左上角大字为键名字，右上角为字母和区位号；中间是该键的字根，下方是字根助记词"));

    for (const ChartKey &ck : layout.keys) {
        const QColor fill = kZoneFill[ck.zone], edge = kZoneEdge[ck.zone];
        p.setPen(QPen(edge, 2));
        p.setBrush(fill.lighter(104));
        p.drawRoundedRect(ck.cell, 12, 12);
        // Verse band.
        QPainterPath band;
        // Cutting the rounded cell with the verse box gives a band whose lower corners follow the
        // cell and whose upper edge is straight.
        band.addRoundedRect(ck.cell, 12, 12);
        QPainterPath clip;
        clip.addRect(ck.verseBox);
        p.setPen(Qt::NoPen);
        p.setBrush(fill.darker(108));
        p.drawPath(band.intersected(clip));
        // The band has covered the inner half of the border, so the outline is drawn a second time
        // without a fill.
        p.setPen(QPen(edge, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(ck.cell, 12, 12);

        const QRectF inner = ck.cell.adjusted(kPad, kPad, -kPad, -kPad);
        // Letter and zone-position code in the top-right corner.
        drawText(p, QRectF(inner.right() - 60, inner.top() - 4, 60, 40), Qt::AlignRight | Qt::AlignTop,
                 QString(QChar(ck.key)).toUpper(), font(Fonts::latin(), 32, true), kInk);
        if (ck.code)
            drawText(p, QRectF(inner.right() - 60, inner.top() + 38, 60, 24), Qt::AlignRight | Qt::AlignTop,
                     QString::number(ck.code), sansFont(19), kSoftInk);

        const QFontMetricsF vfm(sansFont(ck.verseSize));
        // Breaks the verse again with the size and width the layout used. If either differed here,
        // the line count might no longer match the band's height.
        const QStringList lines = wrapVerse(ck.verse, vfm, inner.width());
        double y = ck.verseBox.top() + 8;
        for (const QString &l : lines) {
            // The box is 4 pixels wider than the inner cell on each side, which gives overhanging
            // punctuation some room.
            drawText(p, QRectF(inner.left() - 4, y, inner.width() + 8, verseLine(ck.verseSize)), Qt::AlignCenter, l,
                     sansFont(ck.verseSize), kInk);
            y += verseLine(ck.verseSize);
        }

        if (!ck.code) {
            drawText(p, QRectF(inner.left(), inner.top() + 60, inner.width(), 80), Qt::AlignCenter, ck.name,
                     sansFont(38, true), kSoftInk);
            continue;
        }
        for (size_t i = 0; i < ck.glyphs.size(); ++i) {
            const PlacedGlyph &g = ck.glyphs[i];
            QFont f = font(g.family, g.pixelSize, i == 0);
            // Replaces the strategy set by font(), so that the glyph comes from the family the
            // layout found to cover it and not from a merged one.
            f.setStyleStrategy(QFont::NoFontMerging);
            drawText(p, g.box, Qt::AlignCenter, g.text, f, i == 0 ? kAccent : kInk);
        }
    }

    // Zone legend in the free space right of M.
    const ChartKey &m = layout.keys.back();
    // The bottom row is the shortest, so the space right of its last key is free. This needs a
    // layout that holds at least one key.
    const QRectF legend(m.cell.right() + 26, m.cell.top() + 4, img.width() - m.cell.right() - 40, m.cell.height());
    drawText(p, QRectF(legend.left(), legend.top(), legend.width(), 34), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("五个区（按起笔）"), sansFont(22, true), kInk);
    // These letters are typed in and not taken from the key table, so they have to agree with its
    // codes: G F D S A are 11 to 15.
    const char *zoneKeys[6] = {"", "G F D S A", "H J K L M", "T R E W Q", "Y U I O P", "N B V C X"};
    for (int z = 1; z <= 5; ++z) {
        const double y = legend.top() + 42 + (z - 1) * 42;
        p.setPen(QPen(kZoneEdge[z], 2));
        p.setBrush(kZoneFill[z]);
        p.drawRoundedRect(QRectF(legend.left(), y, 34, 34), 7, 7);
        drawText(p, QRectF(legend.left(), y, 34, 34), Qt::AlignCenter, QString::number(z), sansFont(20, true),
                 kInk);
        drawText(p, QRectF(legend.left() + 44, y, legend.width() - 44, 34), Qt::AlignLeft | Qt::AlignVCenter,
                 QStringLiteral("%1 %2  %3").arg(QString::fromUtf8(kZoneStroke[z]), QString::fromUtf8(kZoneStrokeSign[z]),
                                                QString::fromUtf8(zoneKeys[z])),
                 sansFont(20), kInk);
    }
    return img;
}

// ===========================================================================
// RTF
// ===========================================================================

namespace {

// Page width less both margins, in twentieths of a point: 11906 - 3062 = 8844. makeRtf writes the
// same figures for the page, so they must change together.
constexpr int kTextWidthTwips = 11906 - 2 * 1531;

// Appends text with RTF escapes: ASCII as is, every other character as
// \uN followed by its two GBK bytes for readers that ignore \u.
bool appendText(QByteArray &out, const QString &text, QString *error)
{
    QStringEncoder enc("GB18030", QStringConverter::Flag::Stateless);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const ushort u = c.unicode();
        // These three have a meaning in RTF and would open or close groups if written bare.
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u >= 0x20 && u < 0x7F) {
            out += char(u);
        } else if (u == '\t') {
            // The space ends the control word and is swallowed by the reader; without it,
            // following letters would be read as part of the word.
            out += "\\tab ";
        } else {
            const QByteArray gbk = enc.encode(QString(c));
            // The header announces exactly two fallback bytes per character, so one-byte and
            // four-byte results are refused. That also stops control characters other than the
            // tab. Half of a surrogate pair cannot be encoded alone.
            if (c.isSurrogate() || enc.hasError() || gbk.size() != 2) {
                *error = QStringLiteral("character '%1' (U+%2) is not in GBK")
                             .arg(QString(c))
                             .arg(u, 4, 16, QLatin1Char('0'));
                return false;
            }
            out += "\\u" + QByteArray::number(qint16(u));
            for (char b : gbk)
                out += "\\'" + QByteArray::number(uchar(b), 16).rightJustified(2, '0');
        }
    }
    return true;
}

// Inline markup: **bold**.
bool appendInline(QByteArray &out, const QString &text, QString *error)
{
    // Marks in pairs give an odd number of parts, with the bold ones at odd positions: "a **b** c"
    // splits into three and part 1 is bold. A single mark gives two parts and is refused.
    const QStringList parts = text.split(QStringLiteral("**"));
    if (parts.size() % 2 == 0) {
        *error = QStringLiteral("unbalanced ** in: %1").arg(text);
        return false;
    }
    for (int i = 0; i < parts.size(); ++i) {
        if (i % 2) {
            // The braces limit the bold to this group, so the formatting around it returns by
            // itself.
            out += "{\\b ";
            if (!appendText(out, parts[i], error))
                return false;
            out += "}";
        } else if (!appendText(out, parts[i], error)) {
            return false;
        }
    }
    return true;
}

QStringList tableCells(const QString &line)
{
    QString s = line.trimmed();
    // Drops the leading bar without checking it, so the line has to start with one. "| a | b |"
    // becomes the cells a and b; an empty cell in between is kept, and a bar cannot be escaped.
    s = s.mid(1);
    if (s.endsWith(QLatin1Char('|')))
        s.chop(1);
    QStringList cells = s.split(QLatin1Char('|'));
    for (QString &c : cells)
        c = c.trimmed();
    return cells;
}

// The first row is the heading and fixes the number of columns, so rows must not be empty. On
// failure the output may already hold some rows; makeRtf then returns nothing.
bool appendTable(QByteArray &out, const QList<QStringList> &rows, QString *error)
{
    const int n = int(rows.first().size());
    // Column widths in proportion to the widest cell of each column, counting
    // a Chinese character as two letters.
    std::vector<int> weight(size_t(n), 4);
    for (const QStringList &row : rows)
        for (int c = 0; c < std::min(n, int(row.size())); ++c) {
            int w = 0;
            // The bold marks are not printed, so they must not widen the column.
            const QString shown = QString(row[c]).remove(QStringLiteral("**"));
            for (QChar ch : shown)
                w += ch.unicode() < 0x80 ? 1 : 2;
            // The old weight as the lower bound makes this a running maximum, and 36 caps it so
            // that a long verse cannot squeeze the other columns: 30 Chinese characters ask for 62
            // and get 36.
            weight[size_t(c)] = std::clamp(w + 2, weight[size_t(c)], 36);
        }
    int total = 0;
    for (int w : weight)
        total += w;
    std::vector<int> right;
    int acc = 0;
    for (int w : weight) {
        acc += w;
        // RTF wants right edges and not widths. Dividing the running sum keeps rounding from
        // piling up: weights 6, 10 and 36 give edges at 997, 2659 and 8644, the last being exactly
        // the table's width.
        right.push_back(acc * (kTextWidthTwips - 200) / total);
    }
    for (int r = 0; r < rows.size(); ++r) {
        if (rows[r].size() != n) {
            *error = QStringLiteral("table row %1 has %2 cells, the heading %3").arg(r + 1).arg(rows[r].size()).arg(n);
            return false;
        }
        // RTF describes a row's cells before their contents, so the complete definition is
        // repeated for each row. \trhdr on the first row lets a reader repeat the heading on a new
        // page.
        out += "\\trowd\\trgaph100\\trleft0\\trqc";
        if (r == 0)
            out += "\\trhdr";
        for (int c = 0; c < n; ++c) {
            // Colour 3 for the borders and 4 for the heading's background are positions in the
            // colour table that makeRtf writes.
            out += "\\clvertalc\\clbrdrt\\brdrs\\brdrw10\\brdrcf3\\clbrdrl\\brdrs\\brdrw10\\brdrcf3"
                   "\\clbrdrb\\brdrs\\brdrw10\\brdrcf3\\clbrdrr\\brdrs\\brdrw10\\brdrcf3";
            if (r == 0)
                out += "\\clcbpat4";
            out += "\\cellx" + QByteArray::number(right[size_t(c)]);
        }
        out += "\n";
        for (int c = 0; c < n; ++c) {
            // Cells in wide columns read better from the left; narrow columns and the heading row
            // are centred.
            out += weight[size_t(c)] > 16 && r > 0 ? "\\pard\\intbl\\ql" : "\\pard\\intbl\\qc";
            out += "\\sb40\\sa40\\f0\\fs22 ";
            if (r == 0)
                out += "\\b ";
            if (!appendInline(out, rows[r][c], error))
                return false;
            if (r == 0)
                out += "\\b0";
            out += "\\cell\n";
        }
        out += "\\row\n";
    }
    // \pard leaves table mode, and the empty paragraph sets the table apart from what follows.
    out += "\\pard\\sa120\\par\n";
    return true;
}

}  // namespace

// Produces the bar markup that makeRtf reads as a table, so the rows pass through the same
// escaping as the rest. The placeholder has to start its line to be recognised as a table, and a
// name or verse must not contain a bar. Text without the placeholder comes back unchanged.
QString expandIntro(const QString &source, const std::vector<KeyInfo> &keys)
{
    QString table = QStringLiteral("| 键 | 区位号 | 键名 | 字根助记词 |");
    for (const KeyInfo &k : keys)
        table += QStringLiteral("\n| %1 | %2 | %3 | %4 |")
                     .arg(QString(QChar(k.key)).toUpper())
                     .arg(k.code)
                     .arg(k.name, k.verse);
    return QString(source).replace(QStringLiteral("{{verses}}"), table);
}

QStringList sectionHeadings(const QString &source)
{
    QStringList out;
    // The space after the marks is part of the test, so headings with one or three marks are not
    // listed.
    for (const QString &line : source.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("## ")))
            out << line.mid(3).trimmed();
    return out;
}

// Reads the markup line by line, holding back an unfinished paragraph or table until a line of
// another kind ends it. At most one of the two is pending at a time. The first fault gives an
// empty optional, so a half-built document is never handed out.
std::optional<QByteArray> makeRtf(const QString &source, QString *error)
{
    QByteArray out;
    // Fonts: 宋体 for the text, 黑体 for headings; names in GBK.
    out += "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052\\uc2\n"
           "{\\fonttbl{\\f0\\fnil\\fcharset134\\fprq2 \\'cb\\'ce\\'cc\\'e5;}"
           "{\\f1\\fnil\\fcharset134\\fprq2 \\'ba\\'da\\'cc\\'e5;}}\n"
           "{\\colortbl;\\red0\\green0\\blue0;\\red150\\green30\\blue30;\\red120\\green120\\blue120;"
           "\\red242\\green232\\blue220;}\n";
    const QStringList lines = QString(source).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split('\n');
    QString title;
    for (const QString &l : lines)
        if (l.startsWith(QStringLiteral("# "))) {
            title = l.mid(2).trimmed();
            break;
        }
    if (title.isEmpty()) {
        *error = QStringLiteral("the text has no title line (# ...)");
        return std::nullopt;
    }
    out += "{\\info{\\title ";
    if (!appendText(out, title, error))
        return std::nullopt;
    // The side margins of 1531 and the width of 11906 are the figures behind kTextWidthTwips.
    out += "}}\n\\paperw11906\\paperh16838\\margl1531\\margr1531\\margt1440\\margb1440\\viewkind1\n";

    QString para;
    QList<QStringList> table;
    auto flushPara = [&]() -> bool {
        // Runs of blank lines therefore add no empty paragraphs.
        if (para.isEmpty())
            return true;
        // The text is 12 points high, as \fs counts half points, and the indent of 480 twips is 24
        // points, which is two full-width characters.
        out += "\\pard\\plain\\fi480\\sa120\\sl360\\slmult1\\qj\\f0\\fs24 ";
        const bool ok = appendInline(out, para, error);
        out += "\\par\n";
        para.clear();
        return ok;
    };
    auto flushTable = [&]() -> bool {
        if (table.isEmpty())
            return true;
        const bool ok = appendTable(out, table, error);
        table.clear();
        return ok;
    };
    struct Block {
        const char *prefix, *open, *close;
        bool markup;  // whether **bold** is read inside
    };
    // The space in each prefix keeps "# " from matching a line that starts with "## ", so the
    // order of the entries does not matter. Headings are bold throughout and read no markup; **
    // inside one would be printed as it stands.
    static const Block blocks[] = {
        {"# ", "\\pard\\plain\\qc\\sb120\\sa360\\f1\\fs40\\b ", "\\b0\\par\n", false},
        {"## ", "\\pard\\plain\\keepn\\sb360\\sa160\\f1\\fs30\\b\\cf2 ", "\\cf0\\b0\\par\n", false},
        {"- ", "\\pard\\plain\\li720\\fi-300\\sa80\\sl340\\slmult1\\f0\\fs24 \\bullet\\tab ", "\\par\n", true},
    };
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        const bool tableRow = line.startsWith(QLatin1Char('|'));
        // The table goes out before this line is handled, which keeps the output in source order.
        // Adjacent table rows do not reach the flush and collect into one table.
        if (!tableRow && !flushTable())
            return std::nullopt;
        const auto block = std::find_if(std::begin(blocks), std::end(blocks),
                                        [&](const Block &b) { return line.startsWith(QLatin1String(b.prefix)); });
        if (line.isEmpty() || tableRow || block != std::end(blocks)) {
            if (!flushPara())
                return std::nullopt;
        }
        if (tableRow) {
            table << tableCells(line);
        } else if (block != std::end(blocks)) {
            out += block->open;
            const QString body = line.mid(qsizetype(std::strlen(block->prefix)));
            if (!(block->markup ? appendInline(out, body, error) : appendText(out, body, error)))
                return std::nullopt;
            out += block->close;
        } else {
            // Lines of a paragraph are joined without a space, as Chinese text needs; English
            // words on either side of a line break would run together.
            para += line;
        }
    }
    // A paragraph or table that runs to the end of the text has no following line to end it.
    if (!flushPara() || !flushTable())
        return std::nullopt;
    out += "}\n";
    return out;
}

// ===========================================================================
// All four
// ===========================================================================

QByteArray encodeJpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, "jpeg");
    w.setQuality(kJpegQuality);
    // Optimised coding tables shrink the file without changing the picture.
    w.setOptimizedWrite(true);
    w.setProgressiveScanWrite(false);
    // An empty array tells the caller that encoding failed.
    if (!w.write(image))
        return {};
    return bytes;
}

namespace {

bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    // QSaveFile writes to a temporary file and puts it in place on commit. If opening or writing
    // fails, commit is not reached and a file already at path keeps its content.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

}  // namespace

bool writeAll(const Inputs &in, const QString &dir, QString *error, ChartLayout *layoutOut)
{
    const Fonts fonts;
    // The Fonts constructor skips a missing family silently, so this is where a missing one
    // becomes an error. AR PL UMing CN is not checked, as it only adds coverage.
    for (const QString &family : {Fonts::serif(), Fonts::sans(), Fonts::latin()}) {
        if (!QFontDatabase::hasFamily(family)) {
            *error = QStringLiteral("the font %1 is missing (fonts-noto-cjk, fonts-dejavu-core)").arg(family);
            return false;
        }
    }
    const auto keys = readKeyInfo(in.keys, error);
    if (!keys)
        return false;
    const auto radicals = readRadicals(in.radicals, error);
    if (!radicals)
        return false;
    QFile introFile(in.intro);
    if (!introFile.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1").arg(in.intro);
        return false;
    }
    // Built before anything is drawn, so a character outside GBK or an unbalanced bold mark in the
    // text stops the run early.
    const auto rtf = makeRtf(expandIntro(QString::fromUtf8(introFile.readAll()), *keys), error);
    if (!rtf)
        return false;

    const ChartLayout layout = layoutRadicalChart(*radicals, *keys, fonts);
    if (!layout.unknownKey.isEmpty()) {
        *error = QStringLiteral("radicals on keys without a key name: %1").arg(layout.unknownKey.join(' '));
        return false;
    }
    // Filled before writing begins, so the caller has the layout even if a file cannot be saved. A
    // null pointer means the caller does not want it.
    if (layoutOut)
        *layoutOut = layout;

    // A directory that could not be created shows up as an error from the first writeFile.
    QDir().mkpath(dir);
    const QString base = dir + QLatin1Char('/');
    // The chain stops at the first failure, with its message in error; files saved before it
    // remain, and the pictures after it are not even drawn.
    return writeFile(base + QString::fromUtf8(kKeyboardFile), encodeJpeg(drawStandardKeyboard(fonts)), error)
        && writeFile(base + QString::fromUtf8(kNumpadFile), encodeJpeg(drawNumericKeypad(fonts)), error)
        && writeFile(base + QString::fromUtf8(kChartFile), encodeJpeg(drawRadicalChart(layout, fonts)), error)
        && writeFile(base + QString::fromUtf8(kIntroFile), *rtf, error);
}

}  // namespace refdocs
