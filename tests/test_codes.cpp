// Typed codes, F1-F4 hints and split pictures in the five code drills, on
// the real window: keys go through the window to the input box.
#include "Harness.h"

#include <QClipboard>
#include <QInputMethod>
#include <QLineEdit>
#include <QTimer>

namespace {
// Typed keys: '\b' is Backspace, '\r' is Enter.
void typeKeys(Harness &h, const QString &keys)
{
    for (QChar c : keys) {
        if (c == QLatin1Char('\b'))
            h.key(Qt::Key_Backspace);
        else if (c == QLatin1Char('\r'))
            h.key(Qt::Key_Return);
        else
            QTest::keyClick(h.form->windowHandle(), c.toLatin1());
    }
}

TForm1 *startDrill(Harness &h, int drill, std::initializer_list<int> draws)
{
    TForm1 *f = h.show();
    h.random.next.assign(draws.begin(), draws.end());
    h.choose(drill, 0);
    h.click("Button1");
    return f;
}
} // namespace

class CodesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void typedCodes_data();
    void typedCodes();
    void slotOrderBeatsCodeOrder();
    void hitAfterEnd();
    void failedRefillKeepsSlotAndLabel();
    void drawAhead_data();
    void drawAhead();
    void drawAheadOfUnreadableItem();
    void startFillsSlots();
    void fillFailureChangesNothing();
    void hints_data();
    void hints();
    void hintRestartsAfterHit();
    void hintsNeverTouchPictureInOtherDrills();
    void hintBeforeAnyDraw();
    void splitPicture_data();
    void splitPicture();
    void inputMethodsOffInBox();
    void editShortcutsSubmitThreeLetters_data();
    void editShortcutsSubmitThreeLetters();
    void pasteKeysWithoutCharacterDoNothing_data();
    void pasteKeysWithoutCharacterDoNothing();
    void altKeysTypeNothing_data();
    void altKeysTypeNothing();
};

void CodesTest::typedCodes_data()
{
    QTest::addColumn<int>("drill");
    QTest::addColumn<QList<int>>("draws"); // four for the fill, then one per hit
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("hits");
    QTest::addColumn<QStringList>("labels");
    // level-1: 一g(0) 地f(1) 在d(2) 要s(3); slots 地 地 一 要
    QTest::newRow("sc1: g + space hits slot 3") << int(dmShortCode1) << QList<int>{1, 1, 0, 3, 2} << "g " << ""
                                               << 1 << QStringList{"地", "地", "在", "要"};
    QTest::newRow("sc1: upper case") << int(dmShortCode1) << QList<int>{1, 1, 0, 3, 2} << "S " << "" << 1
                                     << QStringList{"地", "地", "一", "在"};
    QTest::newRow("sc1: space into empty box") << int(dmShortCode1) << QList<int>{1, 1, 0, 3} << " " << " " << 0
                                               << QStringList{"地", "地", "一", "要"};
    QTest::newRow("sc1: miss leaves a space") << int(dmShortCode1) << QList<int>{1, 1, 0, 3} << "x " << " " << 0
                                              << QStringList{"地", "地", "一", "要"};
    QTest::newRow("sc1: two slots one code: lower one") << int(dmShortCode1) << QList<int>{1, 1, 0, 3, 0} << "f "
                                                        << "" << 1 << QStringList{"一", "地", "一", "要"};
    // pinyin: zhong中(0) guo国(1) zhuang庄(2); slots 中 国 庄 国
    QTest::newRow("py: lower case hit") << int(dmPinyin) << QList<int>{0, 1, 2, 1, 2} << "zhong " << "" << 1
                                        << QStringList{"庄", "国", "庄", "国"};
    QTest::newRow("py: leading spaces ignored") << int(dmPinyin) << QList<int>{0, 1, 2, 1, 0} << "  zhuang " << ""
                                                << 1 << QStringList{"中", "国", "中", "国"};
    QTest::newRow("py: space after a miss, then a hit") << int(dmPinyin) << QList<int>{0, 1, 2, 1, 0} << "gu guo "
                                                        << "" << 1 << QStringList{"中", "中", "庄", "国"};
    QTest::newRow("py: digits punctuation Enter never shown") << int(dmPinyin) << QList<int>{0, 1, 2, 1} << "g1,\r.u"
                                                              << "gu" << 0 << QStringList{"中", "国", "庄", "国"};
    // level-2: 五gg 于gf 天gd; slots 五 于 天 五
    QTest::newRow("sc2: two letters + space") << int(dmShortCode2) << QList<int>{0, 1, 2, 0, 2} << "gf " << "" << 1
                                              << QStringList{"五", "天", "天", "五"};
    // common: 照 jvko/jvk/jv/j (0), 国 lgyi/lgy/l/l (1), 汉 icy/ic (2); slots 照 国 汉 汉
    QTest::newRow("wb: three letters + space") << int(dmCommon) << QList<int>{0, 1, 2, 2, 0} << "icy " << "" << 1
                                               << QStringList{"照", "国", "照", "汉"};
    QTest::newRow("wb: four letters submit") << int(dmCommon) << QList<int>{0, 1, 2, 2, 1} << "jvko" << "" << 1
                                             << QStringList{"国", "国", "汉", "汉"};
    QTest::newRow("wb: fourth letter that misses stays") << int(dmCommon) << QList<int>{0, 1, 2, 2} << "abcd" << "d"
                                                         << 0 << QStringList{"照", "国", "汉", "汉"};
    QTest::newRow("wb: backspace with three submits") << int(dmCommon) << QList<int>{0, 1, 2, 2, 0} << "lgy\b" << ""
                                                      << 1 << QStringList{"照", "照", "汉", "汉"};
    QTest::newRow("wb: backspace with two deletes") << int(dmCommon) << QList<int>{0, 1, 2, 2} << "lg\b" << "l" << 0
                                                    << QStringList{"照", "国", "汉", "汉"};
    QTest::newRow("wb: digit with three submits unseen") << int(dmCommon) << QList<int>{0, 1, 2, 2} << "lgx1" << ""
                                                         << 0 << QStringList{"照", "国", "汉", "汉"};
    QTest::newRow("wb: space + two letters + letter") << int(dmCommon) << QList<int>{0, 1, 2, 2, 1} << " icy" << ""
                                                      << 1 << QStringList{"照", "国", "国", "汉"};
    QTest::newRow("wb: one letter + space: short code") << int(dmCommon) << QList<int>{0, 1, 2, 2, 2} << "j " << ""
                                                        << 1 << QStringList{"汉", "国", "汉", "汉"};
    // radicals: 王g 土f 大d (the fourth record is never drawn); slots 王 土 大 王
    QTest::newRow("zg: judged at once, shown as typed") << int(dmRadicals) << QList<int>{0, 1, 2, 0, 2} << "f" << "f"
                                                        << 1 << QStringList{"王", "大", "大", "王"};
    QTest::newRow("zg: same code twice: lower slot") << int(dmRadicals) << QList<int>{0, 1, 2, 0, 1} << "G" << "G"
                                                     << 1 << QStringList{"土", "土", "大", "王"};
    QTest::newRow("zg: a miss shows the letter twice") << int(dmRadicals) << QList<int>{0, 1, 2, 0} << "x" << "xx"
                                                       << 0 << QStringList{"王", "土", "大", "王"};
    QTest::newRow("zg: never drawn record's code misses") << int(dmRadicals) << QList<int>{0, 1, 2, 0} << "s"
                                                          << "ss" << 0 << QStringList{"王", "土", "大", "王"};
}

void CodesTest::typedCodes()
{
    QFETCH(int, drill);
    QFETCH(QList<int>, draws);
    QFETCH(QString, keys);
    QFETCH(QString, box);
    QFETCH(int, hits);
    QFETCH(QStringList, labels);
    Harness h;
    TForm1 *f = h.show();
    h.random.next.assign(draws.begin(), draws.end());
    h.choose(drill, 0);
    h.click("Button1");
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f->Edit1));
    typeKeys(h, keys);
    QCOMPARE(f->Edit1->text(), box);
    QCOMPARE(f->CodeHits, hits);
    QCOMPARE(int(h.wave.played.size()), hits);
    QCOMPARE(h.labels(), labels);
    QCOMPARE(h.boxes.shown.size(), 0);
}

void CodesTest::slotOrderBeatsCodeOrder()
{
    Harness h;
    h.writeEnciphered("wb.dat", gbk(QStringLiteral("aaaabbbbccccdddd        甲\r\n"
                                                   "dddd                    乙\r\n")));
    TForm1 *f = startDrill(h, dmCommon, {0, 1, 1, 1, 1});
    QCOMPARE(h.labels(), QStringList({"甲", "乙", "乙", "乙"}));
    typeKeys(h, QStringLiteral("dddd"));
    QCOMPARE(h.labels(), QStringList({"乙", "乙", "乙", "乙"})); // slot 1 (code 4) was hit
    QCOMPARE(f->CodeHits, 1);
}

void CodesTest::hitAfterEnd()
{
    Harness h;
    TForm1 *f = startDrill(h, dmShortCode1, {0, 1, 2, 3, 1});
    h.click("Button2");
    QCOMPARE(h.labels(), QStringList(4, QStringLiteral("完")));
    f->Edit1->setFocus();
    typeKeys(h, QStringLiteral("d "));
    QCOMPARE(h.labels(), QStringList({"完", "完", "地", "完"}));
    QCOMPARE(f->CodeHits, 1);
}

void CodesTest::failedRefillKeepsSlotAndLabel()
{
    // A level-2 record whose picture number is not a number: the hit sound
    // has started and the box is empty, but the slot keeps its record and
    // the label keeps showing it; the hit is not counted.
    Harness h;
    h.writePlain("wb2.dat", gbk(QStringLiteral("五gg       1\r\n于gf      x1\r\n")));
    TForm1 *f = startDrill(h, dmShortCode2, {0, 0, 0, 0, 1});
    typeKeys(h, QStringLiteral("gg "));
    QCOMPARE(h.boxes.errors(), 1);
    QVERIFY(h.boxes.shown[0].text.contains(QStringLiteral("x1")));
    QCOMPARE(h.wave.played.size(), 1);
    QCOMPARE(f->Edit1->text(), QString());
    QCOMPARE(h.labels(), QStringList(4, QStringLiteral("五")));
    QCOMPARE(f->Slots.ShortCode2Slots[0].Code, QByteArray("GG"));
    QCOMPARE(f->Slots.ShortCode2Slots[0].PictureNo, 1);
    QCOMPARE(f->CodeHits, 0);
}

void CodesTest::drawAhead_data()
{
    QTest::addColumn<int>("drill");
    QTest::addColumn<QList<int>>("fill");
    QTest::addColumn<QList<int>>("ahead"); // the next item of slots 1..4
    QTest::addColumn<QString>("keys");     // hit slot 3
    QTest::addColumn<QStringList>("labels");
    // pinyin: zhong中(0) guo国(1) zhuang庄(2)
    QTest::newRow("pinyin") << int(dmPinyin) << QList<int>{0, 1, 2, 1} << QList<int>{1, 2, 1, 0}
                            << QStringLiteral("zhuang ") << QStringList{"中", "国", "国", "国"};
    // common: 照(0) 国(1) 汉(2), picture = index + 1
    QTest::newRow("common") << int(dmCommon) << QList<int>{0, 1, 2, 2} << QList<int>{2, 2, 1, 0}
                            << QStringLiteral("icy ") << QStringList{"照", "国", "国", "汉"};
}

void CodesTest::drawAhead()
{
    // While the window is idle each slot's next item is drawn; a hit shows
    // it at once and draws nothing itself; the slot then gets a new next item.
    QFETCH(int, drill);
    QFETCH(QList<int>, fill);
    QFETCH(QList<int>, ahead);
    QFETCH(QString, keys);
    QFETCH(QStringList, labels);
    // (A draw of its own would take 0 from the empty script: slot 3's next
    // item is another one.)
    QVERIFY(ahead[2] != 0);
    Harness h;
    h.drawAhead = true;
    TForm1 *f = h.show();
    h.random.next.assign(fill.begin(), fill.end());
    h.choose(drill, 0);
    h.click("Button1");
    QCOMPARE(h.random.ranges.size(), 4); // nothing drawn ahead before the events in hand are done
    h.random.next.assign(ahead.begin(), ahead.end());
    QTRY_COMPARE(h.random.ranges.size(), 8);
    QVERIFY(h.random.next.empty());
    typeKeys(h, keys);
    QCOMPARE(f->CodeHits, 1);
    QCOMPARE(h.wave.played.size(), 1);
    QCOMPARE(h.labels(), labels); // the hit took the item drawn ahead
    QCOMPARE(GbkToDisplay(SlotGlyph(f->Slots, drill, 3)), labels[2]);
    if (drill == dmCommon) {
        QCOMPARE(f->Slots.CommonSlots[2].PictureNo, ahead[2] + 1);
        QCOMPARE(f->Slots.CommonSlots[2].HintStep, 1);
        QCOMPARE(f->DrawnIndex, ahead[2]);
    }
    // Only slot 3 draws ahead again.
    QTRY_COMPARE(h.random.ranges.size(), 9);
    QTest::qWait(20);
    QCOMPARE(h.random.ranges.size(), 9);

    // A new start discards what was drawn ahead for the last one (slot 3's
    // next item is record 0 now) and draws ahead afresh.
    h.click("Button2"); // End
    h.random.next.assign(fill.begin(), fill.end());
    h.random.next.insert(h.random.next.end(), {1, 1, 2, 1});
    h.click("Button1");
    QTRY_COMPARE(h.random.ranges.size(), 9 + 8);
    typeKeys(h, keys);
    QCOMPARE(f->CodeHits, 1);
    QCOMPARE(h.label(3), drill == dmPinyin ? QStringLiteral("庄") : QStringLiteral("汉"));
    QCOMPARE(h.boxes.errors(), 0);
}

void CodesTest::drawAheadOfUnreadableItem()
{
    // A next item that cannot be read is not kept and not reported while
    // idle: the hit draws afresh and reports it, as without drawing ahead.
    Harness h;
    h.drawAhead = true;
    h.writePlain("wb2.dat", gbk(QStringLiteral("五gg       1\r\n于gf      x1\r\n")));
    TForm1 *f = h.show();
    h.random.next = {0, 0, 0, 0};
    h.choose(dmShortCode2, 0);
    h.click("Button1");
    h.random.next = {1, 0, 0, 0};
    QTRY_COMPARE(h.random.ranges.size(), 8);
    QCOMPARE(h.boxes.errors(), 0);
    h.random.next = {1};
    typeKeys(h, QStringLiteral("gg "));
    QCOMPARE(h.random.ranges.size(), 9);
    QCOMPARE(h.boxes.errors(), 1);
    QVERIFY(h.boxes.shown[0].text.contains(QStringLiteral("x1")));
    QCOMPARE(h.labels(), QStringList(4, QStringLiteral("五")));
    QCOMPARE(f->CodeHits, 0);
    // The slot draws afresh on its next hit, which now reads a good item.
    h.boxes.shown.clear();
    h.random.next = {0};
    QTest::qWait(20);
    typeKeys(h, QStringLiteral("gg "));
    QCOMPARE(f->CodeHits, 1);
    QCOMPARE(h.random.ranges.at(9), 2); // drawn afresh from the two level-2 records
    QCOMPARE(f->Slots.ShortCode2Slots[0].PictureNo, 1);
    QCOMPARE(h.boxes.errors(), 0);
}

void CodesTest::startFillsSlots()
{
    Harness h;
    TForm1 *f = startDrill(h, dmCommon, {2, 0, 1, 2});
    QCOMPARE(h.labels(), QStringList({"汉", "照", "国", "汉"}));
    const auto &s = f->Slots.CommonSlots;
    QCOMPARE(s[0].Codes, (std::array<QByteArray, 4>{"ICY", "IC", "", ""}));
    QCOMPARE(s[1].Codes, (std::array<QByteArray, 4>{"JVKO", "JVK", "JV", "J"}));
    QCOMPARE(s[1].PictureNo, 1);
    QCOMPARE(s[2].PictureNo, 2);
    for (const auto &slot : s)
        QCOMPARE(slot.HintStep, std::uint16_t(1));
    QCOMPARE(h.random.ranges, QList<int>({3, 3, 3, 3}));
    // The other drills' slots are untouched.
    QVERIFY(f->Slots.PinyinSlots[0].Code.isEmpty());
}

void CodesTest::fillFailureChangesNothing()
{
    // The second record's picture number cannot be read: Start stops after
    // the report, and no slot shows something its label does not.
    Harness h;
    h.writePlain("wb2.dat", gbk(QStringLiteral("五gg       1\r\n于gf        \r\n")));
    TForm1 *f = startDrill(h, dmShortCode2, {0, 1, 0, 0});
    QCOMPARE(h.boxes.errors(), 1);
    QCOMPARE(h.labels(), QStringList(4, QStringLiteral("练")));
    for (const auto &slot : f->Slots.ShortCode2Slots)
        QVERIFY(slot.Glyph.isEmpty());
    // The window stays idle: nothing of the Start happened.
    QCOMPARE(f->Button1->text(), QStringLiteral("开始"));
    QVERIFY(!f->Button2->isEnabled());
    QVERIFY(!f->Timer1->isActive());
    QVERIFY(f->RadioGroup1->isVisible());
    // Only the opening music, which plays once the window has been drawn.
    QTRY_COMPARE(h.media.actions(), QStringList({"open " + h.path("Test1.mp3"), "play"}));
}

void CodesTest::hints_data()
{
    QTest::addColumn<int>("drill");
    QTest::addColumn<QList<int>>("draws");
    QTest::addColumn<QList<int>>("keys"); // Qt key codes, Shift added for negatives
    QTest::addColumn<QStringList>("shown"); // Label5 after each key
    QTest::addColumn<QList<int>>("pictureWidths"); // Image1 width after each key
    const int F1 = Qt::Key_F1, F2 = Qt::Key_F2, F3 = Qt::Key_F3, F4 = Qt::Key_F4, F5 = Qt::Key_F5;
    QTest::newRow("py: F2 in lower case") << int(dmPinyin) << QList<int>{2, 0, 1, 1} << QList<int>{F2, F1}
                                         << QStringList{"zhong", "zhuang"} << QList<int>{225, 225};
    QTest::newRow("wb: F3 five times") << int(dmCommon) << QList<int>{1, 1, 0, 2} << QList<int>{F3, F3, F3, F3, F3}
                                       << QStringList{"JVKO", "JVK", "JV", "J", "JVKO"}
                                       << QList<int>{220, 220, 220, 220, 220};
    QTest::newRow("wb: F1 F1 F2 F1") << int(dmCommon) << QList<int>{0, 1, 2, 2} << QList<int>{F1, F1, F2, F1}
                                     << QStringList{"JVKO", "JVK", "LGYI", "JV"} << QList<int>{220, 220, 221, 220};
    QTest::newRow("wb: two empty codes keep their turn") << int(dmCommon) << QList<int>{2, 0, 0, 0}
                                                         << QList<int>{F1, F1, F1, F1, F1}
                                                         << QStringList{"ICY", "IC", "", "", "ICY"}
                                                         << QList<int>{220, 220, 220, 220, 220};
    QTest::newRow("wb: Shift+F1 hints like F1, F5 nothing") << int(dmCommon) << QList<int>{0, 1, 2, 2}
                                                            << QList<int>{-F1, F5, F1}
                                                            << QStringList{"JVKO", "JVKO", "JVK"}
                                                            << QList<int>{220, 220, 220};
    QTest::newRow("sc2: F4 code and picture") << int(dmShortCode2) << QList<int>{0, 0, 0, 1} << QList<int>{F4, F1}
                                              << QStringList{"GF", "GG"} << QList<int>{221, 220};
    QTest::newRow("zg: no picture") << int(dmRadicals) << QList<int>{0, 1, 2, 0} << QList<int>{F3, F2}
                                    << QStringList{"D", "F"} << QList<int>{225, 225};
    QTest::newRow("sc1: no picture") << int(dmShortCode1) << QList<int>{0, 1, 2, 3} << QList<int>{F4}
                                     << QStringList{"S"} << QList<int>{225};
}

void CodesTest::hints()
{
    QFETCH(int, drill);
    QFETCH(QList<int>, draws);
    QFETCH(QList<int>, keys);
    QFETCH(QStringList, shown);
    QFETCH(QList<int>, pictureWidths);
    Harness h;
    TForm1 *f = startDrill(h, drill, std::initializer_list<int>{});
    h.random.next.assign(draws.begin(), draws.end());
    h.click("Button2");
    h.click("Button1"); // a fresh start with the scripted draws
    for (int i = 0; i < keys.size(); ++i) {
        const int k = std::abs(keys[i]);
        h.key(Qt::Key(k), keys[i] < 0 ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(f->Label5->text(), shown[i]);
        QCOMPARE(f->Image1->width(), pictureWidths[i]);
        QCOMPARE(f->Image1->hasPicture(), pictureWidths[i] != 225);
    }
    QCOMPARE(h.boxes.shown.size(), 0);
    QCOMPARE(f->Edit1->text(), QString()); // F-keys type nothing
}

void CodesTest::hintRestartsAfterHit()
{
    Harness h;
    TForm1 *f = startDrill(h, dmCommon, {0, 1, 2, 2, 0});
    h.key(Qt::Key_F1);
    h.key(Qt::Key_F1);
    QCOMPARE(f->Label5->text(), QStringLiteral("JVK"));
    typeKeys(h, QStringLiteral("jvko"));
    QCOMPARE(f->CodeHits, 1);
    QCOMPARE(f->Label5->text(), QStringLiteral("JVK")); // a hit does not clear the hint
    h.key(Qt::Key_F1);
    QCOMPARE(f->Label5->text(), QStringLiteral("JVKO"));
    // After End the slots keep their items and hints still show them.
    h.click("Button2");
    QVERIFY(f->Label5->text().isEmpty());
    QVERIFY(!f->Image1->hasPicture());
    f->Edit1->setFocus();
    h.key(Qt::Key_F2);
    QCOMPARE(f->Label5->text(), QStringLiteral("LGYI"));
}

void CodesTest::hintsNeverTouchPictureInOtherDrills()
{
    Harness h;
    TForm1 *f = startDrill(h, dmCommon, {0, 0, 0, 0});
    h.key(Qt::Key_F1);
    const QImage shown = f->Image1->picture();
    QVERIFY(!shown.isNull());
    // Switch to the radical drill without a Start: the picture stays.
    f->RadioGroup1->setItemIndex(dmRadicals);
    f->Edit1->setFocus();
    for (Qt::Key k : {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4})
        h.key(k);
    QCOMPARE(f->Image1->picture(), shown);
}

void CodesTest::hintBeforeAnyDraw()
{
    // Nothing drawn yet: the step moves 0 -> 1 and picture 0 is reported
    // missing; Image1 keeps its state.
    Harness h;
    TForm1 *f = h.show();
    f->RadioGroup1->setItemIndex(dmCommon);
    f->Edit1->setFocus();
    f->Label5->setCaption(QStringLiteral("old"));
    h.key(Qt::Key_F1);
    QCOMPARE(f->Label5->text(), QStringLiteral("old"));
    QCOMPARE(f->Slots.CommonSlots[0].HintStep, std::uint16_t(1));
    QCOMPARE(h.boxes.errors(), 1);
    QVERIFY(h.boxes.shown[0].text.contains(QStringLiteral("MywbGIF0")));
    QVERIFY(!f->Image1->hasPicture());
    QCOMPARE(f->Image1->size(), QSize(225, 41));
}

void CodesTest::splitPicture_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QSize>("size"); // empty: missing
    QTest::newRow("1") << 1 << QSize(220, 56);
    QTest::newRow("2 (221 wide)") << 2 << QSize(221, 56);
    QTest::newRow("7 (smaller)") << 7 << QSize(100, 30);
    QTest::newRow("2436") << 2436 << QSize(220, 56);
    QTest::newRow("3000") << 3000 << QSize(220, 56);
    QTest::newRow("3071") << 3071 << QSize(220, 56);
    QTest::newRow("0") << 0 << QSize();
    QTest::newRow("2437") << 2437 << QSize();
    QTest::newRow("2999") << 2999 << QSize();
    QTest::newRow("3072") << 3072 << QSize();
    QTest::newRow("-1") << -1 << QSize();
}

void CodesTest::splitPicture()
{
    QFETCH(int, number);
    QFETCH(QSize, size);
    Harness h;
    TForm1 *f = h.show();
    f->Guard([&] { f->ShowSplitPicture(7); });
    const QImage before = f->Image1->picture();
    f->Guard([&] { f->ShowSplitPicture(number); });
    if (size.isEmpty()) {
        QCOMPARE(h.boxes.errors(), 1);
        QVERIFY(h.boxes.shown[0].text.contains(QStringLiteral("MywbGIF%1").arg(number)));
        QCOMPARE(f->Image1->size(), QSize(100, 30));
        QCOMPARE(f->Image1->picture(), before);
    } else {
        QCOMPARE(h.boxes.errors(), 0);
        QCOMPARE(f->Image1->size(), size);
        QCOMPARE(f->Image1->picture().size(), size);
        if (number != 7)
            QVERIFY(f->Image1->picture() != before);
        QCOMPARE(f->Image1->pos(), QPoint(80, 457));
    }
}

void CodesTest::inputMethodsOffInBox()
{
    Harness h;
    TForm1 *f = startDrill(h, dmShortCode1, {0, 1, 2, 3});
    QVERIFY(!f->Edit1->testAttribute(Qt::WA_InputMethodEnabled));
    // Input methods ask the focused widget whether it takes their text, and
    // go by its answer (tests/test_im.cpp types through real ones). Another
    // text field in the window would keep its input method.
    QCOMPARE(QApplication::focusWidget(), f->Edit1);
    QCOMPARE(QGuiApplication::inputMethod()->queryFocusObject(Qt::ImEnabled, {}), QVariant(false));
    auto *other = new QLineEdit(f);
    other->show();
    other->setFocus();
    QCOMPARE(QGuiApplication::inputMethod()->queryFocusObject(Qt::ImEnabled, {}), QVariant(true));
    f->Edit1->setFocus();
    // Text that is not a plain letter never reaches the box.
    QKeyEvent wide(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("中"));
    QApplication::sendEvent(f->Edit1, &wide);
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_Insert, Qt::ShiftModifier);
    QApplication::sendEvent(f->Edit1, &paste);
    QCOMPARE(f->Edit1->text(), QString());
    // Undo cannot bring back an earlier text, and Ctrl+letter is no letter.
    typeKeys(h, QStringLiteral("ab"));
    h.key(Qt::Key_Backspace);
    h.key(Qt::Key_Backspace);
    h.key(Qt::Key_Backspace, Qt::AltModifier);
    h.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f->Edit1->text(), QString());
    typeKeys(h, QStringLiteral("ab"));
    h.key(Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(f->Edit1->text(), QStringLiteral("ab"));
    QCOMPARE(f->CodeHits, 0);
}

void CodesTest::editShortcutsSubmitThreeLetters_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("letters");
    QTest::addColumn<int>("hits");
    QTest::addColumn<QStringList>("labels");
    const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    // common: 照 jvko/jvk/jv/j (0), 国 lgyi/lgy/l/l (1), 汉 icy/ic (2); slots 照 国 汉 汉
    const QStringList hit{"照", "照", "汉", "汉"}, unchanged{"照", "国", "汉", "汉"};
    const struct {
        const char *name;
        int key, modifiers;
    } keys[] = {{"Ctrl+V", Qt::Key_V, ctrl}, {"Ctrl+Z", Qt::Key_Z, ctrl}, {"Ctrl+Y", Qt::Key_Y, ctrl},
                {"Ctrl+Shift+Z", Qt::Key_Z, ctrl | shift}, {"Ctrl+G (control)", Qt::Key_G, ctrl}};
    for (const auto &k : keys) {
        QTest::addRow("%s after a code", k.name) << k.key << k.modifiers << "lgy" << 1 << hit;
        QTest::addRow("%s after no code", k.name) << k.key << k.modifiers << "xyz" << 0 << unchanged;
    }
}

// Paste, undo and redo keys are swallowed like any other key that is not a
// letter: nothing reaches the box, and three letters in it are judged.
void CodesTest::editShortcutsSubmitThreeLetters()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, letters);
    QFETCH(int, hits);
    QFETCH(QStringList, labels);
    Harness h;
    TForm1 *f = startDrill(h, dmCommon, {0, 1, 2, 2, 0});
    QApplication::clipboard()->setText(QStringLiteral("jvko"));
    typeKeys(h, letters);
    QCOMPARE(f->Edit1->text(), letters);
    h.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(f->Edit1->text(), QString());
    QCOMPARE(f->CodeHits, hits);
    QCOMPARE(h.labels(), labels);
    // With fewer letters the key still brings no text into the box.
    typeKeys(h, QStringLiteral("ic"));
    h.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(f->Edit1->text(), QStringLiteral("ic"));
}

void CodesTest::pasteKeysWithoutCharacterDoNothing_data()
{
    QTest::addColumn<QString>("letters");
    QTest::newRow("after a code") << "lgy";
    QTest::newRow("after no code") << "xyz";
    QTest::newRow("after two letters") << "ic";
}

// Shift+Insert, a paste key that types no character, is no key for the box:
// the letters stay, unjudged, and the clipboard's text does not come in.
void CodesTest::pasteKeysWithoutCharacterDoNothing()
{
    QFETCH(QString, letters);
    Harness h;
    TForm1 *f = startDrill(h, dmCommon, {0, 1, 2, 2, 0});
    QApplication::clipboard()->setText(QStringLiteral("i"));
    typeKeys(h, letters);
    h.key(Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(f->Edit1->text(), letters);
    QCOMPARE(f->CodeHits, 0);
    QCOMPARE(h.labels(), QStringList({"照", "国", "汉", "汉"}));
    // The next letter goes on from where the box stood: "lgy" + "i" is the
    // full code of 国.
    typeKeys(h, QStringLiteral("i"));
    QCOMPARE(f->CodeHits, letters == QStringLiteral("lgy") ? 1 : 0);
}

void CodesTest::altKeysTypeNothing_data()
{
    QTest::addColumn<int>("drill");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text"); // what the platform says the key typed
    QTest::addColumn<bool>("typed");   // whether the drill takes it as typing
    const int alt = Qt::AltModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    const int altGrX11 = Qt::GroupSwitchModifier; // AltGr as X11 reports it
    // Each event as the platform delivers it, measured on X11 with xdotool
    // (Alt+A: "a"; Ctrl+Alt+A: "\x01"; AltGr+Q on a German layout: Key_At,
    // "@"); Windows sends AltGr as Ctrl+Alt, with the character or nothing.
    // A letter is the key's letter, typed as 'a' in the letter drill (a hit on
    // A) and as 'i' in the code box ("lgyi", the full code of 国).
    const int letter = -1;
    const struct {
        const char *name;
        int key, modifiers;
        const char *text; // "%c" stands for the letter
        bool typed;
    } keys[] = {
        {"plain (control)", letter, 0, "%c", true},
        {"Alt", letter, alt, "%c", false},
        {"Alt+Shift", letter, alt | shift, "%C", false},
        {"Ctrl+Alt", letter, ctrl | alt, "control", false},
        {"AltGr, X11, types @", Qt::Key_At, altGrX11, "@", true},
        {"AltGr, Windows, types @", Qt::Key_At, ctrl | alt, "@", true},
        {"AltGr, Windows, types nothing", letter, ctrl | alt, "", false},
    };
    for (const auto &k : keys) {
        for (const char c : {'a', 'i'}) {
            const int drill = c == 'a' ? int(dmUpper) : int(dmCommon);
            const int key = k.key == letter ? Qt::Key_A + (c - 'a') : k.key;
            QString text = QString::fromLatin1(k.text);
            if (text == QLatin1String("%c"))
                text = QString(QChar(c));
            else if (text == QLatin1String("%C"))
                text = QString(QChar(c)).toUpper();
            else if (text == QLatin1String("control"))
                text = QString(QChar(c - 'a' + 1));
            QTest::addRow("%s: %s", c == 'a' ? "letter drill" : "code box", k.name)
                << drill << key << k.modifiers << text << k.typed;
        }
    }
    QTest::newRow("digit drill: Alt+1") << int(dmDigits) << int(Qt::Key_1) << alt << "1" << false;
}

// A key with Alt is the window's, not typing: it is no hit in the letter
// drills and puts nothing in the code box. AltGr that gives a character is
// typing. In the letter drills "a"/"1" would hit the first label; in the code
// box "lgy" is waiting, and "i" or any key that types but is no letter makes
// it a hit on 国.
void CodesTest::altKeysTypeNothing()
{
    QFETCH(int, drill);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, typed);
    Harness h;
    TForm1 *f = nullptr;
    if (drill == dmCommon) {
        f = startDrill(h, dmCommon, {0, 1, 2, 2, 0});
        typeKeys(h, QStringLiteral("lgy"));
        QCOMPARE(f->Edit1->text(), QStringLiteral("lgy"));
    } else {
        f = h.show();
        h.choose(drill, 0);
        h.click("Button1");
        const bool digits = drill == dmDigits;
        for (int i = 1; i <= 4; ++i)
            f->itemLabel(i)->setCaption(QString(QChar((digits ? '0' : 'A') + i - (digits ? 0 : 1))));
        h.random.next = {7, 7};
    }
    QTest::sendKeyEvent(QTest::Click, f->windowHandle(), Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));

    if (drill == dmCommon) {
        QCOMPARE(f->CodeHits, typed ? 1 : 0);
        QCOMPARE(f->Edit1->text(), typed ? QString() : QStringLiteral("lgy"));
        QCOMPARE(h.labels(), typed ? QStringList({"照", "照", "汉", "汉"}) : QStringList({"照", "国", "汉", "汉"}));
    } else {
        // '@' is typing but hits no letter.
        const int hits = typed && text != QLatin1String("@") ? 1 : 0;
        QCOMPARE(f->LetterHits, hits);
        QCOMPARE(int(h.wave.played.size()), hits);
        QCOMPARE(f->Edit1->text(), QString());
    }
}

QTEST_MAIN(CodesTest)
#include "test_codes.moc"
