// Tests of the data tool: the checks of verify against broken files, the
// record layouts, the length of wbzg.dat, pinyin folding and the cipher round
// trip of whole files.
#include "Content.h"
#include "Gbk.h"
#include "Layouts.h"
#include "data/Encipher.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <algorithm>
#include <functional>

using namespace datatool;

namespace {

// Shared by all tests: Check raises it and main turns it into the exit status.
int failures = 0;

// Records a failure and carries on, so one run reports every broken check instead of stopping at
// the first. The message is built by the caller before the call, even when ok is true, so the
// expressions inside it must be valid on the passing path too.
void Check(bool ok, const QString &what)
{
    if (!ok) {
        ++failures;
        std::fprintf(stderr, "FAIL: %s\n", what.toUtf8().constData());
    }
}

// Copies the vector's bytes, so the result stays valid after a temporary vector is gone.
QByteArray ToBytes(const std::vector<std::uint8_t> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), static_cast<qsizetype>(v.size()));
}

// A view without ownership: b must outlive the span and stay unchanged while it is in use. Here it
// is used only as an argument within one expression.
std::span<const std::uint8_t> Span(const QByteArray &b)
{
    return {reinterpret_cast<const std::uint8_t *>(b.constData()), static_cast<std::size_t>(b.size())};
}

// Works in 8-byte blocks, so the result is as long as the input rounded up to a multiple of 8: 775
// bytes on disk give 776 plain ones. Encipher rounds up in the same way.
QByteArray Decipher(const QByteArray &b) { return ToBytes(DecipherDataFile(Span(b), DataKey())); }
QByteArray Encipher(const QByteArray &b) { return ToBytes(EncipherDataFile(Span(b), DataKey())); }

// Only for characters that have a GBK code, since the result is unwrapped without a test. TestGbk
// calls EncodeGbkChar directly where it expects no code.
QByteArray Gbk(char32_t c) { return EncodeGbkChar(c).value(); }

// An unreadable file counts as a failed check and gives empty bytes, so the tests that use it go
// on and report their own failures as well.
QByteArray ReadAsset(const char *name)
{
    QFile f(QStringLiteral(DATATOOL_SOURCE_DIR "/assets/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly)) {
        Check(false, QStringLiteral("cannot read the committed %1").arg(QLatin1String(name)));
        return {};
    }
    return f.readAll();
}

// Changes the plain text of an enciphered file.
void EditEnciphered(QByteArray &file, const std::function<void(QByteArray &)> &edit)
{
    // Positions used by edit are plain-text offsets. A file whose size is not a multiple of 8
    // comes back longer, up to the next multiple, so an edited wbzg.dat can show a length error
    // beside the intended one.
    QByteArray plain = Decipher(file);
    edit(plain);
    file = Encipher(plain);
}

// Breaks the committed files in one way at a time and requires verify to name that fault. The
// untouched files must pass first, otherwise an error found later could not be put down to the
// change a case made.
void TestVerifyCatchesBrokenFiles()
{
    DataFiles good{ReadAsset("wb1.dat"), ReadAsset("wb2.dat"), ReadAsset("wb.dat"), ReadAsset("wbzg.dat"),
                   ReadAsset("py.dat")};
    const VerifyResult base = VerifyDataFiles(good, DataKey());
    Check(base.ok(), QStringLiteral("verify fails on the committed files: %1").arg(base.errors.join(QStringLiteral("; "))));

    // Level-2 record of a character in wb.dat and of one outside it.
    int inCommon = -1, outside = -1;
    // Keeps the last record of each kind. The indexes come from the committed file instead of
    // being fixed numbers, so they still fit when wb2.dat is made anew with its records in another
    // order.
    for (int k = 0; k < good.wb2.size() / Wb2RecordSize; ++k) {
        // The picture number is right-aligned in bytes 8 to 11, hence the trimming: "  57" reads
        // as 57. From PictureExtraFirst (3000) on, the character lies outside wb.dat; a smaller
        // number is the picture of a common character.
        const int n = good.wb2.mid(k * Wb2RecordSize + 8, 4).trimmed().toInt();
        (n >= PictureExtraFirst ? outside : inCommon) = k;
    }
    // Both indexes must be found, because cases below compute byte offsets from them.
    Check(inCommon >= 0 && outside >= 0, QStringLiteral("wb2.dat holds characters of both picture ranges"));

    // breakIt receives a private copy of the files, and expected is a piece of the error text, so
    // rewording an error in verify means changing the text here too.
    struct Case {
        const char *name;
        std::function<void(DataFiles &)> breakIt;
        const char *expected; // part of the error verify must give
    };
    // Overwrites as many bytes as it is given. Within the text the length stays the same, so the
    // other records keep their offsets and only the intended field changes.
    auto put = [](QByteArray &text, qsizetype pos, const QByteArray &bytes) { text.replace(pos, bytes.size(), bytes); };
    // The returned function captures by value because record and field are gone once wb2Number has
    // returned. The field must be exactly four bytes, padded with spaces, or all later records
    // would shift.
    auto wb2Number = [&](int record, const QByteArray &field) {
        return [=](DataFiles &f) { f.wb2.replace(record * Wb2RecordSize + 8, 4, field); };
    };
    // Offsets are written as record size times record number plus field position. For example 14 *
    // 7 + 5 is byte 5 of record 7 in wb2.dat, between the code (bytes 2 and 3) and the picture
    // number (8 to 11), and 28 * 7 + 24 is the first glyph byte of record 7 in wb.dat. A change to
    // a record layout must be carried into these numbers.
    const QList<Case> cases = {
        {"zero byte in a wb1.dat glyph", [&](DataFiles &f) { put(f.wb1, 5 * 3 + 1, QByteArray(1, '\0')); }, "zero byte"},
        {"zero byte in an unread wb2.dat position", [&](DataFiles &f) { put(f.wb2, 14 * 7 + 5, QByteArray(1, '\0')); }, "zero byte"},
        {"zero byte in a wb.dat record",
         [&](DataFiles &f) { EditEnciphered(f.wb, [&](QByteArray &t) { put(t, 28 * 100 + 18, QByteArray(1, '\0')); }); },
         "zero byte"},
        {"zero byte in py.dat",
         [&](DataFiles &f) { EditEnciphered(f.py, [&](QByteArray &t) { put(t, 16 * 5 + 3, QByteArray(1, '\0')); }); },
         "zero byte"},
        {"lower-case level-1 code", [&](DataFiles &f) { put(f.wb1, 5 * 2 + 2, "d"); }, "code field"},
        {"lower-case level-2 code", [&](DataFiles &f) { put(f.wb2, 14 * 9 + 2, "g"); }, "code field"},
        {"lower-case code in wb.dat",
         [&](DataFiles &f) { EditEnciphered(f.wb, [&](QByteArray &t) { put(t, 28 * 40, "r"); }); }, "code field"},
        {"digit in a wb.dat code",
         [&](DataFiles &f) { EditEnciphered(f.wb, [&](QByteArray &t) { put(t, 28 * 41 + 4, "Q1"); }); }, "code field"},
        {"space inside a wb.dat code",
         [&](DataFiles &f) { EditEnciphered(f.wb, [&](QByteArray &t) { put(t, 28 * 42 + 1, " "); }); }, "code field"},
        {"punctuation in a radical key",
         [&](DataFiles &f) { EditEnciphered(f.wbzg, [&](QByteArray &t) { put(t, 5 * 4 + 2, "."); }); }, "code field"},
        {"pinyin with a digit",
         [&](DataFiles &f) { EditEnciphered(f.py, [&](QByteArray &t) { put(t, 16 * 9, "ZHA3"); }); }, "code field"},
        {"pinyin in lower case",
         [&](DataFiles &f) { EditEnciphered(f.py, [&](QByteArray &t) { put(t, 16 * 9, "z"); }); }, "code field"},
        {"glyph of two letters in wb1.dat", [&](DataFiles &f) { put(f.wb1, 0, "ab"); }, "not exactly one GBK character"},
        {"glyph of a letter and half a character in wb.dat",
         [&](DataFiles &f) { EditEnciphered(f.wb, [&](QByteArray &t) { put(t, 28 * 7 + 24, "a"); }); },
         "not exactly one GBK character"},
        {"glyph cut to a lead byte and a space in wbzg.dat",
         [&](DataFiles &f) { EditEnciphered(f.wbzg, [&](QByteArray &t) { put(t, 5 * 2 + 1, " "); }); },
         "not exactly one GBK character"},
        {"glyph of two characters in py.dat (four bytes where two belong)",
         [&](DataFiles &f) {
             // The four bytes fill positions 12 to 15. The glyph at 12 and 13 is still one good
             // character, so the error has to come from the two bytes behind it.
             EditEnciphered(f.py, [&](QByteArray &t) { put(t, 16 * 3 + 12, Gbk(U'\u4E00') + Gbk(U'\u4E8C')); });
         },
         "not read by the program"},
        {"wb2.dat picture number in the gap 2437..2999", wb2Number(outside, "2999"), "does not exist"},
        {"wb2.dat picture number after the last picture", wb2Number(outside, "3072"), "does not exist"},
        {"wb2.dat picture number 0", wb2Number(outside, "   0"), "does not exist"},
        {"wb2.dat picture of another common character", wb2Number(inCommon, "   1"), "its picture is"},
        {"wb2.dat picture number that is not a number", wb2Number(inCommon, " 1a "), "not a decimal"},
        {"wb2.dat blank picture number", wb2Number(inCommon, "    "), "not a decimal"},
        {"wb.dat with more records than pictures",
         [&](DataFiles &f) { EditEnciphered(f.wb, [&](QByteArray &t) { t += CommonRecord({"AAAA"}, Gbk(U'\u7ACB')); }); },
         "split pictures exist only"},
        {"wb.dat shorter code before a longer one",
         [&](DataFiles &f) { EditEnciphered(f.wb, [&](QByteArray &t) { put(t, 28 * 3, "R   RQYY"); }); }, "longer than"},
        {"radical that is never drawn",
         [&](DataFiles &f) {
             EditEnciphered(f.wbzg, [&](QByteArray &t) {
                 // the last whole record becomes a radical found nowhere else
                 const qsizetype last = (t.size() / 5 - 1) * 5;
                 // With 776 plain bytes there are 155 whole records, of which 155 - 1 = 154 are
                 // drawn, numbers 0 to 153. The offset is then 154 * 5 = 770, the first record
                 // beyond the drawn ones.
                 put(t, last, RadicalRecord(Gbk(U'\u9F8D'), "A"));
             });
         },
         "never drawn"},
        {"radical drawn twice (as the earlier file drew its first)",
         [&](DataFiles &f) { EditEnciphered(f.wbzg, [&](QByteArray &t) { put(t, 5, t.mid(0, 5)); }); },
         "repeat a radical"},
        {"radical on two keys",
         [&](DataFiles &f) {
             // Record 1 takes the glyph of record 0 (bytes 5 and 6) and then a key at byte 7 that
             // differs from the key at byte 2. With the same key it would be a plain repeat and
             // not a conflict between keys.
             EditEnciphered(f.wbzg, [&](QByteArray &t) { put(t, 5, t.mid(0, 2)); put(t, 7, t.at(2) == 'X' ? "Y" : "X"); });
         },
         "on key"},
        {"a fifth code letter running into the unread part of wb.dat",
         [&](DataFiles &f) { EditEnciphered(f.wb, [&](QByteArray &t) { put(t, 28 * 11 + 16, "Q"); }); },
         "not read by the program"},
        {"wb1.dat with a trailing piece", [&](DataFiles &f) { f.wb1 += "ab"; }, "whole number"},
        {"wbzg.dat enciphered whole, one byte over its records (the earlier 776 bytes)",
         [&](DataFiles &f) { f.wbzg = Encipher(Decipher(f.wbzg)); }, "not a whole number of 5-byte records"},
        {"wb1.dat missing a key", [&](DataFiles &f) { f.wb1.chop(5); }, "expected 25"},
        {"level-2 code that is not a code of its character",
         [&](DataFiles &f) { put(f.wb2, inCommon * Wb2RecordSize + 2, "YZ"); },
         "is not among the codes"},
    };
    for (const Case &c : cases) {
        // A fresh copy for each case keeps the changes from adding up. Qt shares the bytes until
        // the copy is written to, so good itself stays as it was read.
        DataFiles broken = good;
        c.breakIt(broken);
        const VerifyResult r = VerifyDataFiles(broken, DataKey());
        // Any of the errors may hold the expected text, since one change can break several rules
        // at once. It is not enough that verify fails: it must fail for the reason the case is
        // about.
        bool named = false;
        for (const QString &e : r.errors)
            named = named || e.contains(QLatin1String(c.expected));
        // The three values go into one arg call, which fills all places in a single pass, so a
        // percent sign followed by a digit inside an error text is not taken for a place to fill.
        Check(!r.ok() && named, QStringLiteral("verify misses: %1 (wanted \"%2\", got: %3)")
                                    .arg(QLatin1String(c.name), QLatin1String(c.expected),
                                         r.errors.join(QStringLiteral("; "))));
    }
}

// Compares the builders with positions written out by hand, so a shifted field shows even when
// builder and verify agree with each other. The codes are passed in lower case to show that the
// builders raise them.
void TestRecordLayouts()
{
    const QByteArray zhao = Gbk(U'\u7167'); // 照
    const QByteArray wb2 = Wb2Record(zhao, "jv", 57);
    Check(wb2.size() == Wb2RecordSize && wb2.mid(0, 2) == zhao && wb2.mid(2, 2) == "JV" && wb2.mid(8, 4) == "  57" &&
              wb2.endsWith("\r\n"),
          QStringLiteral("wb2.dat record layout: %1").arg(QString::fromLatin1(wb2.toHex())));
    const QByteArray wb1 = Wb1Record(zhao, "j");
    Check(wb1.size() == Wb1RecordSize && wb1.mid(2) == "J\r\n", QStringLiteral("wb1.dat record layout"));
    // Each code has a field of four letters, filled from the left: "JVKO", "JVK ", "J   " and a
    // blank fourth field make the 16 bytes. Bytes 16 to 23 are spaces and the glyph follows at 24.
    const QByteArray common = CommonRecord({"jvko", "jvk", "j"}, zhao);
    Check(common.size() == CommonRecordSize && common.mid(0, 16) == "JVKOJVK J       " &&
              common.mid(16, 8) == QByteArray(8, ' ') && common.mid(24, 2) == zhao,
          QStringLiteral("wb.dat record layout"));
    const QByteArray py = PinyinRecord("zhuang", zhao);
    Check(py.size() == PinyinRecordSize && py.mid(0, 8) == "ZHUANG  " && py.mid(12, 2) == zhao,
          QStringLiteral("py.dat record layout"));
    const QByteArray zg = RadicalRecord(zhao, "j");
    // The last two bytes are not compared with fixed values. They must only not be zero, because
    // the program would cut the text there.
    Check(zg.size() == RadicalRecordSize && zg.mid(2, 1) == "J" && !zg.contains('\0'), QStringLiteral("wbzg.dat record layout"));
}

// Whatever the number of radicals, the file is whole records and the
// drawable records (deciphered length div 5 - 1) are exactly the real ones,
// with a repeat only where no length allows none, and no zero byte.
void TestRadicalFile()
{
    // Takes every n from 1 to 24, then steps of 13 up to 154, each n from there to 161, and then
    // 174, 187 and 200. The dense stretches run through all remainders of the length by 8, on
    // which the end of the file depends.
    for (int n = 1; n <= 200; n += (n < 24 || (n >= 150 && n <= 160)) ? 1 : 13) {
        QList<QByteArray> records;
        // Steps of 7 code points give a different glyph for each i, so no two real records are
        // equal and the set comparison below can tell when one is lost.
        for (int i = 0; i < n; ++i)
            records.append(RadicalRecord(Gbk(static_cast<char32_t>(0x4E00 + i * 7)), "A"));
        const QByteArray file = RadicalFile(records, DataKey());
        const QByteArray text = Decipher(file);
        // The same sum as in the program, taken from the deciphered length and not from the size
        // on disk.
        const int count = static_cast<int>(text.size() / 5 - 1);
        QSet<QByteArray> drawable;
        for (int k = 0; k < count; ++k)
            drawable.insert(text.mid(k * 5, 5));
        const QSet<QByteArray> real(records.begin(), records.end());
        // a file of m records gives m - 1 drawable ones when its deciphered
        // length stays under m + 1 records, i.e. for 5m mod 8 of 0 and 4..7;
        // the tool reaches 0 (nothing cut), 7 and 6 (one or two bytes cut,
        // found among 95 or 95 x 95 fillers times n records: sure for a
        // hundred radicals and more)
        const int shortest = [n] {
            // Looks for the smallest whole number of records above n whose length leaves 0, 6 or 7
            // bytes in the last block. For n = 154, m = 155 gives 775 bytes and remainder 7, so
            // 154 drawable records. For n = 3, 20 and 25 bytes leave 4 and 1, and 30 bytes leave
            // 6, so the answer is 5. A multiple of 8 always fits, so the loop ends.
            for (int m = n + 1;; ++m)
                if (const int r = (m * 5) % 8; r == 0 || r >= 6)
                    return m - 1;
        }();
        // Comparing sets shows that nothing is lost or foreign but hides repeats, which the bounds
        // on count cover. At most 7 repeats can be needed, because among any 8 successive record
        // counts one is a multiple of 8 and fills its last block.
        Check(file.size() % 5 == 0 && !text.contains('\0') && drawable == real && count >= n && count - n < 8,
              QStringLiteral("wbzg.dat for %1 radicals: %2 bytes, %3 drawable records").arg(n).arg(file.size()).arg(count));
        Check(count == shortest || n < 100, QStringLiteral("wbzg.dat for %1 radicals: %2 drawable records where %3 would do")
                                              .arg(n).arg(count).arg(shortest));
    }
}

void TestPinyinFolding()
{
    // Besides dropping tone marks, ü becomes v, which keeps lǜ (lv) apart from lù (lu). The rarer
    // inputs are syllables without a vowel, whose mark sits on m or n, and a capital, which comes
    // out in lower case.
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("zhào"), QStringLiteral("zhao")},   {QStringLiteral("lǜ"), QStringLiteral("lv")},
        {QStringLiteral("nǚ"), QStringLiteral("nv")},       {QStringLiteral("lüè"), QStringLiteral("lve")},
        {QStringLiteral("zhuàng"), QStringLiteral("zhuang")}, {QStringLiteral("ǹg"), QStringLiteral("ng")},
        {QStringLiteral("ḿ"), QStringLiteral("m")},         {QStringLiteral("Ōu"), QStringLiteral("ou")},
    };
    for (const auto &[in, want] : cases)
        Check(TonelessPinyin(in) == want, QStringLiteral("pinyin of %1 gives %2, not %3").arg(in, TonelessPinyin(in), want));
}

void TestGbk()
{
    Check(Gbk(U'\u4E00') == QByteArray::fromHex("d2bb"), QStringLiteral("GBK of 一"));
    Check(!EncodeGbkChar(U'\u9FB6'), QStringLiteral("龶 has no GBK code"));
    Check(IsGb2312Hanzi(U'\u7167') && !IsGb2312Hanzi(U'\u4E06'), QStringLiteral("GB2312 membership of 照 and 丆"));
    Check(DecodeOneGbkChar(QByteArray::fromHex("d2bb")) == U'\u4E00', QStringLiteral("decode 一"));
    // A length of two bytes is not enough: "ab" is two single-byte characters. The other two
    // inputs are a lone lead byte and two whole characters.
    Check(!DecodeOneGbkChar("ab") && !DecodeOneGbkChar(QByteArray::fromHex("d2")) &&
              !DecodeOneGbkChar(QByteArray::fromHex("d2bbd2bb")),
          QStringLiteral("DecodeOneGbkChar takes exactly one double-byte character"));
}

// The choice of the common characters on a small list: ranks are the code
// points less 0x100, so 'a' < 'b' < ... in frequency. Size 5, budget 1.
void TestChooseCommon()
{
    // A smaller rank means more frequent: 'a' stands for 0x100 and has rank 0, 'c' for 0x102 and
    // has rank 2. text and chars turn such characters into letters and back, so the cases can be
    // written as short strings.
    auto rank = [](char32_t c) { return static_cast<int>(c) - 0x100; };
    auto all = [](char32_t) { return true; };
    auto text = [](const QList<char32_t> &l) {
        QString s;
        for (char32_t c : l)
            s += QChar(static_cast<char16_t>(c - 0x100 + 'a'));
        return s;
    };
    auto chars = [](const char *s) {
        QList<char32_t> l;
        for (const char *p = s; *p; ++p)
            l.append(static_cast<char32_t>(*p - 'a' + 0x100));
        return l;
    };
    // common is compared after sorting, while in, out and leftOut are compared in the order
    // ChooseCommon gives them.
    struct Case {
        const char *name, *list, *level2;
        std::function<bool(char32_t)> canTake;
        const char *common, *in, *out, *leftOut;
    };
    // Take the second case. The five most frequent are a to e, and the level-2 characters h, i and
    // j are outside. A budget of 1 lets one stay out, so h and i come in. The least frequent
    // members that are not level 2 leave, d first and then b, as e and c are protected. leftOut
    // holds the listed characters neither chosen nor traded out: f, g and j, but not d and b.
    const QList<Case> cases = {
        {"level-2 characters within the budget", "hgfedcba", "bh", all, "abcde", "", "", "fgh"},
        {"two level-2 characters too many: the two most frequent outside come in", "abcdefghij", "cehij", all,
         "acehi", "hi", "db", "fgj"},
        // 'h' cannot be taken (no picture data): the next one, 'i', comes in
        {"a level-2 character that cannot be taken is passed over", "abcdefghij", "ehij",
         [](char32_t c) { return c != 'h' - 'a' + 0x100; }, "abeij", "ij", "dc", "fgh"},
        {"level-2 characters are not left out for others", "abcdefgh", "dgh", all, "abcdg", "g", "e", "fh"},
        {"level-2 characters outside the list come in", "abcdef", "cxyz", all, "abcxy", "xy", "ed", "f"},
    };
    for (const Case &c : cases) {
        const CommonChoice r = ChooseCommon(chars(c.list), chars(c.level2), rank, c.canTake, 5, 1);
        QList<char32_t> in, out;
        for (const CommonTrade &t : r.trades) {
            in.append(t.in);
            out.append(t.out);
        }
        // Sorts a copy, because the order of r.common itself is checked further down.
        QList<char32_t> common = r.common;
        std::sort(common.begin(), common.end());
        Check(text(common) == QLatin1String(c.common) && text(in) == QLatin1String(c.in) &&
                  text(out) == QLatin1String(c.out) && text(r.leftOut) == QLatin1String(c.leftOut),
              QStringLiteral("common choice, %1: common %2, in %3, out %4, left out %5")
                  .arg(QLatin1String(c.name), text(common), text(in), text(out), text(r.leftOut)));
        // In this test code point order is frequency order, so an ascending list is one with the
        // most frequent character first.
        Check(std::is_sorted(r.common.begin(), r.common.end()) && r.common.size() <= 5,
              QStringLiteral("common choice, %1: most frequent first, at most the size").arg(QLatin1String(c.name)));
    }
}

// The pinyin cross-check on a small py.dat: which disagreements and
// settlements it accepts and which it refuses.
void TestCheckPinyin()
{
    // One character for each situation: the sources disagree and pinyin-pro is followed (si), they
    // disagree and Unihan is followed (di), they agree but a settlement overrides both (ke), and
    // they agree with no settlement (ren).
    const char32_t si = U'\u4F3C', di = U'\u5730', ke = U'\u54B3', ren = U'\u4EBA';
    const QHash<char32_t, QString> unihan = {{si, QStringLiteral("shì")}, {di, QStringLiteral("de")},
                                             {ke, QStringLiteral("hāi")}, {ren, QStringLiteral("rén")}};
    const QHash<char32_t, QString> pro = {{si, QStringLiteral("sì")}, {di, QStringLiteral("dì")},
                                          {ke, QStringLiteral("hāi")}, {ren, QStringLiteral("rén")}};
    // Takes the chosen reading, then the Unihan and pinyin-pro readings as they stood at review. A
    // case makes a settlement stale by giving one of the last two a value that differs from the
    // tables above.
    auto settle = [](char32_t c, const char *reading, const char *u, const char *p) {
        return PinyinSettlement{1, c, QString::fromUtf8(reading), QString::fromUtf8(u), QString::fromUtf8(p),
                                QStringLiteral("reviewed")};
    };
    const QList<PinyinSettlement> good = {settle(si, "sì", "shì", "sì"), settle(di, "de", "de", "dì"),
                                          settle(ke, "ké", "hāi", "hāi")};
    using Py = QList<std::pair<char32_t, QString>>;
    // Codes as py.dat holds them: upper case and without tones, so "sì" becomes "SI".
    const Py right = {{si, "SI"}, {di, "DE"}, {ke, "KE"}, {ren, "REN"}};
    struct Case {
        const char *name;
        Py py;
        bool withUnihan;
        QHash<char32_t, QString> pinyinPro;
        QList<PinyinSettlement> settled;
        const char *expected; // part of the error, or "" for none
    };
    // good.mid(1) drops the settlement of si and leaves its disagreement open. In the two stale
    // cases py.dat holds the right code SI and is still refused, because the settlement was made
    // against other source readings than the present ones.
    const QList<Case> cases = {
        {"all settled and held", right, true, pro, good, ""},
        {"a disagreement nobody settled", right, true, pro, good.mid(1), "does not settle"},
        {"py.dat holds the unsettled source's reading", {{si, "SHI"}}, true, pro, good, "the reading is SI"},
        {"py.dat ignores an agreed override", {{ke, "HAI"}}, true, pro, good, "the reading is KE"},
        {"a settlement made for another Unihan reading", {{si, "SI"}}, true, pro, {settle(si, "sì", "sī", "sì")},
         "review it again"},
        {"a settlement made for another pinyin-pro reading", {{si, "SI"}}, true, pro, {settle(si, "sì", "shì", "shì")},
         "review it again"},
        {"pinyin-pro has no reading", {{ren, "REN"}}, true, {}, {}, "no reading"},
        {"where the sources agree py.dat holds their reading", {{ren, "RENN"}}, true, pro, {}, "the reading is REN"},
        {"without Unihan the settlements still hold", right, false, pro, good, ""},
        {"without Unihan a reading neither settled nor pinyin-pro's is refused", {{si, "SHI"}}, false, pro, {},
         "the reading is SI"},
    };
    for (const Case &c : cases) {
        // A null table stands for a run without Unihan. The settlements are then checked against
        // pinyin-pro alone, and a character without one must hold pinyin-pro's reading.
        const PinyinCheck r = CheckPinyin(c.py, c.withUnihan ? &unihan : nullptr, c.pinyinPro, c.settled);
        const QString errors = r.errors.join(QStringLiteral("; "));
        const bool want = *c.expected == 0;
        // A case that expects no error needs the list to be empty. The others need only their text
        // somewhere in it, as more errors may stand beside it.
        Check(want ? r.errors.isEmpty() : errors.contains(QLatin1String(c.expected)),
              QStringLiteral("pinyin check, %1: got \"%2\"").arg(QLatin1String(c.name), errors));
    }
    // Of the four characters compared, si and di are the 2 disagreements, one settled for each
    // source, and ke is the one agreed reading that was overridden. ren adds only to compared.
    const PinyinCheck counted = CheckPinyin(right, &unihan, pro, good);
    Check(counted.disagreements == 2 && counted.tookPinyinPro == 1 && counted.tookUnihan == 1 &&
              counted.agreedOverridden == 1 && counted.compared == 4,
          QStringLiteral("pinyin check counts: %1").arg(counted.notes.join(QStringLiteral("; "))));
}

// The committed reviewed readings read, and settle what they name.
void TestCommittedSettlements()
{
    // A malformed line makes the reader throw, so it does not show up as a failed check here.
    const QList<PinyinSettlement> rows =
        ReadPinyinSettlements(QStringLiteral(DATATOOL_SOURCE_DIR "/tools/datatool/pinyin-settled.tsv"));
    const QHash<char32_t, QString> pro = ReadPinyinTable(QStringLiteral(DATATOOL_SOURCE_DIR "/tools/datatool/pinyin-pro.tsv"));
    Check(rows.size() >= 20 && pro.size() == 6763, QStringLiteral("committed pinyin tables: %1 settlements, %2 readings")
                                                      .arg(rows.size()).arg(pro.size()));
    // Guards against a pinyin-pro.tsv made anew under old settlements: when a reading there
    // changes, the settlement that was reviewed against the former one fails here and must be
    // looked at again.
    for (const PinyinSettlement &s : rows)
        Check(pro.value(s.ch) == s.pinyinPro,
              QStringLiteral("%1 settled for pinyin-pro %2, the table gives %3").arg(FromCodePoint(s.ch), s.pinyinPro, pro.value(s.ch)));
}

// Enciphering the plain text of a whole shipped file gives the file back,
// and deciphering it gives the plain text back.
void TestCipherRoundTrip()
{
    for (const char *name : {"wb.dat", "wbzg.dat", "py.dat"}) {
        const QByteArray file = ReadAsset(name);
        const QByteArray plain = Decipher(file);
        // wbzg.dat may end inside a block whose cut bytes encipher to zeros
        const QByteArray again = Encipher(plain);
        // The deciphered text is longer than a file that ends inside a block, so enciphering it
        // gives the file plus extra bytes, and these must be zero because zeros filled the block
        // for deciphering. The last comparison makes sure that the cipher changes the data at all,
        // since one that did nothing would pass the rest.
        Check(!file.isEmpty() && plain.size() == (file.size() + 7) / 8 * 8 && again.left(file.size()) == file &&
                  again.mid(file.size()) == QByteArray(again.size() - file.size(), '\0') && plain.left(16) != file.left(16),
              QStringLiteral("cipher round trip of %1").arg(QLatin1String(name)));
    }
    // Enciphering fills the second block with three zero bytes, and the original length is stored
    // nowhere, so they come back with the text: 13 bytes in, 16 out.
    QByteArray odd = "ABCDEFGHIJKLM"; // 13 bytes: deciphers to 16, zero-padded
    const QByteArray back = Decipher(Encipher(odd));
    Check(back == odd + QByteArray(3, '\0'), QStringLiteral("round trip of a 13-byte text"));
}

} // namespace

// The tests share nothing but the failure count, so their order affects only the order of the
// messages.
int main()
{
    TestGbk();
    TestRecordLayouts();
    TestRadicalFile();
    TestPinyinFolding();
    TestCipherRoundTrip();
    TestChooseCommon();
    TestCheckPinyin();
    TestCommittedSettlements();
    TestVerifyCatchesBrokenFiles();
    if (failures)
        std::fprintf(stderr, "%d checks failed\n", failures);
    else
        std::printf("all datatool checks passed\n");
    // Returns 1 and not the count, since on Unix systems only the low 8 bits of an exit status
    // reach the parent, and 256 failures would look like success.
    return failures ? 1 : 0;
}
