// The controls of the main window, as small Qt widgets.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QLineEdit>
#include <QRawFont>
#include <QStringList>
#include <QWidget>

#include <functional>

class QButtonGroup;

// A label that, when AutoSize is on, sizes itself to its text and font.
//
// Large captions (the practice items, 150-300 px) are drawn from glyph
// images that FreeType renders once per glyph and size and that are then
// kept: Qt would otherwise fill every big glyph from its outline on every
// paint, which is most of what a new item costs.
class TLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLabel(QWidget *parent, bool autoSize = true);
    void setCaption(const QString &text);
    QString caption() const { return text(); }
    void setFontSize(const QFont &font);
    bool AutoSize;

    // Whether the caption as it stands is drawn from glyph images (large
    // font, every glyph in the font itself); otherwise QLabel draws it.
    bool drawsFromGlyphImages();
    // Renders the glyph images `text` would be drawn from, ahead of showing
    // it; the caption stays as it is.
    void prepareCaption(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateRawFont();
    bool shape(const QString &text, QList<quint32> &glyphs, QList<QPointF> &advances) const;
    bool shapeCaption();
    QColor textColour() const;
    QRawFont m_rawFont;
    QFont m_rawFor;
    qreal m_rawScale = 0;
    QString m_shaped;
    bool m_shapedOk = false;
    QList<quint32> m_glyphs;
    QList<QPointF> m_advances;
    struct {
        bool valid = false;
        QFont font;
        qreal width = 0;
        QSize size;
    } m_sized; // the size AutoSize gave the last caption drawn from glyph images
};

// The smallest pixel size drawn from glyph images: below it Qt's own glyph
// cache serves the label.
inline constexpr qreal GlyphImageMinPixels = 64;

// One item of a radio group. It stands on its own row of the group and takes
// every click in that row, so a click anywhere on its circle or caption checks
// it and no other. The caption is drawn inside the row, its ink centred on
// it: in the group's font, or as much smaller as a face whose ink is taller
// than the row needs.
class TRadioItem : public QRadioButton {
public:
    TRadioItem(const QString &caption, QWidget *parent);

protected:
    bool hitButton(const QPoint &pos) const override;
    void paintEvent(QPaintEvent *event) override;
};

// A group of radio items laid out column by column, with no item selected at
// first (ItemIndex -1).
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(QWidget *parent, const QString &caption, const QStringList &items, int columns);
    int ItemIndex() const;
    void setItemIndex(int index);
    QRadioButton *item(int index) const;
    int count() const { return m_items.size(); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void layoutItems();
    QList<QRadioButton *> m_items;
    QButtonGroup *m_group;
    int m_columns;
};

// The picture box: shows a picture at its natural size from its top-left
// corner, without stretching or centring. Screen readers hear, as its name,
// what the picture shows (`shows`), and nothing while it shows nothing.
class TImage : public QLabel {
    Q_OBJECT
public:
    explicit TImage(QWidget *parent);
    void setPicture(const QImage &image, const QString &shows = QString());
    void clearPicture();
    bool hasPicture() const { return !m_image.isNull(); }
    const QImage &picture() const { return m_image; }

private:
    QImage m_image;
};

// Whether a key press is a command for the window or the system rather than
// typing: any key with Alt, unless Ctrl comes with it and the key gives a
// printable character. That is AltGr as Windows delivers it (Ctrl+Alt+Q is
// "@" on a German keyboard); on X11 AltGr comes as its own modifier and is
// typing anyway. Alt+A and Ctrl+Alt+A type nothing.
bool IsSystemKey(const QKeyEvent *event);

// The one-line input box of the code drills. Each key press goes first to the
// key-down handler, then, if it produces a character, to the character handler,
// which may replace the character or swallow it (set it to 0).
class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget *parent);
    std::function<void(int key, Qt::KeyboardModifiers shift)> OnKeyDown;
    std::function<void(char &key)> OnKeyPress;

    // Input methods are off in the box: it says so when asked, by event or
    // (QInputMethod::queryFocusObject) by the invokable form.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    Q_INVOKABLE QVariant inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};
