// Tests of the icon tool and of the icon files committed under assets/icons.
#include "icon.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// ICON_ASSETS_DIR has to be a quoted string set by the build, because QStringLiteral takes only a
// literal.
const QString kIcons = QStringLiteral(ICON_ASSETS_DIR);

// A file that cannot be opened gives the same empty array as an empty file, so callers must check
// for emptiness or let the decoder fail on it.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList iconFiles()
{
    QStringList names{icon::svgName()};
    for (int size : icon::pngSizes())
        names << icon::pngName(size);
    return names;
}

// Share of the pixels in rect (in 256-unit canvas coordinates) that are close to colour c.
double shareOf(const QImage &image, const QRectF &canvasRect, QColor c)
{
    // Canvas units become pixels here; toAlignedRect then grows the area outwards to whole pixels,
    // so a thin strip never vanishes. At 16 pixels the scale is 1/16 and QRectF(60, 226, 136, 12)
    // becomes columns 3 to 12 of row 14. Clipping to image.rect() keeps pixelColor within bounds.
    const qreal s = qreal(image.width()) / icon::kCanvas;
    const QRect r = QRectF(canvasRect.topLeft() * s, canvasRect.size() * s).toAlignedRect() & image.rect();
    int hits = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (p.alpha() > 200 && qAbs(p.red() - c.red()) < 40 && qAbs(p.green() - c.green()) < 40 &&
                qAbs(p.blue() - c.blue()) < 40)
                ++hits;
        }
    // An area wholly outside the image counts as 0 instead of dividing by zero.
    return r.isEmpty() ? 0 : double(hits) / (r.width() * r.height());
}

// Share of the pixels in rect that are clearly red (the character, also where
// small sizes blend it with the key top).
double redShare(const QImage &image, const QRectF &canvasRect)
{
    const qreal s = qreal(image.width()) / icon::kCanvas;
    const QRect r = QRectF(canvasRect.topLeft() * s, canvasRect.size() * s).toAlignedRect() & image.rect();
    int hits = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor p = image.pixelColor(x, y);
            // Red must lead green and blue by more than 50, rather than match a fixed colour. An
            // even blend of the character (198, 40, 40) and the key top (251, 247, 238) is about
            // (224, 143, 139): it leads by about 80 and counts, though shareOf would refuse it for
            // its green.
            if (p.alpha() > 200 && p.red() - p.green() > 50 && p.red() - p.blue() > 50)
                ++hits;
        }
    return r.isEmpty() ? 0 : double(hits) / (r.width() * r.height());
}
} // namespace

// The tests tie three things together: what the tool makes from the fonts now, the committed
// files, and what another renderer draws. Qt Test runs a slot once for each row of the _data slot
// with the same name.
class IconTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void committedIconsAreWhatTheToolMakes_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &n : iconFiles())
            QTest::newRow(qPrintable(n)) << n;
    }
    void committedIconsAreWhatTheToolMakes()
    {
        // The three statics must stay in this order, since the initialiser of written uses dir and
        // error. Keeping error static lets every row report the same failure, not just the first.
        static QTemporaryDir dir;  // written once for all rows
        static QString error;
        static const bool written = icon::writeAll(icon::defaultFonts(), dir.path(), &error);
        QVERIFY2(written, qPrintable(error));
        QFETCH(QString, name);
        const QByteArray made = readAll(dir.filePath(name));
        const QByteArray committed = readAll(kIcons + QLatin1Char('/') + name);
        // Both arrays are checked for content before they are compared, since two unreadable files
        // would otherwise be equal.
        QVERIFY(!made.isEmpty());
        QVERIFY2(!committed.isEmpty(), qPrintable(name + QStringLiteral(" is missing from assets/icons")));
        // The match is byte for byte, so a changed font or PNG encoder can fail it as well as a
        // changed drawing.
        QVERIFY2(made == committed,
                 qPrintable(name + QStringLiteral(" differs from the tool's output; run tools/icon/regenerate.sh")));
    }

    void pngsShowTheKeyCapAtTheirSizes_data()
    {
        QTest::addColumn<int>("size");
        for (int size : icon::pngSizes())
            QTest::newRow(qPrintable(icon::pngName(size))) << size;
    }
    void pngsShowTheKeyCapAtTheirSizes()
    {
        QFETCH(int, size);
        QImage image;
        QVERIFY(image.loadFromData(readAll(kIcons + QLatin1Char('/') + icon::pngName(size)), "png"));
        QCOMPARE(image.size(), QSize(size, size));
        // This has to be asked before the conversion below, because an ARGB32 image always has an
        // alpha channel.
        QVERIFY(image.hasAlphaChannel());
        image = image.convertToFormat(QImage::Format_ARGB32);
        // Corners outside the rounded key are transparent; the key itself is opaque.
        for (QPoint corner : {QPoint(0, 0), QPoint(size - 1, 0), QPoint(0, size - 1), QPoint(size - 1, size - 1)})
            QCOMPARE(qAlpha(image.pixel(corner)), 0);
        QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
        // The key's side shows below the top; the red character fills part of the top.
        QVERIFY(shareOf(image, QRectF(60, 226, 136, 12), QColor(0x25, 0x42, 0x5c)) > 0.8);
        // This is the box the character is fitted into. The lower limit catches a missing
        // character, the upper one a solid block.
        const double red = redShare(image, QRectF(68, 66, 136, 132));
        QVERIFY2(red > 0.12 && red < 0.6, qPrintable(QString::number(red)));
        // Below and right of the character the top is the key's colour, not red.
        QCOMPARE(redShare(image, QRectF(40, 208, 176, 4)), 0.0);
        // The character's box ends at x = 204 and half its 8-unit outline reaches 208. At 16
        // pixels this strip widens to column 13, units 208 to 224, so it still holds no red.
        QCOMPARE(redShare(image, QRectF(212, 40, 8, 160)), 0.0);
        // At 16 pixels the strip below would include row 13, units 208 to 224, where the top,
        // ending at 214, mixes with the side. At 64 pixels it covers rows 51 and 52, which end at
        // 212.
        if (size >= 64)
            QVERIFY(shareOf(image, QRectF(40, 206, 176, 6), QColor(0xfb, 0xf7, 0xee)) > 0.8);
    }

    void svgDescribesTheSamePicture()
    {
        QList<icon::Shape> built;
        QString error;
        QVERIFY2(icon::build(icon::defaultFonts(), &built, &error), qPrintable(error));
        QList<icon::Shape> parsed;
        QVERIFY2(icon::fromSvg(readAll(kIcons + QLatin1Char('/') + icon::svgName()), &parsed, &error),
                 qPrintable(error));
        // The sizes must agree first, as the loop indexes both lists.
        QCOMPARE(parsed.size(), built.size());
        for (int i = 0; i < built.size(); ++i) {
            QCOMPARE(parsed.at(i).kind, built.at(i).kind);
            QCOMPARE(parsed.at(i).fill, built.at(i).fill);
            QCOMPARE(parsed.at(i).stroke, built.at(i).stroke);
            // The count survives the round trip because toSvg replaces a last line back to the
            // start with Z, and closeSubpath adds that line again: a triangle has four elements
            // before and after.
            QCOMPARE(parsed.at(i).path.elementCount(), built.at(i).path.elementCount());
            // The checks above name the differing field; this one also covers the rectangle,
            // radius, stroke width and path points.
            QVERIFY2(parsed.at(i) == built.at(i), qPrintable(QStringLiteral("shape %1 differs").arg(i)));
        }
        for (int size : {64, 256}) {
            QImage png;
            QVERIFY(png.loadFromData(readAll(kIcons + QLatin1Char('/') + icon::pngName(size)), "png"));
            // render returns ARGB32, so the PNG is brought to that format before the images are
            // compared.
            QVERIFY(icon::render(parsed, size) == png.convertToFormat(QImage::Format_ARGB32));
        }
    }

    // An independent SVG renderer (librsvg) draws the SVG file like the 256 PNG.
    void svgRendersElsewhereLikeThePng()
    {
        const QString rsvg = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
        // A missing renderer fails the test instead of skipping it, so the check cannot silently
        // drop out.
        if (rsvg.isEmpty())
            QFAIL("rsvg-convert is not installed (Debian librsvg2-bin; scripts/deps.sh test installs it)");
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("svg.png"));
        QProcess p;
        p.start(rsvg, {QStringLiteral("-w"), QStringLiteral("256"), QStringLiteral("-h"), QStringLiteral("256"),
                       QStringLiteral("-o"), out, kIcons + QLatin1Char('/') + icon::svgName()});
        // This is also false when the program cannot start.
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QImage svg(out);
        QImage png;
        QVERIFY(png.loadFromData(readAll(kIcons + QLatin1Char('/') + icon::pngName(256)), "png"));
        svg = svg.convertToFormat(QImage::Format_ARGB32);
        png = png.convertToFormat(QImage::Format_ARGB32);
        // An output file that could not be loaded has size 0 x 0 and stops here, before the loop
        // reads pixels.
        QCOMPARE(svg.size(), png.size());
        int differ = 0;
        for (int y = 0; y < png.height(); ++y)
            for (int x = 0; x < png.width(); ++x) {
                const QRgb a = svg.pixel(x, y), b = png.pixel(x, y);
                // The largest difference among the four channels decides, so a shift in one colour
                // or in alpha alone is enough.
                const int d = qMax(qMax(qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b))),
                                   qMax(qAbs(qBlue(a) - qBlue(b)), qAbs(qAlpha(a) - qAlpha(b))));
                if (d > 64)
                    ++differ;
            }
        // Edge pixels may differ a little; a misplaced or missing shape changes thousands.
        QVERIFY2(differ < 100, qPrintable(QStringLiteral("%1 pixels differ").arg(differ)));
    }

    // Shapes are indexed in build's order: side, top, letter, character. Fitting into the 136 x
    // 132 box makes one side of the character at least 132 long, which leaves a small margin over
    // the 128 asked for at the end.
    void glyphsComeFromTheFonts()
    {
        QList<icon::Shape> shapes;
        QString error;
        QVERIFY2(icon::build(icon::defaultFonts(), &shapes, &error), qPrintable(error));
        QCOMPARE(shapes.size(), 4);
        // 五 has a closed outline of several contours, inside the key top.
        const QPainterPath &glyph = shapes.at(3).path;
        QVERIFY(glyph.elementCount() > 20);
        const QRectF top = shapes.at(1).rect;
        QVERIFY(top.contains(glyph.boundingRect()));
        QVERIFY(top.contains(shapes.at(2).path.boundingRect()));
        // The outlines are tested, not their bounding boxes, because those may overlap: the letter
        // reaches down to y = 72 and the character's box starts at 66.
        QVERIFY(!glyph.intersects(shapes.at(2).path));
        // The character is drawn as large as its box allows.
        QVERIFY(qMax(glyph.boundingRect().width(), glyph.boundingRect().height()) > 128);
    }

    void missingFontsAndGlyphsAreReported()
    {
        QList<icon::Shape> shapes;
        QString error;
        icon::Fonts fonts = icon::defaultFonts();
        fonts.cjk = QStringLiteral("/nonexistent/font.ttc");
        QVERIFY(!icon::build(fonts, &shapes, &error));
        QVERIFY2(error.contains(QStringLiteral("/nonexistent/font.ttc")), qPrintable(error));
        // A Latin font has no 五.
        fonts.cjk = icon::defaultFonts().latin;
        QVERIFY(!icon::build(fonts, &shapes, &error));
        QVERIFY2(error.contains(QStringLiteral("no glyph")), qPrintable(error));
        // build fills the caller's list only on full success, so even the letter finished before
        // the failure is not handed over.
        QVERIFY(shapes.isEmpty());
        QTemporaryDir dir;
        QVERIFY(!icon::writeAll(fonts, dir.path(), &error));
        // writeAll builds the shapes before it writes, so a font error leaves no file behind.
        QVERIFY(!QFile::exists(dir.filePath(icon::svgName())));
    }

    void brokenSvgIsRejected_data()
    {
        QTest::addColumn<QByteArray>("svg");
        // A valid opening tag lets most rows carry a single fault further in.
        const QByteArray head = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 256 256\">";
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no shapes") << head + "</svg>";
        // The path itself is accepted; only the hasError check after the loop refuses this text.
        QTest::newRow("unclosed") << head + "<path fill=\"#000000\" d=\"M 1 1 L 2 2\"/>";
        QTest::newRow("other viewBox")
            << QByteArray("<svg viewBox=\"0 0 16 16\"><path fill=\"#000000\" d=\"M 1 1 L 2 2 Z\"/></svg>");
        QTest::newRow("line before move") << head + "<path fill=\"#000000\" d=\"L 1 1\"/></svg>";
        QTest::newRow("short curve") << head + "<path fill=\"#000000\" d=\"M 1 1 C 1 2 3\"/></svg>";
        QTest::newRow("bad number") << head + "<path fill=\"#000000\" d=\"M 1 x\"/></svg>";
        QTest::newRow("unknown command") << head + "<path fill=\"#000000\" d=\"M 1 1 Q 2 2 3 3\"/></svg>";
        QTest::newRow("no fill") << head + "<path d=\"M 1 1 L 2 2 Z\"/></svg>";
        QTest::newRow("bad rect") << head + "<rect x=\"1\" y=\"1\" width=\"w\" height=\"2\" rx=\"1\" fill=\"#000000\"/></svg>";
        // The absent attribute reads as empty text, which does not parse as a number.
        QTest::newRow("stroke without width")
            << head + "<path fill=\"#000000\" stroke=\"#000000\" d=\"M 1 1 L 2 2 Z\"/></svg>";
    }
    void brokenSvgIsRejected()
    {
        QFETCH(QByteArray, svg);
        QList<icon::Shape> shapes;
        QString error;
        QVERIFY(!icon::fromSvg(svg, &shapes, &error));
        QVERIFY(!error.isEmpty());
    }
};

// The class is declared in a .cpp file, so its moc code has to be included after it.
QTEST_MAIN(IconTest)
#include "icon_test.moc"
