#include "app/Controls.h"

#include <QButtonGroup>
#include <QFontInfo>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>
#include <QStyle>
#include <QVarLengthArray>

#include <cmath>

TLabel::TLabel(QWidget *parent, bool autoSize) : QLabel(parent), AutoSize(autoSize)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextFormat(Qt::PlainText);
}

void TLabel::setCaption(const QString &text)
{
    if (text == this->text())
        return;
    setText(text);
    if (!AutoSize)
        return;
    // A caption drawn from glyph images is one line as wide as its advances:
    // one of the same width and font takes the size found for the last one
    // (a new practice item is mostly one character of the same width), which
    // spares laying the big text out again.
    if (shapeCaption()) {
        qreal width = 0;
        for (const QPointF &a : std::as_const(m_advances))
            width += a.x();
        if (m_sized.valid && m_sized.font == font() && m_sized.width == width && m_sized.size == size())
            return;
        adjustSize();
        m_sized = {true, font(), width, size()};
        return;
    }
    adjustSize();
}

void TLabel::setFontSize(const QFont &font)
{
    setFont(font);
    if (AutoSize)
        adjustSize();
}

namespace {

struct GlyphKey {
    QString face;
    qreal pixels;
    quint32 glyph;
    QRgb colour;
    bool operator==(const GlyphKey &o) const
    {
        return glyph == o.glyph && pixels == o.pixels && colour == o.colour && face == o.face;
    }
};

size_t qHash(const GlyphKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.face, k.pixels, k.glyph, k.colour);
}

// A rendered glyph in its colour, and where it sits against the pen position
// on the baseline (device pixels).
struct GlyphImage {
    QImage image;
    QPoint offset;
};

// Glyph images kept across labels, by bytes (16 MB: some hundred and twenty
// 200-px glyphs, among them every item on screen and every item drawn ahead).
QCache<GlyphKey, GlyphImage> &glyphImages()
{
    static QCache<GlyphKey, GlyphImage> cache(16 * 1024 * 1024);
    return cache;
}

constexpr int GlyphBandRows = 64;

const GlyphImage *glyphImage(const QRawFont &font, quint32 glyph, const QColor &colour)
{
    const GlyphKey key{font.familyName() + QLatin1Char('/') + font.styleName(), font.pixelSize(), glyph,
                       colour.rgba()};
    if (const GlyphImage *hit = glyphImages().object(key))
        return hit;
    QImage alpha = font.alphaMapForGlyph(glyph, QRawFont::PixelAntialiasing);
    // Each byte of the map is the glyph's coverage of its pixel: read as an
    // alpha-only image it paints in black; another colour is filled through it.
    if (alpha.isNull() || !alpha.reinterpretAsFormat(QImage::Format_Alpha8))
        return nullptr;
    auto *g = new GlyphImage;
    // FreeType's image covers the glyph's box, whose top-left is the bounding
    // rectangle's corner rounded outwards.
    const QRectF box = font.boundingRect(glyph);
    g->offset = QPoint(int(std::floor(box.left())), int(std::floor(box.top())));
    if (colour == QColor(Qt::black)) {
        // Premultiplied black with the coverage as alpha: the raster engine
        // blends this format with its fast routines (not so an alpha map).
        g->image = alpha.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } else {
        g->image = QImage(alpha.size(), QImage::Format_ARGB32_Premultiplied);
        g->image.fill(Qt::transparent);
        QPainter p(&g->image);
        p.drawImage(0, 0, alpha);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(g->image.rect(), colour);
    }
    const int cost = std::max<int>(1, int(g->image.sizeInBytes()));
    glyphImages().insert(key, g, cost);
    return glyphImages().object(key);
}

} // namespace

void TLabel::updateRawFont()
{
    const QFont f = font();
    const qreal scale = devicePixelRatioF();
    if (f == m_rawFor && scale == m_rawScale)
        return;
    m_rawFor = f;
    m_rawScale = scale;
    m_rawFont = QRawFont::fromFont(f);
    const qreal pixels = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
    if (m_rawFont.isValid())
        m_rawFont.setPixelSize(pixels * scale);
    m_shaped.clear();
    m_shapedOk = false;
}

bool TLabel::shape(const QString &text, QList<quint32> &glyphs, QList<QPointF> &advances) const
{
    if (!m_rawFont.isValid() || m_rawFont.pixelSize() < GlyphImageMinPixels * m_rawScale || text.isEmpty())
        return false;
    for (QChar ch : text)
        if (ch.unicode() < 32 || ch.isSpace())
            return false; // several lines or spacing: QLabel lays those out
    glyphs = m_rawFont.glyphIndexesForString(text);
    if (glyphs.isEmpty() || glyphs.contains(0u))
        return false; // a glyph from another font: QLabel falls back for it
    advances = m_rawFont.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    return advances.size() == glyphs.size();
}

bool TLabel::shapeCaption()
{
    updateRawFont();
    const QString caption = text();
    if (caption == m_shaped && !caption.isEmpty())
        return m_shapedOk;
    m_shaped = caption;
    m_shapedOk = shape(caption, m_glyphs, m_advances);
    return m_shapedOk;
}

QColor TLabel::textColour() const
{
    return palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole());
}

void TLabel::prepareCaption(const QString &text)
{
    updateRawFont();
    QList<quint32> glyphs;
    QList<QPointF> advances;
    if (!shape(text, glyphs, advances))
        return;
    const QColor colour = textColour();
    for (quint32 glyph : std::as_const(glyphs))
        glyphImage(m_rawFont, glyph, colour);
}

bool TLabel::drawsFromGlyphImages()
{
    return shapeCaption();
}

void TLabel::paintEvent(QPaintEvent *event)
{
    if (!shapeCaption()) {
        QLabel::paintEvent(event);
        return;
    }
    const QColor colour = textColour();
    // Copies (the images are shared, not duplicated): a glyph put into the
    // cache may push out one taken before it.
    QVarLengthArray<GlyphImage, 4> images;
    for (quint32 glyph : std::as_const(m_glyphs)) {
        const GlyphImage *g = glyphImage(m_rawFont, glyph, colour);
        if (!g) {
            QLabel::paintEvent(event);
            return;
        }
        images.append(*g);
    }
    QPainter p(this);
    const qreal scale = m_rawScale;
    const QRect area = contentsRect();
    qreal x = area.left() * scale;
    const qreal baseline = area.top() * scale + std::round(m_rawFont.ascent());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const QImage &image = images[i].image;
        const QPointF at((std::round(x) + images[i].offset.x()) / scale, (baseline + images[i].offset.y()) / scale);
        // In bands of at most 64 rows: the raster engine hands a blend of
        // more rows to its worker threads, and waking them costs more than
        // blending one glyph.
        for (int top = 0; top < image.height(); top += GlyphBandRows) {
            const QRect band(0, top, image.width(), std::min(GlyphBandRows, image.height() - top));
            p.drawImage(QRectF(at + QPointF(0, top / scale), QSizeF(band.size()) / scale), image, band);
        }
        x += m_advances[i].x();
    }
}

TRadioGroup::TRadioGroup(QWidget *parent, const QString &caption, const QStringList &items, int columns)
    : QGroupBox(caption, parent), m_group(new QButtonGroup(this)), m_columns(columns)
{
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new TRadioItem(items[i], this);
        m_group->addButton(button, i);
        m_items.append(button);
    }
    layoutItems();
}

int TRadioGroup::ItemIndex() const
{
    return m_group->checkedId();
}

void TRadioGroup::setItemIndex(int index)
{
    if (index < 0 || index >= m_items.size()) {
        if (auto *b = m_group->checkedButton()) {
            m_group->setExclusive(false);
            b->setChecked(false);
            m_group->setExclusive(true);
        }
        return;
    }
    m_items[index]->setChecked(true);
}

QRadioButton *TRadioGroup::item(int index) const
{
    return m_items.value(index);
}

void TRadioGroup::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    layoutItems();
}

namespace {
// The band at the top of a radio group that holds its caption; the frame's
// top edge runs through its middle. Four rows of items fill the rest of the
// designed 97 px, 18 px each.
constexpr int GroupCaptionBand = 22;

// The font, from `font` down, whose ink of `text` is no taller than `height`.
QFont inkFitted(const QFont &font, const QString &text, qreal height)
{
    QFont f = font;
    int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    for (; pixels > 6; --pixels) {
        f.setPixelSize(pixels);
        if (QFontMetricsF(f).tightBoundingRect(text).height() <= height)
            break;
    }
    return f;
}

// Draws `text` from `left` with its ink centred between `top` and `bottom`,
// at most `room` high; returns the ink's box.
QRectF drawInkCentred(QPainter &p, const QFont &font, const QString &text, qreal left, qreal top, qreal bottom,
                      qreal room)
{
    const QFont f = inkFitted(font, text, room);
    const QRectF ink = QFontMetricsF(f).tightBoundingRect(text);
    const qreal baseline = top + (bottom - top - ink.height()) / 2 - ink.top();
    p.setFont(f);
    p.drawText(QPointF(left, baseline), text);
    return ink.translated(left, baseline);
}
} // namespace

TRadioItem::TRadioItem(const QString &caption, QWidget *parent) : QRadioButton(caption, parent) {}

bool TRadioItem::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void TRadioItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    QStyleOptionButton indicator = option;
    indicator.rect = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, this);
    style()->drawPrimitive(QStyle::PE_IndicatorRadioButton, &indicator, &p, this);
    const QRect contents = style()->subElementRect(QStyle::SE_RadioButtonContents, &option, this);
    p.setPen(option.palette.color(QPalette::WindowText));
    // A pixel of the row's own above and below the ink: the caption never
    // touches its neighbours.
    const QRectF ink = drawInkCentred(p, font(), text(), contents.left(), 0, height(), height() - 2);
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = ink.toAlignedRect().adjusted(-1, -1, 1, 1) & rect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

void TRadioGroup::layoutItems()
{
    // Items fill the first column from the top, then the next; each has a
    // row of its own, and the rows do not overlap.
    if (m_items.isEmpty())
        return;
    const int rows = (int(m_items.size()) + m_columns - 1) / m_columns;
    const QRect area = rect().adjusted(8, GroupCaptionBand, -2, -3);
    const int colWidth = area.width() / m_columns;
    const int rowHeight = std::max(1, area.height() / rows);
    for (int i = 0; i < m_items.size(); ++i) {
        const int col = i / rows, row = i % rows;
        m_items[i]->setGeometry(area.left() + col * colWidth, area.top() + row * rowHeight, colWidth, rowHeight);
    }
}

void TRadioGroup::paintEvent(QPaintEvent *)
{
    // A compact etched frame with the caption set into its top edge, so four
    // rows of items fit the group's designed height.
    QPainter p(this);
    const int y = GroupCaptionBand / 2;
    const QRect frame = rect().adjusted(0, y, -1, -1);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(frame);
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(frame.adjusted(1, 1, 1, 1));
    const QString caption = title();
    const QFont captionFont = inkFitted(font(), caption, GroupCaptionBand - 2);
    const QRect text(8, 0, int(std::ceil(QFontMetricsF(captionFont).horizontalAdvance(caption))) + 4,
                     GroupCaptionBand);
    p.fillRect(text, palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::WindowText));
    drawInkCentred(p, captionFont, caption, text.left() + 2, 0, GroupCaptionBand, GroupCaptionBand - 2);
}

TImage::TImage(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setScaledContents(false);
}

void TImage::setPicture(const QImage &image, const QString &shows)
{
    m_image = image;
    setPixmap(QPixmap::fromImage(image));
    if (accessibleName() != shows)
        setAccessibleName(shows); // announced as a name change
}

void TImage::clearPicture()
{
    m_image = QImage();
    clear();
    if (!accessibleName().isEmpty())
        setAccessibleName(QString());
}

TEdit::TEdit(QWidget *parent) : QLineEdit(parent)
{
    // Codes are typed as plain letters even while a Chinese input method is
    // active, and no other text may be pasted or dropped in.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setDragEnabled(false);
    setAcceptDrops(false);
}

QVariant TEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Input methods (fcitx5, ibus, the Windows IME) ask the focused widget
    // whether it takes their text and go by the answer; QLineEdit answers
    // yes whatever the widget attribute says. With "no" they leave the keys
    // alone: no composition, no candidate window, plain letters.
    if (query == Qt::ImEnabled)
        return testAttribute(Qt::WA_InputMethodEnabled);
    return QLineEdit::inputMethodQuery(query);
}

QVariant TEdit::inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const
{
    if (query == Qt::ImEnabled)
        return testAttribute(Qt::WA_InputMethodEnabled);
    return QLineEdit::inputMethodQuery(query, std::move(argument));
}

bool IsSystemKey(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (!(mods & Qt::AltModifier))
        return false;
    if (!(mods & Qt::ControlModifier))
        return true;
    const QString text = event->text();
    return text.isEmpty() || text.at(0).category() == QChar::Other_Control;
}

void TEdit::keyPressEvent(QKeyEvent *event)
{
    if (OnKeyDown)
        OnKeyDown(event->key(), event->modifiers());
    // Alt+letter is the window's, not the box's: it neither reaches the
    // character handler nor puts a letter in the box.
    if (IsSystemKey(event)) {
        event->ignore();
        return;
    }
    // Nothing but typed letters reaches the box: no paste, and no undo or
    // redo that would bring back text the box once held. Held with Ctrl, a
    // letter is a control character (Ctrl+V, Ctrl+Z, Ctrl+Y): it still goes
    // to the character handler, which swallows it like any other key that is
    // not a letter. A paste key that types no character (Shift+Insert) never
    // reaches the handler: it does nothing at all. (A printable key or
    // Backspace without modifiers is none of those: the look-up is skipped.)
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
        && (event->key() == Qt::Key_Backspace || (event->key() >= Qt::Key_Space && event->key() <= Qt::Key_AsciiTilde));
    const bool editShortcut = !plain
        && (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Undo)
            || event->matches(QKeySequence::Redo));
    if (editShortcut
        && !((event->modifiers() & Qt::ControlModifier) && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z))
        return;

    // Does the key produce a character? Backspace does; Delete and the
    // cursor and function keys do not.
    const QString text = event->text();
    const bool isChar = editShortcut || event->key() == Qt::Key_Backspace
        || (!text.isEmpty() && event->key() != Qt::Key_Delete && text != QStringLiteral("\x7f"));
    if (!isChar || !OnKeyPress) {
        if (!editShortcut)
            QLineEdit::keyPressEvent(event);
        return;
    }
    char key;
    if (event->key() == Qt::Key_Backspace)
        key = '\b';
    else if ((event->modifiers() & Qt::ControlModifier) && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
        key = char(event->key() - Qt::Key_A + 1); // Ctrl+letter types a control character
    else if (text.size() == 1 && text[0].unicode() < 128)
        key = char(text[0].unicode());
    else
        key = char(0xFF); // double-byte or other text: the handler swallows it
    const char typed = key;
    OnKeyPress(key);
    if (key == 0 || editShortcut)
        return; // swallowed
    if (key == typed) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QKeyEvent replaced(event->type(), event->key(), event->modifiers(),
                       key == '\b' ? QString() : QString(QChar(uchar(key))), event->isAutoRepeat(),
                       ushort(event->count()));
    QLineEdit::keyPressEvent(&replaced);
}

void TEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // No middle-button paste of the selection.
    if (event->button() == Qt::MiddleButton)
        return;
    QLineEdit::mouseReleaseEvent(event);
}

void TEdit::dropEvent(QDropEvent *)
{
}
