/*
 * Builds the fixed-width records of the five data files and checks finished files against the same
 * layouts. The record functions refuse bad input by throwing, while VerifyDataFiles collects
 * errors in its result and carries on, so one run can report many faults. Writers and checks share
 * column positions, so a change to a record's layout has to be made on both sides. RadicalFile
 * goes further and produces a whole enciphered file, because wbzg.dat needs a length that is not a
 * multiple of the 8-byte cipher block. Within VerifyDataFiles, wb.dat comes before wb2.dat and
 * py.dat, which are compared with its characters.
 */
#include "Layouts.h"

#include "Gbk.h"
#include "data/Encipher.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace datatool {

namespace {

// Upper-cases the code and pads it with spaces on the right, so "ab" in a field of 4 becomes "AB
// ". An empty code gives a blank field. A code that is too long throws, since cutting it would
// store a different code and letting it run over would shift the columns after it.
QByteArray CodeField(const QString &code, int width)
{
    QByteArray field = code.toUpper().toLatin1();
    if (field.size() > width)
        throw std::invalid_argument("code longer than its field: " + code.toStdString());
    return field.leftJustified(width, ' ');
}

// Passes the two bytes through unchanged once DecodeOneGbkChar accepts them. ASCII, a lone byte,
// several characters and pairs from the private use area throw, so the record functions built on
// this write a glyph of exactly two bytes.
QByteArray CheckedGlyph(const QByteArray &glyph)
{
    if (!DecodeOneGbkChar(glyph))
        throw std::invalid_argument("glyph is not one GBK character");
    return glyph;
}

// Fields as the program reads them: the text ends at its first zero byte.
QByteArray Field(const QByteArray &text, qsizetype start, qsizetype length)
{
    // The search covers the whole text, not just this field: a zero byte in an early record makes
    // the fields of all later records come back empty. A field that straddles the end comes back
    // shorter than asked for, which callers detect by its size.
    const qsizetype end = text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0');
    if (start >= end)
        return {};
    return text.mid(start, std::min(length, end - start));
}

// Drops spaces and control bytes from both ends. The casts to unsigned matter: where char is
// signed, GBK bytes from 0x80 up would compare as negative and be trimmed as well.
QByteArray Trimmed(const QByteArray &field)
{
    qsizetype b = 0, e = field.size();
    while (b < e && static_cast<unsigned char>(field[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(field[e - 1]) <= 32)
        --e;
    return field.mid(b, e - b);
}

// Quotes raw field bytes for a message. Bytes outside printable ASCII appear in hexadecimal, so a
// CR LF reads \x0d\x0a and stray GBK bytes stay visible in their place.
QString Show(const QByteArray &bytes)
{
    QString out;
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x20 && b < 0x7F)
            out += QChar(b);
        else
            out += QStringLiteral("\\x%1").arg(b, 2, 16, QChar('0'));
    }
    return QStringLiteral("\"%1\"").arg(out);
}

// Checks the fields of one file and adds what it finds to the shared result, with the file name in
// front. Record numbers count from 0, but positions within a record count from 1, in calls and in
// messages alike. A failed check does not stop the caller, which decides itself whether to skip
// the rest of the record.
class Checker {
public:
    Checker(VerifyResult &result, QString file, const QByteArray &text, int size)
        : result_(result), file_(std::move(file)), text_(text), size_(size)
    {
    }

    void error(qsizetype record, const QString &what)
    {
        // The message goes in last, so a percent sign with a digit in it is not taken for a
        // placeholder.
        result_.errors << QStringLiteral("%1 record %2: %3").arg(file_).arg(record).arg(what);
    }
    void error(const QString &what) { result_.errors << QStringLiteral("%1: %2").arg(file_, what); }

    QByteArray field(qsizetype record, int pos, int len) const
    {
        // Turns the 1-based position into an offset: in 14-byte records, record 2, position 9
        // starts at 2 * 14 + 9 - 1 = 36.
        return Field(text_, record * size_ + pos - 1, len);
    }

    // A code field: letters A-Z left in the field, then spaces; 'width' bytes.
    QByteArray code(qsizetype record, int pos, int width, bool required)
    {
        // The raw field is kept beside the trimmed code because trimming hides misplacement. " AB
        // " trims to "AB", but the byte after the first two is then 'B', not a space, and the
        // field is reported.
        const QByteArray raw = field(record, pos, width);
        const QByteArray code = Trimmed(raw);
        // A blank field passes only where the code is optional.
        bool letters = !code.isEmpty() || !required;
        for (char c : code)
            letters = letters && c >= 'A' && c <= 'Z';
        // A field cut short by the end of the text fails here even if its letters are good.
        bool spacesAfter = raw.size() == width;
        for (qsizetype i = code.size(); i < raw.size(); ++i)
            spacesAfter = spacesAfter && raw[i] == ' ';
        if (!letters || !spacesAfter || (!code.isEmpty() && !raw.startsWith(code)))
            error(record, QStringLiteral("code field at %1..%2 is %3, not %4 letters A-Z")
                              .arg(pos).arg(pos + width - 1).arg(Show(raw))
                              .arg(required ? QStringLiteral("1 to %1").arg(width)
                                            : QStringLiteral("0 to %1").arg(width)));
        // The trimmed code is returned even after an error, so callers may get an empty or
        // malformed one and must not rely on its length.
        return code;
    }

    std::optional<char32_t> glyph(qsizetype record, int pos)
    {
        const QByteArray raw = field(record, pos, 2);
        const auto c = DecodeOneGbkChar(raw);
        if (!c)
            error(record, QStringLiteral("glyph at %1..%2 is %3, not exactly one GBK character")
                              .arg(pos).arg(pos + 1).arg(Show(raw)));
        return c;
    }

    // Positions the program does not read hold spaces (and, in the plain
    // files, a CR LF at the end of the record): anything else means a field
    // ran over its width or the records are out of step.
    void unread(qsizetype record, int pos, int len, bool crlf = false)
    {
        // Only a field of full length is compared. One shortened by a zero byte is passed over
        // here, since noZeroBytes reports the cause once instead of each record repeating it.
        const QByteArray raw = field(record, pos, len);
        QByteArray expected(len, ' ');
        // The CR LF takes the last two of the 'len' positions, so 'len' must be at least 2 when
        // 'crlf' is set.
        if (crlf)
            expected.replace(len - 2, 2, "\r\n");
        if (raw.size() == len && raw != expected)
            error(record, QStringLiteral("positions %1..%2, not read by the program, hold %3 instead of %4")
                              .arg(pos).arg(pos + len - 1).arg(Show(raw), Show(expected)));
    }

    // No zero byte anywhere in the text: the program would cut it off there.
    void noZeroBytes()
    {
        // Only the first zero byte is reported; the text ends there for every later field anyway.
        const qsizetype zero = text_.indexOf('\0');
        if (zero >= 0)
            error(zero / size_, QStringLiteral("zero byte at position %1 of the text (cuts the text off)")
                                    .arg(zero + 1));
    }

    // Plain files and the enciphered ones alike should hold whole records only.
    void wholeRecords()
    {
        if (text_.size() % size_ != 0)
            error(QStringLiteral("length %1 is not a whole number of %2-byte records")
                      .arg(text_.size()).arg(size_));
    }

private:
    VerifyResult &result_;
    QString file_;
    // A reference, not a copy: the text must outlive the Checker, so callers keep the deciphered
    // text in a named variable.
    const QByteArray &text_;
    int size_;
};

QByteArray Plain(const QByteArray &enciphered, const TDataKey &key)
{
    const auto *p = reinterpret_cast<const std::uint8_t *>(enciphered.constData());
    const std::vector<std::uint8_t> plain =
        DecipherDataFile(std::span<const std::uint8_t>(p, static_cast<std::size_t>(enciphered.size())), key);
    return QByteArray(reinterpret_cast<const char *>(plain.data()), static_cast<qsizetype>(plain.size()));
}

// Length after deciphering, rounded up to whole 8-byte blocks: 30 bytes become 32, and 32 stay 32.
// The counts depend on this rounding, because a file whose last block is cut short still counts
// with that block complete.
qsizetype Deciphered(qsizetype n) { return (n + 7) / 8 * 8; }

} // namespace

QByteArray Wb1Record(const QByteArray &glyph, const QString &code)
{
    return CheckedGlyph(glyph) + CodeField(code, 1) + "\r\n";
}

// Glyph in positions 1..2, code in 3..4, blanks in 5..8, picture number in 9..12, then CR LF. The
// number is right-aligned, so picture 12 is stored as two spaces and "12"; the upper limit of 9999
// is what four digits can hold.
QByteArray Wb2Record(const QByteArray &glyph, const QString &code, int pictureNo)
{
    if (pictureNo < 1 || pictureNo > 9999)
        throw std::invalid_argument("picture number out of range");
    return CheckedGlyph(glyph) + CodeField(code, 2) + "    " +
           QByteArray::number(pictureNo).rightJustified(4, ' ') + "\r\n";
}

QByteArray CommonRecord(const QStringList &codes, const QByteArray &glyph)
{
    if (codes.isEmpty() || codes.size() > 4)
        throw std::invalid_argument("a common character needs one to four codes");
    QByteArray record;
    for (int i = 0; i < 4; ++i)
        record += CodeField(i < codes.size() ? codes[i] : QString(), 4);
    return record + QByteArray(8, ' ') + CheckedGlyph(glyph) + "  ";
}

QByteArray RadicalRecord(const QByteArray &glyph, const QString &key)
{
    return CheckedGlyph(glyph) + CodeField(key, 1) + "  ";
}

// The reading is stored in capitals, because CodeField upper-cases it. Readings taken back out of
// py.dat are therefore in capitals too.
QByteArray PinyinRecord(const QString &pinyin, const QByteArray &glyph)
{
    return CodeField(pinyin, 8) + "    " + CheckedGlyph(glyph) + "  ";
}

namespace {

// Whether the last block of a plain text enciphers to a block that ends in cut zero bytes.
bool EndsInZeros(const QByteArray &lastBlock, qsizetype cut, const TDataKey &key)
{
    std::array<std::uint8_t, 8> block{};
    std::copy_n(lastBlock.constData(), 8, block.begin());
    EncipherBlock(block.data(), key);
    return std::all_of(block.end() - cut, block.end(), [](std::uint8_t b) { return b == 0; });
}

// The length must be a multiple of 8, since each step copies a full block. RadicalFile ensures
// this by adding exactly as many filler bytes as it later cuts off.
QByteArray EncipherWhole(const QByteArray &plain, const TDataKey &key)
{
    QByteArray file;
    for (qsizetype p = 0; p < plain.size(); p += 8) {
        std::array<std::uint8_t, 8> block{};
        std::copy_n(plain.constData() + p, 8, block.begin());
        EncipherBlock(block.data(), key);
        file.append(reinterpret_cast<const char *>(block.data()), 8);
    }
    return file;
}

} // namespace

// The program takes the deciphered length divided by 5, less 1, as the number of drawable
// radicals, so one extra record must follow them. The file must also be whole 5-byte records,
// though the cipher works in blocks of 8. The way out is to choose the plain ending so that the
// last enciphered block ends in zero bytes, and to leave those off: putting zeros back restores
// the block. Three radicals give 20 bytes, four over; with two repeats, 30 bytes lack only two.
QByteArray RadicalFile(const QList<QByteArray> &records, const TDataKey &key)
{
    if (records.isEmpty())
        return {};
    // Plain bytes after the records: a space, else any other printable byte.
    QByteArray fillers(" ");
    // Together with the space this makes 95 fillers, none of them a zero byte, which would end the
    // text early.
    for (char c = '!'; c <= '~'; ++c)
        fillers += c;
    // Up to two cut bytes the search below finds at once; more would take
    // billions of tries.
    constexpr qsizetype MaxCut = 2;
    QList<QByteArray> drawable = records;
    // Each failed round adds one repeated record, so the shortest workable file wins;
    // VerifyDataFiles reports repeats among the drawable records. The loop ends after at most
    // seven additions: steps of 5 bytes pass through every remainder modulo 8, so a length with a
    // cut of 0 turns up, and that one succeeds at once.
    for (int i = 0;; ++i) {
        const qsizetype length = (drawable.size() + 1) * RadicalRecordSize;
        // For 5 drawable records the length is 30 and the cut 2; the 32 deciphered bytes then hold
        // 6 whole records, which count as 5 drawable.
        const qsizetype cut = (8 - length % 8) % 8; // D div 5 stays drawable + 1 for a cut under 5
        if (cut <= MaxCut) {
            QByteArray text;
            for (const QByteArray &r : drawable)
                text += r;
            // 95 endings for a cut of one byte, 9025 for two. Each is tried with every radical as
            // the undrawn record, which multiplies the chances of a hit.
            const qsizetype tries = cut == 0 ? 1 : qsizetype(std::pow(double(fillers.size()), double(cut)));
            // Blocks are enciphered one by one: only the last one is tried.
            for (qsizetype t = 0; t < tries; ++t) {
                QByteArray after;
                // Reads t as a number in base 95, one digit per filler byte, so each t gives a
                // different ending; t = 0 gives spaces only.
                for (qsizetype k = 0, v = t; k < cut; ++k, v /= fillers.size())
                    after += fillers.at(v % fillers.size());
                // The undrawn record is a copy of a radical that is also drawable, so nothing is
                // lost by its never coming up.
                for (const QByteArray &undrawn : records) {
                    // Rebuilds just the last 8 plain bytes. With two drawable records and a cut of
                    // 1, the 10 bytes of text plus 5 make 15; their last 7 and one filler form the
                    // block.
                    const QByteArray last = (text.right(8) + undrawn).right(8 - cut) + after;
                    // The bytes that left() removes are the zeros just found, so the cut loses no
                    // information.
                    if (EndsInZeros(last, cut, key))
                        return EncipherWhole(text + undrawn + after, key).left(length);
                }
            }
        }
        drawable.append(records.at(i % records.size()));
    }
}

// Whole records only: a partial record at the end of a plain file is dropped by the division. The
// enciphered files are counted by their deciphered length. The radical count leaves out the
// undrawn last record, so an empty wbzg.dat gives -1, not 0.
Counts ProgramCounts(const DataFiles &files)
{
    Counts c;
    c.shortCode1 = static_cast<int>(files.wb1.size() / Wb1RecordSize);
    c.shortCode2 = static_cast<int>(files.wb2.size() / Wb2RecordSize);
    c.common = static_cast<int>(Deciphered(files.wb.size()) / CommonRecordSize);
    c.radical = static_cast<int>(Deciphered(files.wbzg.size()) / RadicalRecordSize - 1);
    c.pinyin = static_cast<int>(Deciphered(files.py.size()) / PinyinRecordSize);
    return c;
}

VerifyResult VerifyDataFiles(const DataFiles &files, const TDataKey &key)
{
    VerifyResult result;
    result.counts = ProgramCounts(files);
    const Counts &counts = result.counts;

    // wb1.dat: the level-1 short codes, one letter each, every key once.
    {
        Checker check(result, "wb1.dat", files.wb1, Wb1RecordSize);
        check.noZeroBytes();
        check.wholeRecords();
        QSet<QByteArray> keys;
        for (int k = 0; k < counts.shortCode1; ++k) {
            check.glyph(k, 1);
            const QByteArray code = check.code(k, 3, 1, true);
            check.unread(k, 4, 2, true);
            if (keys.contains(code))
                check.error(k, QStringLiteral("second record for the key %1").arg(QString(code)));
            keys.insert(code);
        }
        // KeyOrder has 25 keys, every letter but z. The count and the check for repeated keys work
        // together: 25 records could still hold one key twice.
        if (counts.shortCode1 != 25)
            check.error(QStringLiteral("%1 level-1 short codes, expected 25").arg(counts.shortCode1));
    }

    // wb.dat: 28-byte records, codes 1..4 and the glyph; record k has picture k + 1.
    const QByteArray common = Plain(files.wb, key);
    // Record number of each character, used for the picture numbers of wb2.dat and for membership
    // in py.dat. For a repeated character the first record stays.
    QHash<char32_t, int> commonIndex;
    QHash<char32_t, QSet<QByteArray>> commonCodes;
    {
        Checker check(result, "wb.dat", common, CommonRecordSize);
        check.noZeroBytes();
        check.wholeRecords();
        for (int k = 0; k < counts.common; ++k) {
            QSet<QByteArray> codes;
            QByteArray previous;
            for (int f = 0; f < 4; ++f) {
                // Only the first code is required; the other three fields may be blank.
                const QByteArray code = check.code(k, 1 + 4 * f, 4, f == 0);
                if (code.isEmpty())
                    continue;
                if (previous.isEmpty() && f > 0)
                    check.error(k, QStringLiteral("code %1 follows a blank code field").arg(f + 1));
                if (codes.contains(code))
                    check.error(k, QStringLiteral("code %1 given twice").arg(QString(code)));
                // Equal lengths pass: ABCD, AB, A is in order, while AB followed by ABC is
                // reported.
                if (!previous.isEmpty() && code.size() > previous.size())
                    check.error(k, QStringLiteral("code %1 is longer than the code before it (the full code comes first)")
                                       .arg(QString(code)));
                codes.insert(code);
                previous = code;
            }
            check.unread(k, 17, 8);
            const auto glyph = check.glyph(k, 25);
            check.unread(k, 27, 2);
            if (!glyph)
                continue;
            if (commonIndex.contains(*glyph))
                check.error(k, QStringLiteral("%1 is also record %2").arg(FromCodePoint(*glyph))
                                   .arg(commonIndex.value(*glyph)));
            else
                commonIndex.insert(*glyph, k);
            commonCodes.insert(*glyph, codes);
        }
        if (counts.common > PictureCommonLast)
            check.error(QStringLiteral("%1 records, but split pictures exist only for the first %2")
                            .arg(counts.common).arg(PictureCommonLast));
        if (counts.common < PictureCommonLast)
            result.notes << QStringLiteral("wb.dat: %1 records, fewer than the %2 split pictures")
                                .arg(counts.common).arg(PictureCommonLast);
    }

    // wb2.dat: level-2 short codes with the number of the character's picture.
    {
        Checker check(result, "wb2.dat", files.wb2, Wb2RecordSize);
        check.noZeroBytes();
        check.wholeRecords();
        QSet<QByteArray> slotCodes;
        QHash<char32_t, int> extraPictures; // the other level-2 characters, 3000.. in order
        for (int k = 0; k < counts.shortCode2; ++k) {
            const auto glyph = check.glyph(k, 1);
            const QByteArray code = check.code(k, 3, 2, true);
            check.unread(k, 5, 4);
            check.unread(k, 13, 2, true);
            // The field check above accepts one letter as well, so the exact length is tested
            // separately.
            if (code.size() != 2)
                check.error(k, QStringLiteral("level-2 code %1 is not two letters").arg(QString(code)));
            if (slotCodes.contains(code))
                check.error(k, QStringLiteral("second record for the code %1").arg(QString(code)));
            slotCodes.insert(code);
            const QByteArray number = Trimmed(check.field(k, 9, 4));
            // Tested digit by digit because toInt would also accept a sign.
            bool digits = !number.isEmpty();
            for (char c : number)
                digits = digits && c >= '0' && c <= '9';
            if (!digits) {
                check.error(k, QStringLiteral("picture number field %1 is not a decimal number")
                                   .arg(Show(check.field(k, 9, 4))));
                continue;
            }
            const int pictureNo = number.toInt();
            if (!glyph)
                continue;
            const QString ch = FromCodePoint(*glyph);
            if (commonIndex.contains(*glyph)) {
                // Records count from 0 and pictures from 1, so the character of record 0 must have
                // picture 1.
                const int expected = commonIndex.value(*glyph) + 1;
                if (pictureNo != expected)
                    check.error(k, QStringLiteral("%1 has picture %2, but its picture is %3 (its wb.dat record + 1)")
                                       .arg(ch).arg(pictureNo).arg(expected));
                if (!commonCodes.value(*glyph).contains(code))
                    check.error(k, QStringLiteral("%1 is not among the codes of %2 in wb.dat").arg(QString(code), ch));
                continue;
            }
            // A character gets its number when first met, from the count before it is inserted:
            // the first gets PictureExtraFirst, the second one more. A further code for the same
            // character must name the same picture.
            if (!extraPictures.contains(*glyph))
                extraPictures.insert(*glyph, PictureExtraFirst + static_cast<int>(extraPictures.size()));
            const int expected = extraPictures.value(*glyph);
            if (pictureNo >= 1 && pictureNo <= PictureCommonLast)
                check.error(k, QStringLiteral("picture %1 belongs to another character, not %2").arg(pictureNo).arg(ch));
            else if (pictureNo < PictureExtraFirst || pictureNo > PictureExtraLast)
                check.error(k, QStringLiteral("picture %1 of %2 does not exist").arg(pictureNo).arg(ch));
            else if (pictureNo != expected)
                check.error(k, QStringLiteral("%1 has picture %2, but the level-2 characters outside wb.dat are numbered "
                                              "from %3 in the order of this file, which gives %4")
                                   .arg(ch).arg(pictureNo).arg(PictureExtraFirst).arg(expected));
        }
        if (extraPictures.size() > PictureExtraLast - PictureExtraFirst + 1)
            check.error(QStringLiteral("%1 level-2 characters outside wb.dat, but only %2 extra pictures")
                            .arg(extraPictures.size()).arg(PictureExtraLast - PictureExtraFirst + 1));
        result.notes << QStringLiteral("wb2.dat: %1 level-2 characters outside wb.dat (pictures %2..%3)")
                            .arg(extraPictures.size()).arg(PictureExtraFirst)
                            .arg(PictureExtraFirst + extraPictures.size() - 1);
    }

    // wbzg.dat: radicals with their keys; the last whole record is never drawn.
    {
        const QByteArray text = Plain(files.wbzg, key);
        Checker check(result, "wbzg.dat", text, RadicalRecordSize);
        check.noZeroBytes();
        // Tests the file's own length, not that of the deciphered text, which may carry filler
        // bytes: a 30-byte file deciphers to 32 bytes, not a multiple of 5.
        if (files.wbzg.size() % RadicalRecordSize != 0)
            check.error(QStringLiteral("the file is %1 bytes, not a whole number of %2-byte records")
                            .arg(files.wbzg.size()).arg(RadicalRecordSize));
        QHash<char32_t, QByteArray> keyOf;
        int repeats = 0;
        for (int k = 0; k < counts.radical; ++k) {
            const auto glyph = check.glyph(k, 1);
            const QByteArray code = check.code(k, 3, 1, true);
            check.unread(k, 4, 2);
            if (!glyph)
                continue;
            if (keyOf.contains(*glyph)) {
                if (keyOf.value(*glyph) != code)
                    check.error(k, QStringLiteral("%1 is on key %2 here and on key %3 before")
                                       .arg(FromCodePoint(*glyph), QString(code), QString(keyOf.value(*glyph))));
                else
                    ++repeats;
            }
            keyOf.insert(*glyph, code);
        }
        if (repeats > 0)
            check.error(QStringLiteral("%1 drawable records repeat a radical, which then comes up more often than "
                                       "the others").arg(repeats));
        // Every radical the file holds must be drawable: the records after the
        // drawable ones may only repeat drawable radicals.
        const qsizetype whole = text.size() / RadicalRecordSize;
        // The lower bound of 0 guards against the count of -1 for an empty file. Filler bytes
        // after the last whole record are not looked at.
        for (qsizetype k = std::max<qsizetype>(counts.radical, 0); k < whole; ++k) {
            const auto glyph = DecodeOneGbkChar(check.field(k, 1, 2));
            if (glyph && !keyOf.contains(*glyph))
                check.error(k, QStringLiteral("radical %1 lies after the drawable records (count %2) and is never drawn")
                                   .arg(FromCodePoint(*glyph)).arg(counts.radical));
        }
        if (counts.radical < 1)
            check.error(QStringLiteral("no drawable radical (count %1)").arg(counts.radical));
        result.notes << QStringLiteral("wbzg.dat: %1 drawable records, %2 radicals").arg(counts.radical).arg(keyOf.size());
    }

    // py.dat: pinyin (letters only, up to 8) and the character.
    {
        const QByteArray text = Plain(files.py, key);
        Checker check(result, "py.dat", text, PinyinRecordSize);
        check.noZeroBytes();
        check.wholeRecords();
        QSet<char32_t> seen;
        for (int k = 0; k < counts.pinyin; ++k) {
            const QByteArray code = check.code(k, 1, 8, true);
            check.unread(k, 9, 4);
            const auto glyph = check.glyph(k, 13);
            check.unread(k, 15, 2);
            if (!glyph)
                continue;
            // Hands the readings to the caller for further checks, in file order and exactly as
            // stored, including those of repeated characters.
            result.pinyin.append({*glyph, QString::fromLatin1(code)});
            if (seen.contains(*glyph))
                check.error(k, QStringLiteral("second record for %1").arg(FromCodePoint(*glyph)));
            seen.insert(*glyph);
            // Skipped when wb.dat yielded no characters at all, since every record here would
            // otherwise add an error about the same cause.
            if (!commonIndex.isEmpty() && !commonIndex.contains(*glyph))
                check.error(k, QStringLiteral("%1 is not a common character of wb.dat").arg(FromCodePoint(*glyph)));
        }
    }
    return result;
}

} // namespace datatool
