// The radio items under the pointer: a click on any part of an item's caption
// checks that item and no other, in both groups, with the Song face the
// window finds (TAZURO_TEST_FACE names the one the font configuration of the
// run offers) and at any screen scale. The clicks go to the window, as the
// platform delivers them, so the window decides which item is under them.
#include "Harness.h"

#include "app/Fonts.h"

#include <QImage>
#include <QRadioButton>
#include <QWindow>

namespace {
// The pixels of the window that an item's caption paints: the window drawn
// with and without the caption.
struct Ink {
    QImage with, without;
    qreal scale = 1;
    QRect box; // in device pixels of the window
    bool at(int x, int y) const { return with.pixel(x, y) != without.pixel(x, y); }
};

Ink captionInk(TForm1 *f, QRadioButton *item)
{
    Ink ink;
    const QString caption = item->text();
    ink.with = f->grab().toImage();
    item->setText(QString());
    ink.without = f->grab().toImage();
    item->setText(caption);
    ink.scale = ink.with.devicePixelRatio();
    for (int y = 0; y < ink.with.height(); ++y)
        for (int x = 0; x < ink.with.width(); ++x)
            if (ink.at(x, y))
                ink.box |= QRect(x, y, 1, 1);
    return ink;
}

// Of the caption's ink in device row y, the pixel nearest the caption's middle.
int inkColumn(const Ink &ink, int y)
{
    const int middle = ink.box.center().x();
    int best = -1;
    for (int x = ink.box.left(); x <= ink.box.right(); ++x)
        if (ink.at(x, y) && (best < 0 || std::abs(x - middle) < std::abs(best - middle)))
            best = x;
    return best;
}
} // namespace

class RadioTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const QString face = qEnvironmentVariable("TAZURO_TEST_FACE");
        QVERIFY2(!face.isEmpty(), "TAZURO_TEST_FACE must name the Song face the run's fonts offer");
        QVERIFY2(SongFaceFamily().compare(face, Qt::CaseInsensitive) == 0,
                 qPrintable(QStringLiteral("the window's face is %1, not %2: is %2 installed? "
                                           "(scripts/deps.sh test)")
                                .arg(SongFaceFamily(), face)));
    }

    void clickOnCaptionChecksItsItem_data()
    {
        QTest::addColumn<QString>("group");
        QTest::newRow("drill types") << QStringLiteral("RadioGroup1");
        QTest::newRow("durations") << QStringLiteral("RadioGroup2");
    }

    void clickOnCaptionChecksItsItem()
    {
        QFETCH(QString, group);
        Harness h;
        TForm1 *f = h.show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        auto *g = f->findChild<TRadioGroup *>(group);
        QVERIFY(g);
        for (int i = 0; i < g->count(); ++i) {
            QRadioButton *item = g->item(i);
            const Ink ink = captionInk(f, item);
            QVERIFY2(!ink.box.isEmpty(), qPrintable(item->text()));
            // Whole and readable: the ink stands inside the item, clear of
            // its edges (a caption cut off at its item's edge inks the edge
            // row), and is most of the designed 19 px high.
            const QRect itemBox(item->mapTo(f, QPoint(0, 0)) * ink.scale, item->size() * ink.scale);
            const QString where = QStringLiteral("%1: ink rows %2..%3, item rows %4..%5")
                                      .arg(item->text())
                                      .arg(ink.box.top())
                                      .arg(ink.box.bottom())
                                      .arg(itemBox.top())
                                      .arg(itemBox.bottom());
            QVERIFY2(ink.box.top() > itemBox.top() && ink.box.bottom() < itemBox.bottom(), qPrintable(where));
            QVERIFY2(ink.box.height() >= 15 * ink.scale, qPrintable(where));
            const int rows[] = {ink.box.top(), ink.box.center().y(), ink.box.bottom()};
            for (int y : rows) {
                const int x = inkColumn(ink, y);
                QVERIFY(x >= 0);
                const QPoint at(int(x / ink.scale), int(y / ink.scale));
                g->setItemIndex(-1);
                QTest::mouseClick(f->windowHandle(), Qt::LeftButton, {}, at);
                QVERIFY2(g->ItemIndex() == i,
                         qPrintable(QStringLiteral("%1, click at %2,%3 (device row %4) checked item %5")
                                        .arg(where)
                                        .arg(at.x())
                                        .arg(at.y())
                                        .arg(y)
                                        .arg(g->ItemIndex())));
            }
        }
    }
};

QTEST_MAIN(RadioTest)
#include "test_radio.moc"
