// The cipher of the data files, loading the five files, and the record
// fields read into the slots.
#include "Harness.h"

#include "data/Encipher.h"
#include "data/Slots.h"
#include "data/Unitcomm.h"
#include "platform/GbkBytes.h"
#include "platform/Real.h"

#include <QDir>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <cstring>

#if defined(Q_OS_WIN)
#include <qt_windows.h>
#endif

namespace {

// A second, independent decipher written from the description of the
// cipher: bytes assembled by hand, 64-bit arithmetic masked to 32 bits.
void referenceDecipher(unsigned char *b, const unsigned long long k[4])
{
    // Sums are formed in 64 bits and cut back with M, so carries past bit 31 drop out just as in
    // 32-bit unsigned arithmetic.
    const unsigned long long M = 0xFFFFFFFFull;
    // The first byte is the lowest: 00 01 02 03 gives 0x03020100. Assembling by hand keeps the
    // result independent of the host's byte order and of LoadWordLE.
    unsigned long long L = b[0] + 256ull * b[1] + 65536ull * b[2] + 16777216ull * b[3];
    unsigned long long R = b[4] + 256ull * b[5] + 65536ull * b[6] + 16777216ull * b[7];
    // Deciphering starts from the sum that 32 rounds of enciphering end with: 32 * 2654435769 cut
    // to 32 bits is 3337565984 (0xC6EF3720).
    unsigned long long S = (32ull * 2654435769ull) & M;
    auto T = [&](unsigned long long x, unsigned long long a, unsigned long long bb) {
        // x * 16 is masked before the addition because a 32-bit left shift loses its top four
        // bits. The four terms then add up without overflowing 64 bits, and one mask at the end is
        // enough.
        return (((x * 16) & M) + (a ^ x) + ((x / 32) ^ S) + bb) & M;
    };
    for (int i = 0; i < 32; ++i) {
        // R is restored first, from the still enciphered L, and L then from the restored R.
        // Exchanging the two lines would no longer undo a round. Adding 2^32 first keeps the
        // difference from going below zero.
        R = (R + (1ull << 32) - T(L, k[2], k[3])) & M;
        L = (L + (1ull << 32) - T(R, k[0], k[1])) & M;
        // S steps down after both halves are done, so the last round works with 2654435769 itself
        // and S ends at 0.
        S = (S + (1ull << 32) - 2654435769ull) & M;
    }
    for (int i = 0; i < 4; ++i) {
        // Written back lowest byte first, matching the way L and R were assembled.
        b[i] = (unsigned char)(L >> (8 * i));
        b[4 + i] = (unsigned char)(R >> (8 * i));
    }
}

// Takes ints so that byte literals need no casts; each value keeps its low eight bits.
std::vector<std::uint8_t> bytes(std::initializer_list<int> v)
{
    std::vector<std::uint8_t> out;
    for (int x : v)
        out.push_back(std::uint8_t(x));
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot without that ending. Tests of loading and drills build their own Harness for each
// row, while the cipher, field and decoder tests call the functions directly.
class DataTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cipherRoundTrip();
    void cipherMatchesReference();
    void cipherByteOrder();
    void decipherLengths_data();
    void decipherLengths();
    void equalBlocksDecipherEqually();
    void counts_data();
    void counts();
    void missingFiles_data();
    void missingFiles();
    void loadedTextsAndCounts();
    void fieldsAfterZeroByte();
    void programFolderIgnoresWorkingDirectory();
    void fields_data();
    void fields();
    void parseDecimal_data();
    void parseDecimal();
    void emptyTextsGiveBlankLabels();
    void reseededDrawsRepeatOnSameCounter();
    void decodeGbk_data();
    void decodeGbk();
#if !defined(Q_OS_WIN)
    void decodeGbkAsQtConverter_data();
    void decodeGbkAsQtConverter();
#endif
};

void DataTest::cipherRoundTrip()
{
    // A fixed seed makes the keys and blocks the same on each run, so a failing trial can be
    // repeated.
    QRandomGenerator rng(20261215);
    for (int trial = 0; trial < 500; ++trial) {
        TDataKey key{rng.generate(), rng.generate(), rng.generate(), rng.generate()};
        std::uint8_t block[8], original[8];
        for (auto &b : block)
            b = std::uint8_t(rng.bounded(256));
        std::memcpy(original, block, 8);
        EncipherBlock(block, key);
        // Without this check a pair of functions that both leave the block alone would pass the
        // round trip.
        QVERIFY(std::memcmp(block, original, 8) != 0);
        DecipherBlock(block, key);
        QVERIFY(std::memcmp(block, original, 8) == 0);
    }
}

// The round trip alone cannot show a mistake made alike in both directions; comparing with
// separately written arithmetic can.
void DataTest::cipherMatchesReference()
{
    QRandomGenerator rng(7);
    for (int trial = 0; trial < 200; ++trial) {
        TDataKey key{rng.generate(), rng.generate(), rng.generate(), rng.generate()};
        // The key words are widened because the reference computes in 64 bits; their values stay
        // the same.
        const unsigned long long k[4] = {key[0], key[1], key[2], key[3]};
        std::uint8_t a[8];
        for (auto &b : a)
            b = std::uint8_t(rng.bounded(256));
        unsigned char r[8];
        // Both deciphers work in place, so each needs its own copy of the same starting bytes.
        std::memcpy(r, a, 8);
        DecipherBlock(a, key);
        referenceDecipher(r, k);
        QVERIFY(std::memcmp(a, r, 8) == 0);
    }
    // A fixed vector: the zero block under the key 0,1,2,3, as the
    // reference gives it, pins the byte layout of the result.
    std::uint8_t zero[8] = {};
    unsigned char ref[8] = {};
    const unsigned long long k[4] = {0, 1, 2, 3};
    DecipherBlock(zero, TDataKey{0, 1, 2, 3});
    referenceDecipher(ref, k);
    QVERIFY(std::memcmp(zero, ref, 8) == 0);
    // And it is not the standard cipher's result: a different round term.
    QVERIFY(LoadWordLE(zero) != 0 || LoadWordLE(zero + 4) != 0);
}

void DataTest::cipherByteOrder()
{
    const auto b = bytes({0x00, 0x01, 0x02, 0x03, 0x10, 0x20, 0x30, 0x40});
    QCOMPARE(LoadWordLE(b.data()), 0x03020100u);
    QCOMPARE(LoadWordLE(b.data() + 4), 0x40302010u);
    // A big-endian reading would decipher to something else.
    std::uint8_t le[8], be[8];
    std::memcpy(le, b.data(), 8);
    // Each word of b with its four bytes reversed: 0x03020100 stored highest byte first is 03 02
    // 01 00.
    const std::uint8_t swapped[8] = {0x03, 0x02, 0x01, 0x00, 0x40, 0x30, 0x20, 0x10};
    std::memcpy(be, swapped, 8);
    DecipherBlock(le, DataKey());
    DecipherBlock(be, DataKey());
    QVERIFY(std::memcmp(le, be, 8) != 0);
}

// n is the input size and d the output size, which is n rounded up to a whole number of 8-byte
// blocks: 13 becomes 16, 16 stays 16, and 0 stays 0.
void DataTest::decipherLengths_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("d");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1") << 1 << 8;
    QTest::newRow("8") << 8 << 8;
    QTest::newRow("13") << 13 << 16;
    QTest::newRow("16") << 16 << 16;
    QTest::newRow("17") << 17 << 24;
    // Runs of eight blocks are deciphered side by side: around and past them.
    QTest::newRow("63") << 63 << 64;
    // 64 bytes are exactly one run of eight blocks. 65 leave a single byte after the run, which
    // still takes a block of its own: 72.
    QTest::newRow("64") << 64 << 64;
    QTest::newRow("65") << 65 << 72;
    // Two full runs and one byte over: 128 + 8 = 136. The next row, 200, is three runs and one
    // whole block.
    QTest::newRow("129") << 129 << 136;
    QTest::newRow("200") << 200 << 200;
}

void DataTest::decipherLengths()
{
    QFETCH(int, n);
    QFETCH(int, d);
    std::vector<std::uint8_t> in(static_cast<size_t>(n));
    // The step of 7 is odd, so no byte value repeats within 256 positions. The blocks therefore
    // all differ, and one written to the wrong place would be noticed.
    for (int i = 0; i < n; ++i)
        in[size_t(i)] = std::uint8_t(i * 7 + 1);
    const auto out = DecipherDataFile(in, DataKey());
    QCOMPARE(int(out.size()), d);
    // Every block is that block deciphered alone; the last is the
    // zero-padded piece deciphered whole.
    for (int p = 0; p < d; p += 8) {
        // The zeros matter for the last piece: with n = 13 and p = 8 only five bytes are copied,
        // and the other three must be zero to match the padding.
        std::uint8_t block[8] = {};
        std::memcpy(block, in.data() + p, size_t(std::min(8, n - p)));
        DecipherBlock(block, DataKey());
        // The message gives the byte offset of the block that differs, which tells a fault in a
        // run of eight from one in the remainder.
        QVERIFY2(std::memcmp(block, out.data() + p, 8) == 0, qPrintable(QString::number(p)));
    }
}

// Blocks are independent of their position and of their neighbours. The first and third of three
// blocks are equal and must come out equal, although the one between them differs.
void DataTest::equalBlocksDecipherEqually()
{
    std::vector<std::uint8_t> in(24, 0x5A);
    in[8] = 1; // the middle block differs
    const auto out = DecipherDataFile(in, DataKey());
    QVERIFY(std::memcmp(out.data(), out.data() + 16, 8) == 0);
    QVERIFY(std::memcmp(out.data(), out.data() + 8, 8) != 0);
}

// The expected counts agree with whole records of the lengths seen in this file's samples: 12 / 5
// = 2 for wb1, 27 / 14 = 1 for wb2, 24 / 16 = 1 for py and 64 / 28 = 2 for wb. A partial record at
// the end is not counted.
void DataTest::counts_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("count");
    QTest::newRow("wb1 12 bytes") << "wb1.dat" << 12 << 2;
    QTest::newRow("wb1 empty") << "wb1.dat" << 0 << 0;
    QTest::newRow("wb2 27 bytes") << "wb2.dat" << 27 << 1;
    QTest::newRow("wbzg 40 bytes") << "wbzg.dat" << 40 << 7;
    // The radical count is one lower than the others would be: 40 / 5 - 1 = 7, so an empty file
    // gives 0 - 1 = -1. Code that draws from this count has to cope with a negative range.
    QTest::newRow("wbzg empty") << "wbzg.dat" << 0 << -1;
    QTest::newRow("py 20 -> 24 bytes") << "py.dat" << 20 << 1;
    QTest::newRow("wb 57 -> 64 bytes") << "wb.dat" << 57 << 2;
}

void DataTest::counts()
{
    QFETCH(QString, file);
    QFETCH(int, size);
    QFETCH(int, count);
    Harness h;
    // Enciphered files are written as they stand: their size is N.
    h.writePlain(file.toLatin1().constData(), QByteArray(size, 'a'));
    TForm1 *f = h.create();
    // Kept in the same order as names below, since the position of the file name picks the count.
    // A new row must use one of those five names, or indexOf gives -1 and the lookup leaves the
    // array.
    const std::int32_t counts[] = {f->Data.ShortCode1Count, f->Data.ShortCode2Count, f->Data.CommonCount,
                                   f->Data.RadicalCount, f->Data.PinyinCount};
    const QStringList names{"wb1.dat", "wb2.dat", "wb.dat", "wbzg.dat", "py.dat"};
    QCOMPARE(counts[names.indexOf(file)], count);
}

// Files load in the order wb1, wb2, wb, wbzg, py, and loading stops at the first one missing. With
// wb gone, for instance, wbzg and py stay unloaded although they exist. Only the first two files
// end the program.
void DataTest::missingFiles_data()
{
    QTest::addColumn<QString>("missing");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<QStringList>("loaded"); // texts present afterwards
    QTest::newRow("wb1") << "wb1.dat" << true << QStringList{};
    QTest::newRow("wb2") << "wb2.dat" << true << QStringList{"wb1"};
    QTest::newRow("wb") << "wb.dat" << false << QStringList{"wb1", "wb2"};
    QTest::newRow("wbzg") << "wbzg.dat" << false << QStringList{"wb1", "wb2", "wb"};
    QTest::newRow("py") << "py.dat" << false << QStringList{"wb1", "wb2", "wb", "wbzg"};
}

void DataTest::missingFiles()
{
    QFETCH(QString, missing);
    QFETCH(bool, ends);
    QFETCH(QStringList, loaded);
    Harness h;
    h.remove(missing.toLatin1().constData());
    TForm1 *f = h.create();
    // One box only: since loading stops at the failure, the files after it bring no messages of
    // their own.
    QCOMPARE(h.boxes.shown.size(), 1);
    const BoxRecord &box = h.boxes.shown[0];
    if (ends) {
        QCOMPARE(box.kind, QStringLiteral("plain"));
        QCOMPARE(box.text, QStringLiteral("打开字库失败！"));
        QCOMPARE(box.caption, QStringLiteral("失败"));
    } else {
        QCOMPARE(box.kind, QStringLiteral("error"));
        // The box shows the path with the system's separators, so the expected path is converted
        // before the search.
        QVERIFY2(box.text.contains(QDir::toNativeSeparators(h.path(missing.toLatin1().constData()))),
                 qPrintable(box.text));
        // The system's own reason.
#if defined(Q_OS_WIN)
        QVERIFY2(box.text.contains(QStringLiteral("File not found")), qPrintable(box.text));
#else
        QVERIFY2(box.text.contains(QStringLiteral("No such file")), qPrintable(box.text));
#endif
    }
    QCOMPARE(f->TerminateRequested, ends);
    QVERIFY(h.media.actions().isEmpty()); // no start-up music either way
    // The same order as present below; the loop pairs the two lists by index.
    const QStringList all{"wb1", "wb2", "wb", "wbzg", "py"};
    const bool present[] = {f->Data.ShortCode1Text.present, f->Data.ShortCode2Text.present,
                            f->Data.CommonText.present, f->Data.RadicalText.present, f->Data.PinyinText.present};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(present[i], loaded.contains(all[i]));
    if (!ends) {
        // The window works: the letter drill runs, a drill without its text shows blanks.
        f->show();
        // The letter drill needs none of the five files, so it must work whichever of the last
        // three is missing.
        h.choose(dmUpper, 0);
        h.click("Button1");
        QCOMPARE(h.labels(), QStringList({"A", "B", "C", "D"}));
    }
}

void DataTest::loadedTextsAndCounts()
{
    Harness h;
    TForm1 *f = h.create();
    QCOMPARE(h.boxes.shown.size(), 0);
    QCOMPARE(f->Data.ShortCode1Count, 4);
    QCOMPARE(f->Data.ShortCode2Count, 3);
    QCOMPARE(f->Data.CommonCount, 3);
    QCOMPARE(f->Data.RadicalCount, 3);
    QCOMPARE(f->Data.PinyinCount, 3);
    // Read twice: deciphered once (the enciphered files are kept as read
    // until their text is first needed).
    for (int pass = 0; pass < 2; ++pass) {
        // Pass 1 proves that the text was not deciphered again: running the cipher over plain text
        // would change it.
        QCOMPARE(f->Data.CommonText.readable().toByteArray(), sampleWb());
        QCOMPARE(f->Data.RadicalText.readable().toByteArray(), sampleWbzg());
        QCOMPARE(f->Data.PinyinText.readable().toByteArray(), samplePy());
    }
    // Index size() is one past the last byte. A loaded text must be followed by a zero there, the
    // byte that also ends a text early in fieldsAfterZeroByte.
    QCOMPARE(f->Data.ShortCode1Text.bytes.constData()[f->Data.ShortCode1Text.bytes.size()], '\0');
    // Released on close, counts kept.
    f->close();
    // After closing, a count above zero no longer means that there is a text to read; present has
    // to be asked.
    QVERIFY(!f->Data.ShortCode1Text.present);
    QCOMPARE(f->Data.ShortCode1Count, 4);
}

// A zero byte inside a text hides everything behind it from the field readers, while the record
// count still comes from the file's size.
void DataTest::fieldsAfterZeroByte()
{
    Harness h;
    QByteArray wb1 = sampleWb1();
    // Records here are five bytes: two of glyph, one of code and the line end. Record 1 starts at
    // 5, so its code is at 5 + 2 = 7.
    wb1[7] = '\0'; // the code of record 1 ("地f") becomes the text's end
    h.writePlain("wb1.dat", wb1);
    TForm1 *f = h.show();
    // The scripted draws give the four slots records 0 to 3 in turn and must be set before Button1
    // starts the drawing.
    h.random.next = {0, 1, 2, 3};
    h.choose(dmShortCode1, 0);
    h.click("Button1");
    QCOMPARE(f->Data.ShortCode1Count, 4);
    // The glyph of record 1 lies before the zero and survives; records 2 and 3 lie behind it and
    // show blank labels.
    QCOMPARE(h.labels(), QStringList({"一", "地", "", ""}));
    QCOMPARE(f->Slots.ShortCode1Slots[1].Code, QByteArray());
    QCOMPARE(f->Slots.ShortCode1Slots[0].Code, QByteArray("G"));
}

void DataTest::programFolderIgnoresWorkingDirectory()
{
    const QString before = platform::ProgramFolder();
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(QDir::tempPath());
    const QString after = platform::ProgramFolder();
    // Restored before the comparisons, because a failing QCOMPARE returns at once and would leave
    // the later tests in the temporary folder.
    QDir::setCurrent(cwd);
    QCOMPARE(after, before);
    // The folder ends in a slash, so a file name can be appended directly.
    QCOMPARE(after, QCoreApplication::applicationDirPath() + QLatin1Char('/'));
}

// Each row gives one raw record and the fields expected from it. picture is compared for the
// common and two-letter drills only; the 0 in the other rows is a filler.
void DataTest::fields_data()
{
    QTest::addColumn<int>("drill");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QByteArray>("glyph");
    QTest::addColumn<int>("picture");
    // The first code is the four bytes ' b  ', trimmed and upper-cased. The glyph sits at byte 24,
    // after the code columns. This record has no number in it, and record 0 gives picture 1.
    QTest::newRow("wb: ' b  ' -> B") << int(dmCommon) << gbk(QStringLiteral(" b      c   d           甲\r\n"))
                                     << QByteArray("B") << gbk(QStringLiteral("甲")) << 1;
    // A blank first field stays empty; the reader must not move on to 'abcd' in the next four
    // bytes.
    QTest::newRow("wb: four spaces -> empty") << int(dmCommon) << gbk(QStringLiteral("    abcd                甲\r\n"))
                                              << QByteArray() << gbk(QStringLiteral("甲")) << 1;
    // The code column is 12 bytes wide: six letters and six spaces, with the glyph at byte 12.
    QTest::newRow("py: zhuang + spaces") << int(dmPinyin) << gbk(QStringLiteral("zhuang      庄\r\n"))
                                         << QByteArray("ZHUANG") << gbk(QStringLiteral("庄")) << 0;
    // Trimming applies to the code, not to the glyph: bytes 12 and 13 are spaces and are kept as
    // they are.
    QTest::newRow("py: glyph of two spaces kept") << int(dmPinyin) << QByteArray("  xi          \r\n")
                                                  << QByteArray("XI") << QByteArray("  ") << 0;
    // Two bytes of glyph, then the code, and the picture number in bytes 8 to 11, padded with
    // spaces on the left.
    QTest::newRow("sc2: '  57'") << int(dmShortCode2) << gbk(QStringLiteral("乙nn      57\r\n")) << QByteArray("NN")
                                 << gbk(QStringLiteral("乙")) << 57;
    // The code comes from bytes 2 and 3 alone, so the 甲 at bytes 4 and 5 stays out of it. Here the
    // number fills all four of its bytes.
    QTest::newRow("sc2: GBK bytes not upper-cased") << int(dmShortCode2) << gbk(QStringLiteral("乙a 甲  3000\r\n"))
                                                    << QByteArray("A") << gbk(QStringLiteral("乙")) << 3000;
    // FE57: a radical form (U+2E88 in GB18030), as the radical file holds it.
    QTest::newRow("zg: radical") << int(dmRadicals) << QByteArray("\xFE\x57q\r\nxx\r\n") << QByteArray("Q")
                                 << QByteArray("\xFE\x57") << 0;
}

void DataTest::fields()
{
    QFETCH(int, drill);
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, code);
    QFETCH(QByteArray, glyph);
    QFETCH(int, picture);
    // Built by hand without a form or files, so only the reading of one record into a slot is
    // under test.
    TDrillData data;
    // A drill not named here falls through to the radical text; a row for another drill needs its
    // own branch here and in the checks below.
    TDrillText *text = drill == dmCommon ? &data.CommonText
        : drill == dmPinyin             ? &data.PinyinText
        : drill == dmShortCode2         ? &data.ShortCode2Text
                                        : &data.RadicalText;
    text->bytes = record;
    text->present = true;
    // With one record in each text the draw can only be record 0.
    data.CommonCount = data.PinyinCount = data.ShortCode2Count = data.RadicalCount = 1;
    TSlotArrays slots;
    ScriptedRandom random;
    // Starts at -1, which is no record number, so the check for 0 shows that DrawIntoSlot stored
    // its draw.
    std::int32_t drawn = -1;
    // Slots are numbered from 1 in this call, so slot 2 is element 1 of the arrays read below.
    DrawIntoSlot(drill, 2, data, slots, random, drawn);
    QCOMPARE(drawn, 0);
    QCOMPARE(SlotGlyph(slots, drill, 2), glyph);
    QByteArray got;
    if (drill == dmCommon) {
        got = slots.CommonSlots[1].Codes[0];
        QCOMPARE(slots.CommonSlots[1].PictureNo, picture);
        QCOMPARE(slots.CommonSlots[1].HintStep, std::uint16_t(1));
    } else if (drill == dmPinyin) {
        got = slots.PinyinSlots[1].Code;
    } else if (drill == dmShortCode2) {
        got = slots.ShortCode2Slots[1].Code;
        QCOMPARE(slots.ShortCode2Slots[1].PictureNo, picture);
    } else {
        got = slots.RadicalSlots[1].Code;
    }
    QCOMPARE(got, code);
    QVERIFY(slots.CommonSlots[0].Glyph.isEmpty()); // other slots untouched
}

// In rows where ok is false the value column is a filler and is not compared.
void DataTest::parseDecimal_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("digits") << QByteArray("3071") << true << 3071;
    QTest::newRow("spaces around") << QByteArray("  57") << true << 57;
    QTest::newRow("sign") << QByteArray(" -12") << true << -12;
    // A blank field is a failure, not the number 0, so a caller can tell the two apart.
    QTest::newRow("empty") << QByteArray("    ") << false << 0;
    QTest::newRow("letters") << QByteArray(" x1 ") << false << 0;
    QTest::newRow("inner space") << QByteArray("1 2") << false << 0;
    // Larger than 2147483647, the most an int32 holds: it must be refused, not wrapped around.
    QTest::newRow("too large") << QByteArray("99999999999") << false << 0;
    QTest::newRow("lone sign") << QByteArray("-") << false << 0;
}

void DataTest::parseDecimal()
{
    QFETCH(QByteArray, field);
    QFETCH(bool, ok);
    QFETCH(int, value);
    std::int32_t v = 0;
    QCOMPARE(ParseDecimal(field, v), ok);
    if (ok)
        QCOMPARE(v, value);
}

// Empty files are not missing files: the form still opens and drills can be started, with counts
// of 0 for wb1 and -1 for wbzg.
void DataTest::emptyTextsGiveBlankLabels()
{
    Harness h;
    h.writePlain("wb1.dat", QByteArray());
    h.writeEnciphered("wbzg.dat", QByteArray());
    TForm1 *f = h.show();
    for (int drill : {int(dmShortCode1), int(dmRadicals)}) {
        h.choose(drill, 0);
        h.click("Button1");
        QCOMPARE(h.labels(), QStringList(4, QString()));
        // Typing must score nothing, since a blank slot has no code that an entry could match.
        h.type(QStringLiteral("g "));
        QCOMPARE(f->CodeHits, 0);
        h.click("Button2");
    }
    for (int n : h.random.ranges)
        QCOMPARE(n, 0); // an empty text draws from no records (count 0, or -1 taken as 0)
}

void DataTest::reseededDrawsRepeatOnSameCounter()
{
    // Every draw reseeds from the counter: the same counter value gives the
    // same record, a moving one spreads the draws.
    std::uint32_t counter = 42;
    // The lambda holds counter by reference, so assigning to counter later in the test changes the
    // seed of the next draw.
    platform::ReseededRandom random([&] { return counter; });
    const int first = random.draw(2436);
    for (int i = 0; i < 10; ++i)
        QCOMPARE(random.draw(2436), first);
    QSet<int> seen;
    for (int i = 0; i < 200; ++i) {
        counter = std::uint32_t(i * 7919);
        const int v = random.draw(10);
        QVERIFY(v >= 0 && v < 10);
        seen.insert(v);
    }
    // Results run from 0 up to, not including, the range, so 200 draws with a moving counter must
    // meet each of the ten values.
    QCOMPARE(seen.size(), 10);
    // A range of zero or less gives 0 instead of failing, which covers the -1 count of an empty
    // radical file.
    QCOMPARE(random.draw(0), 0);
    QCOMPARE(random.draw(-1), 0);
}

// Creates the application object that applicationDirPath relies on. The class is complete here,
// and its remaining member functions may be defined further down.
QTEST_MAIN(DataTest)
void DataTest::decodeGbk_data()
{
    // error tells whether the bytes break GBK. In rows where it is true, text is only what the
    // decoded string must begin with.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("error");
    QTest::newRow("ascii") << QByteArray("jvko ") << QStringLiteral("jvko ") << false;
    QTest::newRow("two-byte") << QByteArray("\xD5\xD5\xB9\xFA") << QStringLiteral("照国") << false;
    // Radical forms become the CJK radicals, not private-use code points.
    QTest::newRow("radical FE57") << QByteArray("\xFE\x57") << QString(QChar(0x2E88)) << false;
    QTest::newRow("radical FE55") << QByteArray("\xFE\x55") << QString(QChar(0x3473)) << false;
    // D5 opens a two-byte character whose second byte is absent: the 'a' before it is kept and the
    // error is reported.
    QTest::newRow("cut lead byte") << QByteArray("a\xD5") << QStringLiteral("a") << true;
    QTest::newRow("lone 80") << QByteArray("\x80") << QString() << true;
    QTest::newRow("lone FF") << QByteArray("\xFF") << QString() << true;
    // GB18030's four-byte form is not GBK. A GB18030 decoder still reads it;
    // Windows' code page 936 (where 54936, GB18030, is missing) cannot.
#if defined(Q_OS_WIN)
    QTest::newRow("four-byte") << QByteArray("\x81\x30\x81\x30") << QString() << true;
#else
    // The bytes are read as U+0080 and yet count as an error, so a decoded character alone does
    // not mean that the input was GBK.
    QTest::newRow("four-byte") << QByteArray("\x81\x30\x81\x30") << QString(QChar(0x80)) << true;
#endif
    QTest::newRow("empty") << QByteArray() << QString() << false;
}

void DataTest::decodeGbk()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, error);
    QVERIFY(platform::GbkDecoderAvailable());
    // Set to the opposite of the expected answer, so a DecodeGbk that never writes the flag fails
    // the next comparison.
    bool hasError = !error;
    const QString decoded = platform::DecodeGbk(bytes, &hasError);
    QCOMPARE(hasError, error);
#if defined(Q_OS_WIN)
    // Without GB18030 (code page 54936; Wine has none) Windows reads the
    // radical forms through code page 936, which gives them private-use code
    // points, as GB18030's first edition did: one character, no error, and
    // back to the same bytes. (The shipped data holds none of them.)
    if (!IsValidCodePage(54936) && QByteArray(QTest::currentDataTag()).startsWith("radical")) {
        QCOMPARE(decoded.size(), 1);
        QCOMPARE(decoded.at(0).category(), QChar::Other_PrivateUse);
        QCOMPARE(platform::EncodeGbk(decoded), bytes);
        return;
    }
#endif
    if (!error) {
        QCOMPARE(decoded, text);
        QCOMPARE(platform::EncodeGbk(text), bytes); // and back: what the tests write their data with
    } else
        QVERIFY(decoded.startsWith(text));
    // Checked for broken texts as well: what is displayed must be the same string that DecodeGbk
    // returns.
    QCOMPARE(GbkToDisplay(bytes), decoded);
}


#if !defined(Q_OS_WIN)
// The program decodes with the C library's iconv; Qt's own GB18030 converter
// (ICU) is how texts have always been read, and the reference here: every
// text must read the same, broken ones included.
void DataTest::decodeGbkAsQtConverter_data()
{
    // A row carries a whole list of texts, so tens of thousands of cases show up as five rows.
    QTest::addColumn<QList<QByteArray>>("texts");
    // Hides the file's own bytes(), which returns a vector. Appending one char at a time keeps
    // zero bytes, which occur among the second bytes below.
    auto bytes = [](std::initializer_list<int> b) {
        QByteArray a;
        for (int x : b)
            a.append(char(x));
        return a;
    };
    QList<QByteArray> pairs, fourByte, supplementary, broken, random;
    for (int lead = 0x80; lead <= 0xFF; ++lead)
        for (int trail = 0; trail <= 0xFF; ++trail)
            pairs << bytes({lead, trail});
    // Every four-byte form of the Basic Multilingual Plane.
    for (int a = 0x81; a <= 0x84; ++a)
        for (int b = '0'; b <= '9'; ++b)
            for (int c = 0x81; c <= 0xFE; ++c)
                for (int d = '0'; d <= '9'; ++d)
                    fourByte << bytes({a, b, c, d});
    // Beyond it (90 30 81 30 is U+10000), and past the last one (E3 32 9A 35).
    for (int a : {0x90, 0xA0, 0xE3, 0xE4, 0xFE})
        for (int c : {0x81, 0x9A, 0xFE})
            for (int d = '0'; d <= '9'; ++d)
                supplementary << bytes({a, '0', c, d}) << bytes({a, '2', c, d});
    // Characters cut short, or followed by a byte that cannot continue them. Readers can differ
    // here in how many bytes they drop and where they resume.
    broken << bytes({'a', 0xD5}) << bytes({0xD5, 0xFF, 0x7F}) << bytes({0xA6, '1', 0x7F})
           << bytes({0x81, '0', 0x81}) << bytes({0x81, '0', 0x81, 'A'}) << bytes({0x81, '0', 0xA6, 0xD9})
           << bytes({'9', 0xA6, '9', 0xFE, 0x61}) << bytes({0x8F, '9', 0xCC, '0', 0x84, 0xB0})
           << bytes({0xFE, 0xB8, 0x51, 0x84, '1', 0x83, '1'}) << bytes({0xB0, 0x81, 0x98, 0xFF, '9', 0x80, 0x80});
    // Short strings mostly of the bytes where readers differ, fixed seed.
    QRandomGenerator rng(24);
    // Two draws in three come from this pool and the third is any byte. Adding or removing a call
    // to rng changes all the texts after it.
    const uchar pool[] = {0x81, '0', '9', 0xFE, 0x40, 0x7F, 0x80, 0xFF, 'a', 0xA6, 0xD9, 0x51, 0xD5, 0xB0, 0xA1, 0x84, '1', 0x82, '5', 0x90};
    for (int i = 0; i < 20000; ++i) {
        QByteArray t;
        // The upper bound is exclusive, so texts are one to nine bytes long.
        for (int n = rng.bounded(1, 10); n > 0; --n)
            t.append(char(rng.bounded(3) ? pool[rng.bounded(int(sizeof pool))] : uchar(rng.bounded(256))));
        random << t;
    }
    QTest::newRow("every two-byte pair") << pairs;
    // 4 * 10 * 126 * 10 = 50400 forms, including those to which no character is assigned.
    QTest::newRow("every four-byte form below U+10000") << fourByte;
    QTest::newRow("four-byte forms above") << supplementary;
    QTest::newRow("broken") << broken;
    QTest::newRow("random") << random;
}

void DataTest::decodeGbkAsQtConverter()
{
    QFETCH(QList<QByteArray>, texts);
    // Fails instead of skipping: without the reference converter nothing would be compared, and a
    // skipped test is easily overlooked.
    if (!QStringDecoder("GB18030").isValid())
        QFAIL("this Qt has no GB18030 converter (Qt built with ICU) to compare with");
    QVERIFY(platform::GbkDecoderAvailable());
    for (const QByteArray &t : std::as_const(texts)) {
        // A new decoder for each text keeps an error in one from marking the next. Stateless makes
        // a character cut off at the end an error at once, instead of holding it for more input.
        QStringDecoder reference("GB18030", QStringConverter::Flag::Stateless);
        // decode() returns a proxy, and the conversion to QString does the work. Declaring this
        // auto would let hasError() below be asked before anything was decoded.
        const QString expected = reference.decode(t);
        // Qt's converter accepts four-byte forms without complaint, but they are not GBK, so
        // HasNonGbkBytes adds the error that DecodeGbk must report.
        const bool expectedError = reference.hasError() || platform::HasNonGbkBytes(t);
        bool error = !expectedError;
        const QString decoded = platform::DecodeGbk(t, &error);
        // Compared by hand so that a failure can show the input bytes and both results in hex;
        // broken or unassigned characters would be unreadable as text.
        if (decoded != expected || error != expectedError)
            QFAIL(qPrintable(QStringLiteral("%1: %2 (error %3), expected %4 (error %5)")
                                 .arg(QString::fromLatin1(t.toHex(' ')), QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(decoded.utf16()), decoded.size() * 2).toHex(' ')))
                                 .arg(error)
                                 .arg(QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(expected.utf16()), expected.size() * 2).toHex(' ')))
                                 .arg(expectedError)));
        // Called without the error flag, DecodeGbk must give the same text. Running it after each
        // case, broken ones included, shows that nothing is carried over from one text to the
        // next.
        QCOMPARE(platform::DecodeGbk(t), decoded); // the path that keeps its converter
    }
}
#endif

#include "test_data.moc"
