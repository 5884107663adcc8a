// Tests of the reference documents: the committed files are what the tool
// makes, the pictures decode at their sizes, the RTF reads back to our text
// in both the Unicode and the GBK reading, and the radical chart places every
// drawable radical on its own key.
#include "refdocs.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

using namespace refdocs;

namespace {

// The three macros must expand to string literals, since QStringLiteral builds its data at compile
// time.
const QString kSource = QStringLiteral(REFDOCS_SOURCE_DIR);
const QString kAssets = QStringLiteral(REFDOCS_ASSETS_DIR);
const QString kRadicals = QStringLiteral(REFDOCS_RADICALS);

Inputs inputs()
{
    return {kRadicals, kSource + "/wubi86-keys.tsv", kSource + "/wubi-intro.txt"};
}

// Gives an empty array when the file cannot be opened, so a missing file and an empty one look the
// same. Callers that compare two results have to check for emptiness themselves.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString asset(const char *name) { return kAssets + "/" + QString::fromUtf8(name); }

// A small RTF reader. It returns the text twice: as a Unicode-aware reader
// sees it (\uN, skipping the fallback) and as an old reader sees it (the
// \'xx bytes in code page 936, ignoring \uN). Destinations (font table,
// colours, document info, \*) are skipped. Paragraph and cell ends become
// '\n' and '|'.
struct RtfText {
    QString unicode;
    QString ansi;
    bool ok = true;
};

RtfText readRtf(const QByteArray &rtf)
{
    RtfText out;
    QByteArray ansiBytes;
    struct Group { int uc; bool skip; };
    QList<Group> stack{{1, false}};
    int pendingSkip = 0;
    auto put = [&](const QString &u, const QByteArray &a) {
        if (stack.last().skip)
            return;
        out.unicode += u;
        ansiBytes += a;
    };
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{') {
            stack.append(stack.last());
        } else if (c == '}') {
            if (stack.size() <= 1) {
                out.ok = false;
                break;
            }
            stack.removeLast();
        } else if (c == '\r' || c == '\n') {
        } else if (c == '\\') {
            ++i;
            if (i >= rtf.size()) {
                out.ok = false;
                break;
            }
            const char d = rtf[i];
            if (d == '\'') {
                // Here i is on the quote and the two hex digits follow. Adding 2 puts i on the
                // second digit, and the loop's own step moves past it.
                const uchar byte = uchar(rtf.mid(i + 1, 2).toInt(nullptr, 16));
                i += 2;
                if (pendingSkip > 0) {
                    --pendingSkip;  // the fallback of a \uN: what an old reader shows
                    if (!stack.last().skip)
                        ansiBytes += char(byte);
                } else if (!stack.last().skip) {
                    ansiBytes += char(byte);
                    out.ok = false;  // all text bytes must come with \uN
                }
                continue;
            }
            if (d == '\\' || d == '{' || d == '}') {
                put(QString(QChar(d)), QByteArray(1, d));
                continue;
            }
            // \* marks a destination that a reader may ignore. The flag is set on the current
            // group and so lasts until its closing brace.
            if (d == '*') {
                stack.last().skip = true;
                continue;
            }
            QByteArray word;
            while (i < rtf.size() && std::isalpha(uchar(rtf[i])))
                word += rtf[i++];
            QByteArray num;
            if (i < rtf.size() && (rtf[i] == '-' || std::isdigit(uchar(rtf[i]))))
                while (i < rtf.size() && (rtf[i] == '-' || std::isdigit(uchar(rtf[i]))))
                    num += rtf[i++];
            // One space after a control word is part of the word, so i stays on it and the loop
            // steps over it. With any other character i goes back one, so that the loop's step
            // lands on that character.
            if (i >= rtf.size() || rtf[i] != ' ')
                --i;  // the delimiter belongs to the text
            if (word == "u") {
                int n = num.toInt();
                if (n < 0)
                    n += 65536;
                if (!stack.last().skip)
                    out.unicode += QChar(char16_t(n));
                pendingSkip = stack.last().uc;
            } else if (word == "uc") {
                stack.last().uc = num.toInt();
            } else if (word == "par" || word == "row") {
                // A row ends like a paragraph and each cell leaves a bar behind it, so a row with
                // the cells a and 表 reads as "a|表|" and a line break.
                put(QStringLiteral("\n"), "\n");
            } else if (word == "cell") {
                put(QStringLiteral("|"), "|");
            } else if (word == "tab") {
                put(QStringLiteral("\t"), "\t");
            } else if (word == "fonttbl" || word == "colortbl" || word == "info") {
                // These destinations carry no \*, yet their content, such as font names, is not
                // document text.
                stack.last().skip = true;
            }
        } else if (pendingSkip > 0) {
            // A plain fallback character such as a question mark is dropped from both readings. A
            // character written without its GBK bytes therefore makes the two texts differ, which
            // the tests notice.
            --pendingSkip;
        } else {
            put(QString(QChar(c)), QByteArray(1, c));
        }
    }
    // Only the bottom entry may be left; more means that a group was never closed.
    if (stack.size() != 1)
        out.ok = false;
    // GB18030 extends GBK, so it reads the two-byte codes. The bytes are collected first and
    // decoded in one go, because the two halves of a character arrive as separate \'xx escapes.
    QStringDecoder gbk("GB18030", QStringConverter::Flag::Stateless);
    out.ansi = gbk(ansiBytes);
    return out;
}

QString source() { return QString::fromUtf8(readAll(kSource + "/wubi-intro.txt")); }

// Stops the whole test program if the table cannot be read, so callers can use the result without
// checking it.
std::vector<KeyInfo> keyInfo()
{
    QString error;
    auto keys = readKeyInfo(kSource + "/wubi86-keys.tsv", &error);
    if (!keys)
        qFatal("%s", qPrintable(error));
    return *keys;
}

std::vector<Radical> radicals()
{
    QString error;
    auto r = readRadicals(kRadicals, &error);
    if (!r)
        qFatal("%s", qPrintable(error));
    return *r;
}

// The file is closed when f goes out of scope, so the text is fully on disk before the path is
// used. The path is good only as long as dir lives, since QTemporaryDir deletes its content when
// destroyed.
QString writeTemp(QTemporaryDir &dir, const QString &name, const QString &text)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(text.toUtf8());
    return path;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot with the suffix _data fills the table for the
// slot of the same name, which then runs once per row.
class RefdocsTest : public QObject {
    Q_OBJECT

private slots:
    void committedFilesAreWhatTheToolMakes_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *n : {kKeyboardFile, kNumpadFile, kChartFile, kIntroFile})
            QTest::newRow(n) << QString::fromUtf8(n);
    }
    // Compares byte by byte, so a picture that merely looks the same does not pass. After a change
    // that alters the output, the committed files have to be made anew.
    void committedFilesAreWhatTheToolMakes()
    {
        static QTemporaryDir dir;  // made once for all rows
        // Set only after writeAll succeeded. QVERIFY2 leaves the function on failure, so the next
        // row tries again instead of comparing against half-written files.
        static bool written = false;
        if (!written) {
            QString error;
            QVERIFY2(writeAll(inputs(), dir.path(), &error), qPrintable(error));
            written = true;
        }
        QFETCH(QString, name);
        const QByteArray made = readAll(dir.filePath(name));
        const QByteArray committed = readAll(kAssets + "/" + name);
        // Without this check two missing files would both read as empty and count as equal.
        QVERIFY(!made.isEmpty());
        QVERIFY2(made == committed,
                 qPrintable(QStringLiteral("%1 differs from the tool's output; run tools/refdocs/regenerate.sh")
                                .arg(name)));
    }

    void picturesDecodeAtTheirSizes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::newRow("keyboard") << QString::fromUtf8(kKeyboardFile) << kKeyboardSize;
        QTest::newRow("numpad") << QString::fromUtf8(kNumpadFile) << kNumpadSize;
        // The chart is the widest and tallest picture, 1840 by 980, so it comes closest to the
        // limit of 1920 by 1000 checked for each row.
        QTest::newRow("chart") << QString::fromUtf8(kChartFile) << kChartSize;
    }
    void picturesDecodeAtTheirSizes()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QImageReader reader(kAssets + "/" + name);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        const QImage img = reader.read();
        QVERIFY2(!img.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(img.size(), size);
        // Fits a 1920 x 1080 screen at 1:1.
        QVERIFY(size.width() <= 1920 && size.height() <= 1000);
    }

    void rtfIsWellFormedAndHoldsTheText()
    {
        const QByteArray rtf = readAll(asset(kIntroFile));
        QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg936"));
        QVERIFY(rtf.endsWith("}\n"));
        // A creation or revision time would change the bytes from run to run and break the
        // comparison with the committed file.
        QVERIFY(!rtf.contains("\\creatim") && !rtf.contains("\\revtim"));
        for (char c : rtf)
            QVERIFY2(uchar(c) < 0x80, "RTF must be 7-bit");
        const RtfText text = readRtf(rtf);
        QVERIFY2(text.ok, "unbalanced braces or unescaped bytes");
        // Both kinds of reader see the same text.
        QCOMPARE(text.ansi, text.unicode);
        const QString src = source();
        const QStringList headings = sectionHeadings(src);
        // Has to be kept in step with the "## " lines of wubi-intro.txt. The line break looked for
        // after each heading shows that it ends its paragraph and is not just words within a
        // sentence.
        QCOMPARE(headings.size(), 9);
        for (const QString &h : headings)
            QVERIFY2(text.unicode.contains(h + "\n"), qPrintable(h));
        QVERIFY(text.unicode.startsWith(QStringLiteral("五笔字型简述（86版）\n")));
        // The verse table comes from the key table: every verse is in a cell.
        for (const KeyInfo &k : keyInfo())
            QVERIFY2(text.unicode.contains(k.name + "|" + k.verse + "|"), qPrintable(k.verse));
        // Double braces left in the text would mean that the {{verses}} line was not replaced by
        // the table; double asterisks would be bold markup that was not turned into RTF.
        QVERIFY(!text.unicode.contains(QStringLiteral("{{")));
        QVERIFY(!text.unicode.contains(QStringLiteral("**")));
    }

    void rtfEscapesAndMarkup()
    {
        QString error;
        const auto rtf = makeRtf(QStringLiteral("# 题{1}\n\n## 节\\二\n\n正文**粗**体\n第二行\n\n- 项\n\n| a | 表 |\n| 1 | 2 |\n"),
                                 &error);
        QVERIFY2(rtf, qPrintable(error));
        const RtfText text = readRtf(*rtf);
        QVERIFY(text.ok);
        // Braces and the backslash come back as text, the two source lines of the paragraph join
        // without a space, the list item starts after a tab, and one more line break follows the
        // table.
        QCOMPARE(text.unicode, QStringLiteral("题{1}\n节\\二\n正文粗体第二行\n\t项\na|表|\n1|2|\n\n"));
        QCOMPARE(text.ansi, text.unicode);
        QVERIFY(rtf->contains("{\\b \\u31895\\'b4\\'d6}"));
        QVERIFY(rtf->contains("\\trhdr"));
    }

    void rtfRejectsBadSources_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("message");
        // Hangul lies inside the BMP, so this row tests the GBK limit by itself; the next row uses
        // a character that needs a surrogate pair.
        QTest::newRow("outside GBK") << QStringLiteral("# 题\n\n한글\n") << QStringLiteral("not in GBK");
        QTest::newRow("outside the BMP") << QStringLiteral("# 题\n\n\U00020089\n") << QStringLiteral("not in GBK");
        QTest::newRow("no title") << QStringLiteral("## 节\n\n正文\n") << QStringLiteral("no title");
        QTest::newRow("open bold") << QStringLiteral("# 题\n\n正**文\n") << QStringLiteral("unbalanced");
        QTest::newRow("ragged table") << QStringLiteral("# 题\n\n| a | b |\n| c |\n") << QStringLiteral("cells");
    }
    void rtfRejectsBadSources()
    {
        QFETCH(QString, source);
        QFETCH(QString, message);
        QString error;
        QVERIFY(!makeRtf(source, &error));
        // Only a part of the message is compared, so its wording can change around that part.
        QVERIFY2(error.contains(message), qPrintable(error));
    }

    void chartPlacesEveryDrawableRadicalOnItsKey()
    {
        const Fonts fonts;
        const auto rads = radicals();
        const auto keys = keyInfo();
        const ChartLayout layout = layoutRadicalChart(rads, keys, fonts);
        QCOMPARE(layout.size, kChartSize);
        // The 25 keys of the table and the learning key Z.
        QCOMPARE(int(layout.keys.size()), 26);
        QVERIFY(layout.unknownKey.isEmpty());
        const QRectF picture(QPointF(0, 0), QSizeF(layout.size));
        int placed = 0;
        for (const Radical &r : rads) {
            // Built in the same "key:form" shape as the entries of layout.omitted, so that the two
            // can be compared.
            const QString entry = QStringLiteral("%1:%2").arg(QChar(r.key), r.form);
            const bool drawable = fonts.canDraw(r.form);
            QCOMPARE(layout.omitted.contains(entry), !drawable);
            // The search covers all keys, not just r.key, so a form on a wrong key or placed twice
            // is caught. Key names are in the radical table as well, and they too may appear only
            // once.
            int found = 0;
            for (const ChartKey &ck : layout.keys)
                for (const PlacedGlyph &g : ck.glyphs)
                    if (g.text == r.form) {
                        QVERIFY2(ck.key == r.key, qPrintable(entry + " placed on " + QChar(ck.key)));
                        ++found;
                    }
            QCOMPARE(found, drawable ? 1 : 0);
            placed += found;
        }
        // With fonts that lack nearly all the forms, the loop above would still pass, as each form
        // would count as omitted. This lower bound makes such a run fail.
        QVERIFY(placed > 150);
        for (const ChartKey &ck : layout.keys) {
            QVERIFY(picture.contains(ck.cell));
            // Code 0 marks the learning key, which has a cell but no glyphs, so the checks below
            // do not apply to it.
            if (!ck.code) {
                QCOMPARE(ck.key, 'z');
                QVERIFY(ck.glyphs.empty());
                continue;
            }
            // The key name comes first, in the top-left corner.
            QVERIFY(!ck.glyphs.empty());
            QCOMPARE(ck.glyphs.front().text, ck.name);
            for (size_t i = 0; i < ck.glyphs.size(); ++i) {
                const PlacedGlyph &g = ck.glyphs[i];
                QVERIFY2(ck.cell.contains(g.box), qPrintable(g.text));
                QVERIFY2(g.box.bottom() <= ck.verseBox.top(), qPrintable(g.text));
                // Checked before the comparison, since two empty family names would also be equal.
                QVERIFY(!fonts.familyFor(g.text).isEmpty());
                QCOMPARE(g.family, fonts.familyFor(g.text));
                // Each pair is compared once. QRectF::intersects is false for boxes that only
                // share an edge, so glyphs may touch but not overlap.
                for (size_t j = i + 1; j < ck.glyphs.size(); ++j)
                    QVERIFY2(!g.box.intersects(ck.glyphs[j].box),
                             qPrintable(g.text + " overlaps " + ck.glyphs[j].text));
            }
        }
        // Cells do not overlap.
        for (size_t i = 0; i < layout.keys.size(); ++i)
            for (size_t j = i + 1; j < layout.keys.size(); ++j)
                QVERIFY(!layout.keys[i].cell.intersects(layout.keys[j].cell));
    }

    void chartLeavesOutWhatNoFontDraws()
    {
        const Fonts fonts;
        // A private-use character of plane 16: no installed font has it.
        const QString missing = QString::fromUcs4(U"\U0010FFFD", 1);
        // The rest of the test means something only if the character really cannot be drawn here.
        QVERIFY(!fonts.canDraw(missing));
        const std::vector<Radical> rads{{'g', QStringLiteral("王")}, {'g', missing}, {'g', QStringLiteral("五")},
                                        {'x', QStringLiteral("幺")}};
        const ChartLayout layout = layoutRadicalChart(rads, keyInfo(), fonts);
        QCOMPARE(layout.omitted, QStringList{QStringLiteral("g:") + missing});
        const auto g = std::find_if(layout.keys.begin(), layout.keys.end(), [](const ChartKey &k) { return k.key == 'g'; });
        // The table lists three forms for g. One is omitted and 王 is already there as the key
        // name, so a count of 3 would mean that it was placed again as a radical.
        QCOMPARE(int(g->glyphs.size()), 2);  // 王 as the key name, then 五
        QCOMPARE(g->glyphs[1].text, QStringLiteral("五"));
    }

    void keyTableAgreesWithTheRadicalChart()
    {
        const auto keys = keyInfo();
        const auto rads = radicals();
        // Zone and position: the middle of the keyboard outwards, five zones.
        const char *zones[5] = {"gfdsa", "hjklm", "trewq", "yuiop", "nbvcx"};
        for (const KeyInfo &k : keys) {
            // The tens digit is the zone and the units digit the position, both from 1: code 23
            // gives zones[1][2], which is k. The indexing relies on readKeyInfo letting through
            // only codes from 11 to 55.
            QCOMPARE(zones[k.code / 10 - 1][k.code % 10 - 1], k.key);
            // The key name is one of the key's radicals in the chart.
            const bool listed = std::any_of(rads.begin(), rads.end(),
                                            [&](const Radical &r) { return r.key == k.key && r.form == k.name; });
            QVERIFY2(listed, qPrintable(k.name));
        }
    }

    void readersRejectBadTables_data()
    {
        QTest::addColumn<bool>("keysFile");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("radicals: no form column") << false << QStringLiteral("key\tshape\ng\t王\n") << "header";
        QTest::newRow("radicals: key z") << false << QStringLiteral("key\tform\nz\t王\n") << "bad key";
        QTest::newRow("radicals: two characters") << false << QStringLiteral("key\tform\ng\t王五\n") << "not one";
        QTest::newRow("radicals: empty") << false << QStringLiteral("# nothing\n") << "no header";
        QString keys = QStringLiteral("key\tcode\tname\tverse\n");
        const char *order = "gfdsahjklmtrewqyuiopnbvcx";
        // Makes 24 valid lines, from g with 11 (i = 0) to c with 54 (i = 23). Only x with 55 is
        // left out, so each row below can add one line with a single fault.
        for (int i = 0; i < 24; ++i)
            keys += QStringLiteral("%1\t%2\t字\t词\n").arg(QChar(order[i])).arg((i / 5 + 1) * 10 + i % 5 + 1);
        QTest::newRow("keys: 24 keys") << true << keys << "expected 25";
        // 54 already belongs to c, so the key count is right and only the repeated code is wrong.
        QTest::newRow("keys: code twice") << true << keys + "x\t54\t字\t词\n" << "twice";
        QTest::newRow("keys: zone 6") << true << keys + "x\t61\t字\t词\n" << "bad key line";
        // Key and code are the right ones here, which leaves the empty verse as the only reason to
        // refuse the line.
        QTest::newRow("keys: no verse") << true << keys + "x\t55\t字\t\n" << "bad key line";
    }
    void readersRejectBadTables()
    {
        QFETCH(bool, keysFile);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = writeTemp(dir, "t.tsv", text);
        QString error;
        const bool ok = keysFile ? readKeyInfo(path, &error).has_value() : readRadicals(path, &error).has_value();
        QVERIFY(!ok);
        QVERIFY2(error.contains(message), qPrintable(error));
    }

    void keyboardFingering_data()
    {
        QTest::addColumn<int>("finger");
        QTest::addColumn<QString>("keys");
        // Each string holds the labels in the order standardKeyboard() returns them, joined by
        // spaces. Labels with a space inside, such as Caps Lock, are still one key.
        QTest::newRow("left little") << int(Finger::LeftLittle) << "` 1 Tab Q Caps Lock A Shift Z";
        QTest::newRow("left ring") << int(Finger::LeftRing) << "2 W S X";
        QTest::newRow("left middle") << int(Finger::LeftMiddle) << "3 E D C";
        QTest::newRow("left index") << int(Finger::LeftIndex) << "4 5 R T F G V B";
        // The second 7 and the 4 and 1 after Num Lock are on the numeric keypad, which the
        // standard keyboard includes.
        QTest::newRow("right index") << int(Finger::RightIndex) << "6 7 Y U H J N M Num Lock 7 4 1";
        QTest::newRow("right middle") << int(Finger::RightMiddle) << "8 I K , / 8 5 2";
        QTest::newRow("right ring") << int(Finger::RightRing) << "9 O L . * 9 6 3 .";
        QTest::newRow("right little") << int(Finger::RightLittle)
                                      << "0 - = Backspace P [ ] \\ ; ' Enter / Shift - + Enter";
        QTest::newRow("thumb") << int(Finger::Thumb) << "空格 Space 0";
    }
    void keyboardFingering()
    {
        QFETCH(int, finger);
        QFETCH(QString, keys);
        QStringList labels;
        for (const KeyCap &k : standardKeyboard())
            if (int(k.finger) == finger)
                labels << k.label;
        QCOMPARE(labels.join(' '), keys);
    }

    void keyboardGeometry_data()
    {
        QTest::addColumn<bool>("numpad");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("bump");
        // The 104 keys include the keypad, hence the 4 5 6 among the home keys and the 5 among
        // those with a bar.
        QTest::newRow("standard") << false << 104 << "A S D F J K L ; 4 5 6" << "F J 5";
        QTest::newRow("numpad") << true << 17 << "4 5 6" << "5";
    }
    void keyboardGeometry()
    {
        QFETCH(bool, numpad);
        QFETCH(int, count);
        QFETCH(QString, home);
        QFETCH(QString, bump);
        const auto keys = numpad ? numericKeypad() : standardKeyboard();
        QCOMPARE(int(keys.size()), count);
        QStringList homes, bumps;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i].home)
                homes << keys[i].label;
            if (keys[i].bump)
                bumps << keys[i].label;
            QVERIFY(keys[i].rect.width() >= 1 && keys[i].rect.height() >= 1);
            // Neighbouring keys may share an edge: such an intersection has no area, and isValid()
            // is false for it.
            for (size_t j = i + 1; j < keys.size(); ++j)
                QVERIFY2(!keys[i].rect.intersected(keys[j].rect).isValid(),
                         qPrintable(keys[i].label + " overlaps " + keys[j].label));
        }
        QCOMPARE(homes.join(' '), home);
        QCOMPARE(bumps.join(' '), bump);
    }
};

// Written out by hand because the font substitutions are registered before the application object
// exists. Fonts objects are made only inside the tests, when the application is running, as Qt's
// font classes need it.
int main(int argc, char **argv)
{
    Fonts::registerSubstitutions();
    QGuiApplication app(argc, argv);
    RefdocsTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "refdocs_test.moc"
