// Large captions are drawn from cached glyph images: they must look as QLabel
// draws them (same place, same shape, same colour), and anything the glyph
// images cannot show must still be drawn by QLabel.
#include "app/Controls.h"
#include "app/Fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QtTest>

namespace {

// Bounding box of the pixels at least half dark against the background.
QRect inkBox(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

struct Drawn {
    QImage ours, qt;
    bool fromGlyphImages;
};

// Draws `text` with a TLabel and a QLabel side by side; the TLabel first
// shows it at `firstPixels` (when set), so that the change of size is drawn.
Drawn drawBoth(const QFont &font, const QString &text, const QColor &colour, int firstPixels)
{
    QWidget window;
    window.resize(1200, 600);
    TLabel ours(&window);
    QLabel qt(&window);
    for (QLabel *l : {static_cast<QLabel *>(&ours), &qt}) {
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setTextFormat(Qt::PlainText);
        l->setFont(font);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, colour);
        l->setPalette(pal);
    }
    if (firstPixels > 0) {
        QFont first = font;
        first.setPixelSize(firstPixels);
        ours.setFontSize(first);
        ours.setCaption(text);
        window.show();
        (void)ours.grab();
        ours.setFontSize(font);
    }
    ours.setCaption(text);
    qt.setText(text);
    qt.adjustSize();
    window.show();
    return {ours.grab().toImage().convertToFormat(QImage::Format_RGB32),
            qt.grab().toImage().convertToFormat(QImage::Format_RGB32), ours.drawsFromGlyphImages()};
}

} // namespace

class LabelsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void looksLikeQLabel_data();
    void looksLikeQLabel();
    void sizedLikeQLabel();
    void initTestCase();
    void windowFaceLookedUpAheadIsQtsChoice();
    void familyLookedUpAheadAsQtLooksItUp_data();
    void familyLookedUpAheadAsQtLooksItUp();
};

void LabelsTest::looksLikeQLabel_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("glyphImages");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("firstPixels");
    const QString song = SongFaceFamily();
    const QColor black(Qt::black), red(Qt::red);
    QTest::newRow("练 200") << song << 200 << QStringLiteral("练") << true << black << 0;
    QTest::newRow("完 150 after 200") << song << 150 << QStringLiteral("完") << true << black << 200;
    QTest::newRow("照 303 after 150") << song << 303 << QStringLiteral("照") << true << black << 150;
    QTest::newRow("练 200 red") << song << 200 << QStringLiteral("练") << true << red << 0;
    QTest::newRow("A 200") << song << 200 << QStringLiteral("A") << true << black << 0;
    QTest::newRow("9 150") << song << 150 << QStringLiteral("9") << true << black << 0;
    QTest::newRow("two glyphs") << song << 200 << QStringLiteral("国王") << true << black << 0;
    QTest::newRow("small") << song << 35 << QStringLiteral("练") << false << black << 0;
    QTest::newRow("small after 200") << song << 35 << QStringLiteral("练") << false << black << 200;
    QTest::newRow("two lines") << song << 150 << QStringLiteral("A\nB") << false << black << 0;
    QTest::newRow("Noto") << QStringLiteral("Noto Serif CJK SC") << 200 << QStringLiteral("鼐") << true << black << 0;
}

void LabelsTest::looksLikeQLabel()
{
    QFETCH(QString, family);
    QFETCH(int, pixels);
    QFETCH(QString, text);
    QFETCH(bool, glyphImages);
    QFETCH(QColor, colour);
    QFETCH(int, firstPixels);
    if (!QFontDatabase::hasFamily(family))
        QFAIL(qPrintable(family + QStringLiteral(" is not installed (scripts/deps.sh run installs it)")));
    QFont font(family);
    font.setPixelSize(pixels);
    const Drawn d = drawBoth(font, text, colour, firstPixels);
    QCOMPARE(d.fromGlyphImages, glyphImages);
    QCOMPARE(d.ours.size(), d.qt.size());
    // Same place: the ink's box agrees to a pixel.
    const QRect a = inkBox(d.ours), b = inkBox(d.qt);
    QVERIFY2(b.width() > pixels / 3, "the reference drew nothing");
    for (auto [p, q] : {std::pair(a.left(), b.left()), std::pair(a.top(), b.top()),
                        std::pair(a.right(), b.right()), std::pair(a.bottom(), b.bottom())})
        QVERIFY2(std::abs(p - q) <= 1, qPrintable(QStringLiteral("ink %1,%2 %3x%4 against %5,%6 %7x%8")
                                                      .arg(a.x()).arg(a.y()).arg(a.width()).arg(a.height())
                                                      .arg(b.x()).arg(b.y()).arg(b.width()).arg(b.height())));
    // Same shape and colour: hardly a pixel differs noticeably.
    int differ = 0, ink = 0;
    for (int y = 0; y < d.qt.height(); ++y)
        for (int x = 0; x < d.qt.width(); ++x) {
            const QRgb p = d.ours.pixel(x, y), q = d.qt.pixel(x, y);
            ink += qGray(q) < 128;
            differ += std::abs(qRed(p) - qRed(q)) > 96 || std::abs(qGreen(p) - qGreen(q)) > 96
                || std::abs(qBlue(p) - qBlue(q)) > 96;
        }
    QVERIFY2(differ * 100 <= ink, qPrintable(QStringLiteral("%1 of %2 pixels differ").arg(differ).arg(ink)));
}

void LabelsTest::sizedLikeQLabel()
{
    // AutoSize keeps the label as large as QLabel would make it, through
    // captions of the same and of other widths, and a change of font.
    QWidget window;
    TLabel ours(&window);
    QLabel qt(&window);
    QFont font(SongFaceFamily());
    font.setPixelSize(200);
    for (QLabel *l : {static_cast<QLabel *>(&ours), &qt}) {
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setTextFormat(Qt::PlainText);
        l->setFont(font);
    }
    const QStringList captions{"练", "国", "A", "国王", "王", "W", "i", "完"};
    for (int pass = 0; pass < 2; ++pass) {
        for (const QString &c : captions) {
            ours.setCaption(c);
            qt.setText(c);
            qt.adjustSize();
            QCOMPARE(ours.size(), qt.size());
        }
        font.setPixelSize(150);
        ours.setFontSize(font);
        qt.setFont(font);
    }
}

void LabelsTest::initTestCase()
{
    // As the program starts: the window's face looked up ahead, on a thread.
    StartFontLookup();
}

void LabelsTest::windowFaceLookedUpAheadIsQtsChoice()
{
    // Whether the thread had finished or not, the face is the one Qt's own
    // lookup picks: the first of 宋体 and its substitutes that it has.
    InstallFontSubstitutions();
    QString qtChoice = QString::fromUtf8(SongFamily);
    for (const QString &name : QStringList{qtChoice} + QFont::substitutes(qtChoice))
        if (QFontDatabase::hasFamily(name)) {
            qtChoice = name;
            break;
        }
    // (QFont::substitutes gives the names in lower case.)
    QCOMPARE(SongFaceFamily().toLower(), qtChoice.toLower());
}

void LabelsTest::familyLookedUpAheadAsQtLooksItUp_data()
{
    QTest::addColumn<QString>("family");
    // The window's names, fontconfig's generic ones, an old name that
    // fonts-arphic-uming's configuration maps to its own face, an installed
    // face by another case, and a name nothing knows.
    for (const char *name : {"宋体", "SimSun", "NSimSun", "AR PL UMing CN", "ar pl uming cn", "Noto Serif CJK SC", "serif",
                             "sans-serif", "monospace", "AR PL ShanHeiSun Uni", "Microsoft YaHei", "No Such Face At All"})
        QTest::newRow(name) << QString::fromUtf8(name);
}

void LabelsTest::familyLookedUpAheadAsQtLooksItUp()
{
    // The start looks families up ahead of Qt through fontconfig's aliases:
    // the answer must be Qt's own, or the window would pick another face.
    QFETCH(QString, family);
    const bool ahead = QFontDatabase::families().contains(FontconfigAlias(family), Qt::CaseInsensitive);
    QCOMPARE(ahead, QFontDatabase::hasFamily(family));
#if defined(TAZURO_FONTCONFIG)
    if (family == QLatin1String("AR PL ShanHeiSun Uni")) // found only through the alias
        QVERIFY2(ahead && !QFontDatabase::families().contains(family, Qt::CaseInsensitive), qPrintable(FontconfigAlias(family)));
#endif
}

QTEST_MAIN(LabelsTest)
#include "test_labels.moc"
