#include "app/Controls.h"

#include <QButtonGroup>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>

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
    if (AutoSize)
        adjustSize();
}

void TLabel::setFontSize(const QFont &font)
{
    setFont(font);
    if (AutoSize)
        adjustSize();
}

TRadioGroup::TRadioGroup(QWidget *parent, const QString &caption, const QStringList &items, int columns)
    : QGroupBox(caption, parent), m_group(new QButtonGroup(this)), m_columns(columns)
{
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items[i], this);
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

void TRadioGroup::layoutItems()
{
    // Items fill the first column from the top, then the next.
    if (m_items.isEmpty())
        return;
    const int rows = (int(m_items.size()) + m_columns - 1) / m_columns;
    const QRect area = rect().adjusted(8, fontMetrics().height(), -2, -3);
    const int colWidth = area.width() / m_columns;
    const int rowHeight = std::max(1, area.height() / rows);
    for (int i = 0; i < m_items.size(); ++i) {
        const int col = i / rows, row = i % rows;
        m_items[i]->setGeometry(area.left() + col * colWidth, area.top() + row * rowHeight, colWidth,
                                rowHeight);
    }
}

void TRadioGroup::paintEvent(QPaintEvent *)
{
    // A compact etched frame with the caption set into its top edge, so four
    // rows of items fit the group's designed height.
    QPainter p(this);
    const QFontMetrics fm = fontMetrics();
    const int y = fm.height() / 2;
    const QRect frame = rect().adjusted(0, y, -1, -1);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(frame);
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(frame.adjusted(1, 1, 1, 1));
    const QString caption = title();
    const QRect text(8, 0, fm.horizontalAdvance(caption) + 4, fm.height());
    p.fillRect(text, palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(text, Qt::AlignCenter, caption);
}

TImage::TImage(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setScaledContents(false);
}

void TImage::setPicture(const QImage &image)
{
    m_image = image;
    setPixmap(QPixmap::fromImage(image));
}

void TImage::clearPicture()
{
    m_image = QImage();
    clear();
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

void TEdit::keyPressEvent(QKeyEvent *event)
{
    if (OnKeyDown)
        OnKeyDown(event->key(), event->modifiers());
    // Nothing but typed letters reaches the box: no paste, and no undo or
    // redo that would bring back text the box once held.
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Undo)
        || event->matches(QKeySequence::Redo))
        return;

    // Does the key produce a character? Backspace does; Delete and the
    // cursor and function keys do not.
    const QString text = event->text();
    const bool isChar = event->key() == Qt::Key_Backspace
        || (!text.isEmpty() && event->key() != Qt::Key_Delete && text != QStringLiteral("\x7f"));
    if (!isChar || !OnKeyPress) {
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
    if (key == 0)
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
