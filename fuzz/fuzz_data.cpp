// libFuzzer target for the five drill data files and the slot draws.
//
// Input layout: up to five file bodies separated by the 8-byte marker
// "~~FILE~~", in load order wb1.dat, wb2.dat, wb.dat, wbzg.dat, py.dat; after
// the fifth marker come control bytes:
//   byte 0: bits 0-3 pick a file that fails to open (1 wb1 .. 5 py, other
//           values none); bits 4-6 == 7 also run LoadDrillData on real files
//           in a scratch folder and compare it with the in-memory build.
//   byte 1: extra draws per drill (0..15) after the four-slot fill.
//   rest:   the random source of the draws (a simple generator seeded from
//           the whole input takes over once it runs out).
// A missing marker leaves the later files empty.
//
// Every check compares the program's result with a small independent model
// written here (field cutting, trimming, case, decimal reading, enciphering),
// plus the invariants the drills rely on. A broken check calls fail(), which
// prints what went wrong and traps.

#include "data/DrillData.h"
#include "data/Slots.h"
#include "data/Unitcomm.h"
#include "platform/Platform.h"
#include "platform/Real.h"

#include "BuildSettings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The flush comes before the trap because the trap ends the process without any normal exit work.
// As the function never returns, infoOf can end with a call to it instead of a return value.
[[noreturn]] void fail(const char *what, const std::string &detail = {})
{
    std::fprintf(stderr, "fuzz_data: broken invariant: %s %s\n", what, detail.c_str());
    std::fflush(stderr);
    __builtin_trap();
}

// The do/while makes the macro a single statement, so it can be the unbraced body of an if or a
// for. The text of the condition becomes the message, and the optional detail is evaluated only
// when the check fails, so costly strings such as hex dumps cost nothing on the normal path.
#define CHECK(cond, ...)                                                                           \
    do {                                                                                           \
        if (!(cond))                                                                               \
            fail(#cond, ##__VA_ARGS__);                                                            \
    } while (0)

std::string hex(const QByteArray &b)
{
    std::string s;
    char buf[4];
    for (char c : b) {
        // Without the cast to unsigned char, a byte such as 0xB0 could be sign-extended and print
        // as ffffffb0, cut short by the buffer. The bytes B0 A1 come out as [b0a1].
        std::snprintf(buf, sizeof buf, "%02x", unsigned(static_cast<unsigned char>(c)));
        s += buf;
    }
    return "[" + s + "]";
}

// ---- Independent model -------------------------------------------------

using Bytes = std::string;

// Both conversions pass the length explicitly, so zero bytes inside the data survive.
Bytes toBytes(const QByteArray &b) { return Bytes(b.constData(), size_t(b.size())); }
QByteArray toQ(const Bytes &b) { return QByteArray(b.data(), qsizetype(b.size())); }

// Works on the same limits as TrimBytes: " 7 " gives a = 1 and b = 2, and a string of blanks gives
// a == b and so an empty result.
Bytes refTrim(const Bytes &s)
{
    size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= 32)
        ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= 32)
        --b;
    return s.substr(a, b - a);
}

Bytes refUpper(Bytes s)
{
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

Bytes refLower(Bytes s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// Optional sign, then one or more digits, within the signed 32-bit range.
bool refDecimal(const Bytes &field, std::int32_t &value)
{
    // Blanks are removed from the ends only: " +12 " reads as 12, while "1 2" fails on the inner
    // blank and a lone "-" fails for want of a digit.
    const Bytes t = refTrim(field);
    size_t p = 0;
    bool neg = false;
    if (p < t.size() && (t[p] == '+' || t[p] == '-')) {
        neg = t[p] == '-';
        ++p;
    }
    if (p >= t.size())
        return false;
    long long v = 0;
    for (; p < t.size(); ++p) {
        if (!(t[p] >= '0' && t[p] <= '9'))
            return false;
        v = v * 10 + (t[p] - '0');
        // 2147483648 has to pass here because it may still become the lowest 32-bit value once the
        // sign is applied. Without a sign it is refused by the range test below.
        if (v > 2147483648LL)
            return false;
    }
    if (neg)
        v = -v;
    if (v > 2147483647LL || v < -2147483648LL)
        return false;
    value = std::int32_t(v);
    return true;
}

// The text a reader sees: up to the first zero byte; empty when absent.
Bytes refReadable(const TDrillText &t)
{
    if (!t.present)
        return {};
    // Looks at the bytes directly and does not decipher, so the text must already be in plain
    // form. buildData ensures this by using DecipheredText for the enciphered files.
    const Bytes all = toBytes(t.bytes);
    const size_t z = all.find('\0');
    return z == Bytes::npos ? all : all.substr(0, z);
}

Bytes refField(const Bytes &text, long long index, int size, int a, int b)
{
    // A field that runs past the end is shortened, not refused. In a text of 20 bytes, index 1
    // with size 14 and bytes 5..8 gives start 18 and end 22, which is cut to 20, so two bytes come
    // back.
    const long long start = index * size + (a - 1);
    const long long end = index * size + b;
    if (start < 0 || start >= (long long)text.size())
        return {};
    return text.substr(size_t(start), size_t(std::min<long long>(end, text.size()) - start));
}

// The matching encipher of the data files, written from the cipher's description.
void encipherBlock(std::uint8_t *blk, const std::array<std::uint32_t, 4> &k)
{
    auto ld = [](const std::uint8_t *p) {
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
            | std::uint32_t(p[3]) << 24;
    };
    auto st = [](std::uint8_t *p, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            p[i] = std::uint8_t(v >> (8 * i));
    };
    // The round term is spelled out again instead of calling CipherRoundTerm. If both directions
    // used the shared helper, a mistake in it would cancel out and the round trip would still
    // succeed.
    auto term = [](std::uint32_t x, std::uint32_t a, std::uint32_t b, std::uint32_t s) {
        return std::uint32_t((x << 4) + (a ^ x) + ((x >> 5) ^ s) + b);
    };
    std::uint32_t l = ld(blk), r = ld(blk + 4), s = 0;
    for (int round = 0; round < 32; ++round) {
        s += 0x9E3779B9u;
        // l takes the old r, then r takes the new l; swapping the two lines would give a different
        // cipher. After the last round s equals CipherStartSum, the value from which deciphering
        // counts down.
        l += term(r, k[0], k[1], s);
        r += term(l, k[2], k[3], s);
    }
    st(blk, l);
    st(blk + 4, r);
}

// ---- Random source -----------------------------------------------------

class FuzzRandom : public platform::Random {
public:
    // The generator below would stay at zero forever if it started there, so the lowest bit of the
    // seed is forced on. The bytes at p are borrowed and must outlive this object.
    FuzzRandom(const std::uint8_t *p, size_t n, std::uint64_t seed) : m_p(p), m_n(n), m_state(seed | 1) {}

    int draw(int n) override
    {
        ++m_calls;
        // An empty range gives 0 and uses up no input, though the call is still counted.
        // checkHelpers expects the same result from ReseededRandom.
        if (n <= 0)
            return 0;
        // Small ranges take fewer bytes, so the input lasts for more draws. For n = 300 two bytes
        // are taken: 05 02 reads as 517, and 517 % 300 gives 217.
        const std::uint32_t v = take(n <= 256 ? 1 : n <= 65536 ? 2 : 4);
        return int(v % std::uint32_t(n));
    }
    std::uint32_t take(int bytes)
    {
        std::uint32_t v = 0;
        // Bytes are used only when enough remain for the whole request. With one byte left, a
        // two-byte request goes to the generator and leaves that byte in place for a later
        // one-byte request.
        if (m_n >= size_t(bytes)) {
            for (int i = 0; i < bytes; ++i)
                v |= std::uint32_t(m_p[i]) << (8 * i);
            m_p += bytes;
            m_n -= size_t(bytes);
            return v;
        }
        // An xorshift step: each line is reversible, so a state other than zero never becomes
        // zero. The result is taken from the middle bits of the state.
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return std::uint32_t(m_state >> 16);
    }
    long calls() const { return m_calls; }

private:
    const std::uint8_t *m_p;
    size_t m_n;
    std::uint64_t m_state;
    long m_calls = 0;
};

std::uint64_t hashInput(const std::uint8_t *p, size_t n)
{
    // Mixes in each byte by XOR and multiplication modulo 2^64. The seed depends on nothing but
    // the input, so running the same input again repeats the same draws.
    std::uint64_t h = 1469598103934665603ULL;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ULL;
    return h;
}

// ---- Texts and counts --------------------------------------------------

const char Marker[] = "~~FILE~~";
// sizeof counts the closing zero byte of the literal, which is not part of the marker; the length
// is 8.
constexpr size_t MarkerLen = sizeof Marker - 1;

// The position in this list is shared with files[] and failAt, so the order must stay the load
// order.
const char *const FileNames[5] = {"wb1.dat", "wb2.dat", "wb.dat", "wbzg.dat", "py.dat"};

void checkPlain(const TDrillText &t, const Bytes &file)
{
    CHECK(t.present);
    // Compares the whole contents, including anything after a zero byte; the cut at the first zero
    // is a matter for readers and is tested separately through readable().
    CHECK(toBytes(t.bytes) == file, "plain text differs from the file");
    CHECK(t.bytes.constData()[t.bytes.size()] == '\0', "plain text not zero-terminated");
}

void checkDeciphered(const TDrillText &t, const Bytes &file)
{
    CHECK(t.present);
    // A file of 29 bytes gives d = 32, and the comparison copy below gets three zero bytes at its
    // end.
    const size_t d = (file.size() + 7) / 8 * 8;
    CHECK(size_t(t.bytes.size()) == d, std::to_string(t.bytes.size()) + " vs " + std::to_string(d));
    CHECK(t.bytes.constData()[t.bytes.size()] == '\0', "deciphered text not zero-terminated");
    // Enciphering the result again gives the zero-padded file back.
    Bytes plain = toBytes(t.bytes);
    Bytes padded = file;
    padded.resize(d, '\0');
    for (size_t p = 0; p < d; p += 8)
        encipherBlock(reinterpret_cast<std::uint8_t *>(&plain[p]), buildsettings::DataKeyWords);
    // Comparing in this direction needs no second decipher: only the correct plain text enciphers
    // back to the padded file under the same key.
    CHECK(plain == padded, "decipher does not undo the encipher");
}

// The order of the comparisons matters. readable() has to run on both sides before bytes are
// compared, since it may replace enciphered bytes in place; the other way round, two equal texts
// could look different. Two absent texts are equal whatever their bytes hold.
bool textsEqual(const TDrillText &a, const TDrillText &b)
{
    // readable() deciphers a text that is still enciphered.
    return a.present == b.present && (!a.present || (a.readable() == b.readable() && a.bytes == b.bytes));
}

bool dataEqual(const TDrillData &a, const TDrillData &b)
{
    return textsEqual(a.CommonText, b.CommonText) && textsEqual(a.ShortCode1Text, b.ShortCode1Text)
        && textsEqual(a.ShortCode2Text, b.ShortCode2Text) && textsEqual(a.RadicalText, b.RadicalText)
        && textsEqual(a.PinyinText, b.PinyinText) && a.CommonCount == b.CommonCount
        && a.ShortCode1Count == b.ShortCode1Count && a.ShortCode2Count == b.ShortCode2Count
        && a.RadicalCount == b.RadicalCount && a.PinyinCount == b.PinyinCount;
}

// Builds the texts and counts the way LoadDrillData does; `failAt` (0..4)
// is the file that cannot be opened, -1 for none. Returns false when loading
// stopped.
bool buildData(const Bytes files[5], int failAt, TDrillData &data)
{
    // Texts and counts set before the failing file stay in data, and later ones keep their
    // defaults. compareWithLoader relies on this, as it expects the same partly filled result from
    // LoadDrillData.
    if (failAt == 0)
        return false;
    data.ShortCode1Text = PlainText(toQ(files[0]));
    data.ShortCode1Count = CountForShortCode1(qint64(files[0].size()));
    checkPlain(data.ShortCode1Text, files[0]);
    CHECK(data.ShortCode1Count == std::int32_t(files[0].size() / 5));
    if (failAt == 1)
        return false;
    data.ShortCode2Text = PlainText(toQ(files[1]));
    data.ShortCode2Count = CountForShortCode2(qint64(files[1].size()));
    checkPlain(data.ShortCode2Text, files[1]);
    CHECK(data.ShortCode2Count == std::int32_t(files[1].size() / 14));
    if (failAt == 2)
        return false;
    const QByteArray wb = toQ(files[2]);
    data.CommonText = DecipheredText(wb);
    // The count comes from the deciphered size, not the file size, and the padding can complete a
    // record. A file of 50 bytes deciphers to 56 and so counts two records of 28, where 50 / 28
    // would give one.
    data.CommonCount = CountForCommon(data.CommonText.bytes.size());
    checkDeciphered(data.CommonText, files[2]);
    CHECK(data.CommonCount == std::int32_t((files[2].size() + 7) / 8 * 8 / 28));
    if (failAt == 3)
        return false;
    const QByteArray zg = toQ(files[3]);
    data.RadicalText = DecipheredText(zg);
    data.RadicalCount = CountForRadicals(data.RadicalText.bytes.size());
    checkDeciphered(data.RadicalText, files[3]);
    // One less than the whole records: 20 bytes decipher to 24, which hold four records of 5, so
    // the count is 3. An empty file gives -1, a value the draws have to cope with.
    CHECK(data.RadicalCount == std::int32_t((files[3].size() + 7) / 8 * 8 / 5) - 1);
    if (failAt == 4)
        return false;
    const QByteArray py = toQ(files[4]);
    data.PinyinText = DecipheredText(py);
    data.PinyinCount = CountForPinyin(data.PinyinText.bytes.size());
    checkDeciphered(data.PinyinText, files[4]);
    CHECK(data.PinyinCount == std::int32_t((files[4].size() + 7) / 8 * 8 / 16));
    return true;
}

// ---- LoadDrillData on real files ----------------------------------------

class RecordingBoxes : public platform::MessageBoxes {
public:
    // The loader may use only the plain box. The other two kinds end the run at once, so just the
    // plain calls need to be recorded for later checks.
    void information(const QString &, const QString &) override { fail("information box shown"); }
    void plain(const QString &text, const QString &caption) override
    {
        ++plainCount;
        lastText = text;
        lastCaption = caption;
    }
    void errorReport(const QString &) override { fail("error report shown by the loader"); }
    int plainCount = 0;
    QString lastText, lastCaption;
};

QString scratchFolder()
{
    // The folder is made on first use and shared by all later inputs of this process. The cleanup
    // handler is registered after this object is constructed, so it runs before the string is
    // destroyed.
    static QString folder;
    if (folder.isEmpty()) {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/fuzz_data.XXXXXX";
        if (!mkdtemp(tmpl))
            fail("mkdtemp");
        folder = QString::fromLocal8Bit(tmpl) + QLatin1Char('/');
        std::atexit([] { QDir(folder).removeRecursively(); });
    }
    return folder;
}

void compareWithLoader(const Bytes files[5], int failAt, const TDrillData &model)
{
    const QString folder = scratchFolder();
    for (int f = 0; f < 5; ++f) {
        const QString path = folder + QString::fromLatin1(FileNames[f]);
        // The folder still holds files from earlier inputs. Without this removal, the file meant
        // to be missing could be opened and the failure would not take place.
        QFile::remove(path);
        if (f == failAt)
            continue; // a missing file cannot be opened
        QFile out(path);
        CHECK(out.open(QIODevice::WriteOnly), "cannot write scratch file");
        CHECK(out.write(files[f].data(), qint64(files[f].size())) == qint64(files[f].size()));
        // Closing writes out what is still buffered, so the loader sees the complete file.
        out.close();
    }
    RecordingBoxes boxes;
    TDrillData loaded;
    bool threw = false;
    TLoadResult result = TLoadResult::Loaded;
    try {
        result = LoadDrillData(folder, boxes, loaded);
    } catch (const platform::Error &e) {
        threw = true;
        // This check has to come first: failAt is -1 when no failure was asked for, and the next
        // check uses it as an index into FileNames.
        CHECK(failAt >= 2, "loader threw for a plain file");
        CHECK(e.text().contains(folder + QString::fromLatin1(FileNames[failAt])),
              "error text does not name the full path");
    }
    // The two kinds of file fail differently. A plain file (0 or 1) gives one message box and a
    // return value, while an enciphered file (2..4) gives an exception and no box.
    if (failAt == 0 || failAt == 1) {
        CHECK(!threw && result == TLoadResult::PlainFailed);
        CHECK(boxes.plainCount == 1);
        CHECK(boxes.lastText == QString::fromUtf8("打开字库失败！"));
        CHECK(boxes.lastCaption == QString::fromUtf8("失败"));
    } else if (failAt >= 2) {
        CHECK(threw && boxes.plainCount == 0);
    } else {
        CHECK(!threw && result == TLoadResult::Loaded && boxes.plainCount == 0);
    }
    // Runs after failed loads too, so it also shows that the loader kept the files read before the
    // failure and set nothing after it. The comparison reads the loaded texts through readable(),
    // so it works for texts the loader has left enciphered.
    CHECK(dataEqual(loaded, model), "LoadDrillData differs from PlainText/DecipheredText");
}

// ---- Slots ---------------------------------------------------------------

bool eq(const zolcharset1 &a, const zolcharset1 &b) { return a.Code == b.Code && a.Glyph == b.Glyph; }
bool eq(const zolcharset2 &a, const zolcharset2 &b)
{
    return a.Code == b.Code && a.Glyph == b.Glyph && a.PictureNo == b.PictureNo;
}
bool eq(const zolcharset &a, const zolcharset &b)
{
    return a.Codes == b.Codes && a.Glyph == b.Glyph && a.HintStep == b.HintStep
        && a.PictureNo == b.PictureNo;
}

// Every slot but (mode, i) equal; i = 0 compares all of them.
bool othersEqual(const TSlotArrays &a, const TSlotArrays &b, int mode, int i)
{
    for (int k = 1; k <= 4; ++k) {
        const size_t s = size_t(k - 1);
        // k starts at 1, so with i = 0 nothing is ever skipped, whichever mode is given.
        auto skip = [&](int m) { return m == mode && k == i; };
        if (!skip(dmPinyin) && !eq(a.PinyinSlots[s], b.PinyinSlots[s]))
            return false;
        if (!skip(dmRadicals) && !eq(a.RadicalSlots[s], b.RadicalSlots[s]))
            return false;
        if (!skip(dmShortCode1) && !eq(a.ShortCode1Slots[s], b.ShortCode1Slots[s]))
            return false;
        if (!skip(dmShortCode2) && !eq(a.ShortCode2Slots[s], b.ShortCode2Slots[s]))
            return false;
        if (!skip(dmCommon) && !eq(a.CommonSlots[s], b.CommonSlots[s]))
            return false;
    }
    return true;
}

struct ModeInfo {
    const TDrillText *text;
    std::int32_t count;
    int size;
};

// The record sizes are written out as numbers instead of using the constants of DrillData.h, so
// that a changed constant shows up as a mismatch. The mode must be one of the five code drills.
ModeInfo infoOf(int mode, const TDrillData &d)
{
    switch (mode) {
    case dmPinyin: return {&d.PinyinText, d.PinyinCount, 16};
    case dmRadicals: return {&d.RadicalText, d.RadicalCount, 5};
    case dmShortCode1: return {&d.ShortCode1Text, d.ShortCode1Count, 5};
    case dmShortCode2: return {&d.ShortCode2Text, d.ShortCode2Count, 14};
    case dmCommon: return {&d.CommonText, d.CommonCount, 28};
    }
    fail("mode");
}

bool isAscii(const QByteArray &b)
{
    for (char c : b)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// A glyph as a label shows it.
void checkGlyphDisplay(const QByteArray &glyph)
{
    CHECK(glyph.size() <= 2, "glyph longer than 2 bytes " + hex(glyph));
    // Record fields come from a text already cut at its first zero byte, so a zero here would mean
    // that a draw had read past the cut.
    CHECK(!glyph.contains('\0'), "glyph holds a zero byte " + hex(glyph));
    const QString shown = GbkToDisplay(glyph);
    // Sizes are compared in UTF-16 units: a two-byte GBK character becomes one unit, and two ASCII
    // bytes become two.
    CHECK(shown.size() <= glyph.size(), "glyph shown as more units than bytes " + hex(glyph));
    if (!glyph.isEmpty() && shown.isEmpty()) {
        // The GB18030 decoder drops an unfinished multi-byte sequence at the
        // end of its input (a lone lead byte, or a lead byte and a digit that
        // open a four-byte sequence) without a replacement character, so such
        // a glyph shows as a blank label. Anything else must show something.
        // FUZZ_DATA_STRICT_DISPLAY=1 turns this into a failure too (see
        // findings/README.md).
        static const bool strict = std::getenv("FUZZ_DATA_STRICT_DISPLAY") != nullptr;
        const auto b0 = static_cast<unsigned char>(glyph[0]);
        const bool unfinished = b0 >= 0x81 && b0 <= 0xFE
            && (glyph.size() == 1
                || (static_cast<unsigned char>(glyph[1]) >= 0x30
                    && static_cast<unsigned char>(glyph[1]) <= 0x39));
        CHECK(unfinished && !strict, "glyph shows as nothing " + hex(glyph));
    }
    // An empty glyph, as cut beyond the end of a text, counts as ASCII and must therefore show as
    // an empty string.
    if (isAscii(glyph))
        CHECK(shown == QString::fromLatin1(glyph), "ASCII glyph shown differently " + hex(glyph));
}

// A code: trimmed, upper-case, at most `width` bytes; and its hint display
// (pinyin hints are lower-cased first).
void checkCode(const QByteArray &code, int width, bool lowerHint)
{
    CHECK(code.size() <= width, "code too long " + hex(code));
    CHECK(!code.contains('\0'), "code holds a zero byte " + hex(code));
    for (char c : code)
        CHECK(!(c >= 'a' && c <= 'z'), "code not upper-case " + hex(code));
    // front() and back() need at least one byte, and an empty code is allowed: a blank field trims
    // to nothing.
    if (!code.isEmpty()) {
        CHECK(static_cast<unsigned char>(code.front()) > 32, "code starts with a blank " + hex(code));
        CHECK(static_cast<unsigned char>(code.back()) > 32, "code ends with a blank " + hex(code));
    }
    const QByteArray hint = lowerHint ? LowerAscii(code) : code;
    if (lowerHint) {
        CHECK(toBytes(hint) == refLower(toBytes(code)), "LowerAscii " + hex(code));
        for (char c : hint)
            CHECK(!(c >= 'A' && c <= 'Z'), "pinyin hint not lower-case " + hex(hint));
    }
    const QString shown = GbkToDisplay(hint);
    CHECK(shown.size() <= hint.size(), "hint shown as more units than bytes " + hex(hint));
    if (isAscii(hint))
        CHECK(shown == QString::fromLatin1(hint), "ASCII hint shown differently " + hex(hint));
}

// Totals for the whole process, not for one input; the exit handler set up in initOnce prints
// them.
struct Stats {
    long draws = 0, throws = 0;
} stats;

// One draw into slot i of the mode, checked against the model. Returns
// false when the draw threw (level-2 picture number not a decimal integer).
bool checkedDraw(int mode, int i, const TDrillData &data, const Bytes &text, TSlotArrays &slots,
                 platform::Random &rnd, std::int32_t &drawnIndex)
{
    // The copy serves two checks: that a successful draw changes its own slot only, and that a
    // failed one changes no slot at all.
    const TSlotArrays before = slots;
    const ModeInfo mi = infoOf(mode, data);
    // Lies outside every permitted range, so a draw that forgets to set the index fails the range
    // check instead of passing with an old value.
    drawnIndex = -777777;
    bool threw = false;
    QString errorText;
    try {
        DrawIntoSlot(mode, i, data, slots, rnd, drawnIndex);
    } catch (const platform::Error &e) {
        threw = true;
        errorText = e.text();
    } catch (...) {
        fail("unexpected exception type");
    }
    ++stats.draws;
    // Counts of -1, 0 and 1 all leave index 0 as the only choice, while a count of 5 allows 0..4.
    const std::int32_t top = std::max<std::int32_t>(mi.count, 1) - 1;
    // Holds after a throw as well, because the index is set before the picture number is read.
    CHECK(drawnIndex >= 0 && drawnIndex <= top,
          "drawn index " + std::to_string(drawnIndex) + " count " + std::to_string(mi.count));
    CHECK(othersEqual(before, slots, mode, i), "a draw changed another slot");

    auto field = [&](int a, int b) { return refField(text, drawnIndex, mi.size, a, b); };
    const size_t k = size_t(i - 1);

    if (mode != dmShortCode2)
        CHECK(!threw, "only a level-2 draw may throw");

    switch (mode) {
    case dmPinyin:
    case dmRadicals:
    case dmShortCode1: {
        // The three drills share one record type, so a single reference can stand for any of their
        // slots and the same checks serve all of them. Only the field positions differ.
        const zolcharset1 &s = mode == dmPinyin ? slots.PinyinSlots[k]
            : mode == dmRadicals                ? slots.RadicalSlots[k]
                                                : slots.ShortCode1Slots[k];
        const Bytes glyph = mode == dmPinyin ? field(13, 14) : field(1, 2);
        const Bytes code = refUpper(refTrim(mode == dmPinyin ? field(1, 8) : field(3, 3)));
        CHECK(toBytes(s.Glyph) == glyph, "glyph " + hex(s.Glyph) + " vs " + hex(toQ(glyph)));
        CHECK(toBytes(s.Code) == code, "code " + hex(s.Code) + " vs " + hex(toQ(code)));
        checkGlyphDisplay(s.Glyph);
        checkCode(s.Code, mode == dmPinyin ? 8 : 1, mode == dmPinyin);
        break;
    }
    case dmShortCode2: {
        const Bytes number = field(9, 12);
        std::int32_t expected = 0;
        const bool readable = refDecimal(number, expected);
        // Demands a throw exactly when the model cannot read the number. An absent or short text
        // gives an empty field, which is not a number, so a draw from an empty wb2.dat has to
        // throw.
        CHECK(threw == !readable, "level-2 throw " + std::to_string(threw) + " for " + hex(toQ(number)));
        if (threw) {
            ++stats.throws;
            // Mode 0 with i = 0 leaves out no slot, so the target slot is compared as well; the
            // earlier check had skipped it.
            CHECK(othersEqual(before, slots, 0, 0), "a failed level-2 draw changed its slot");
            CHECK(!errorText.isEmpty());
            // The quoted field is trimmed and decoded in the same way as in DrawIntoSlot. For a
            // blank field the search text is empty and is found in any message, which is why the
            // message is first checked not to be empty.
            CHECK(errorText.contains(GbkToDisplay(toQ(refTrim(number)))),
                  "error text does not quote the field");
            break;
        }
        const zolcharset2 &s = slots.ShortCode2Slots[k];
        CHECK(toBytes(s.Glyph) == field(1, 2), "level-2 glyph " + hex(s.Glyph));
        CHECK(toBytes(s.Code) == refUpper(refTrim(field(3, 4))), "level-2 code " + hex(s.Code));
        CHECK(s.PictureNo == expected, "level-2 picture " + std::to_string(s.PictureNo));
        checkGlyphDisplay(s.Glyph);
        checkCode(s.Code, 2, false);
        break;
    }
    case dmCommon: {
        const zolcharset &s = slots.CommonSlots[k];
        // The codes take up bytes 1..16 and the glyph bytes 25..26; the bytes between them are not
        // used by a draw.
        for (int c = 0; c < 4; ++c) {
            const Bytes code = refUpper(refTrim(field(1 + 4 * c, 4 + 4 * c)));
            CHECK(toBytes(s.Codes[size_t(c)]) == code, "common code " + hex(s.Codes[size_t(c)]));
            checkCode(s.Codes[size_t(c)], 4, false);
        }
        CHECK(toBytes(s.Glyph) == field(25, 26), "common glyph " + hex(s.Glyph));
        // Ties the picture to the record: index 0 must give picture 1.
        CHECK(s.PictureNo == drawnIndex + 1, "common picture " + std::to_string(s.PictureNo));
        CHECK(s.HintStep == 1, "common hint step");
        checkGlyphDisplay(s.Glyph);
        break;
    }
    }
    // Skipped after a throw, since the slot then still holds an earlier record whose glyph need
    // not match the fields of the index just drawn.
    if (!threw)
        CHECK(toBytes(SlotGlyph(slots, mode, i))
                      == (mode == dmPinyin ? field(13, 14) : mode == dmCommon ? field(25, 26) : field(1, 2)),
              "SlotGlyph is not the slot's glyph");
    return !threw;
}

// The four-slot fill of a drill start: all four drawn into a copy, kept only
// when no draw threw.
void fill(int mode, const TDrillData &data, const Bytes &text, TSlotArrays &slots,
          platform::Random &rnd, std::int32_t &drawnIndex)
{
    // Follows DrawSlots and ShowSlots of the form. A throw at slot 3 discards slots 1 and 2 of the
    // copy too, but the random source and drawnIndex have already moved on.
    TSlotArrays drawn = slots;
    for (int i = 1; i <= 4; ++i)
        if (!checkedDraw(mode, i, data, text, drawn, rnd, drawnIndex))
            return;
    slots = drawn;
    for (int i = 1; i <= 4; ++i)
        checkGlyphDisplay(SlotGlyph(slots, mode, i));
}

// ---- The field helpers on raw bytes ----------------------------------------

void checkHelpers(const Bytes &s, FuzzRandom &rnd)
{
    const QByteArray q = toQ(s);
    // These bytes come straight from the input and may hold zero bytes, which the fields of a
    // drawn record never do.
    CHECK(toBytes(TrimBytes(q)) == refTrim(s), "TrimBytes " + hex(q));
    CHECK(toBytes(UpperAscii(q)) == refUpper(s), "UpperAscii " + hex(q));
    CHECK(toBytes(LowerAscii(q)) == refLower(s), "LowerAscii " + hex(q));
    std::int32_t got = 0, want = 0;
    const bool ok = ParseDecimal(q, got);
    CHECK(ok == refDecimal(s, want), "ParseDecimal accepts " + hex(q));
    // The value counts only after success, because ParseDecimal leaves its output alone when it
    // fails.
    if (ok)
        CHECK(got == want, "ParseDecimal value " + hex(q));
    // The record sizes of the five files, plus two very small ones that bring the field limits
    // close together.
    static const int sizes[] = {5, 14, 28, 16, 1, 3};
    const int size = sizes[rnd.draw(6)];
    const int a = 1 + rnd.draw(size);
    // Keeps 1 <= a <= b <= size. With size 14 and a = 9, draw(6) gives 0..5, so b lies in 9..14.
    const int b = a + rnd.draw(size - a + 1);
    // The shift of 0..31 spreads the indexes from tiny to the full 32-bit range. It acts on a
    // signed value, so negative indexes stay negative and reach the start < 0 case of RecordField.
    const std::int32_t index = std::int32_t(rnd.take(4)) >> rnd.draw(32);
    CHECK(toBytes(RecordField(q, index, size, a, b)) == refField(s, index, size, a, b),
          "RecordField " + std::to_string(index));
    // The program's own generator: always within range.
    const std::uint32_t seed = rnd.take(4);
    platform::ReseededRandom real([seed] { return seed; });
    // Here the shift is unsigned and 8 is taken off afterwards, so n can be zero or slightly
    // negative as well as large. The next line caps it at the largest int.
    const long long wide = (long long)(rnd.take(4) >> rnd.draw(32)) - 8;
    const int n = int(std::min<long long>(wide, 2147483647LL));
    const int v = real.draw(n);
    CHECK(n <= 0 ? v == 0 : (v >= 0 && v < n), "ReseededRandom " + std::to_string(n));
}

void initOnce()
{
    // The target function is called once per input in the same process. The flag keeps the exit
    // handler from being registered again each time.
    static bool done = false;
    if (done)
        return;
    done = true;
    // The decoder must be there: the first level-1 GBK character decodes.
    CHECK(GbkToDisplay(QByteArray("\xB0\xA1")) == QString(QChar(0x554A)), "GB18030 decoder");
    CHECK(DataKey() == buildsettings::DataKeyWords, "DataKey");
    std::atexit([] {
        std::fprintf(stderr, "fuzz_data: %ld draws, %ld level-2 throws\n", stats.draws, stats.throws);
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    initOnce();
    // Split into five files and the control bytes.
    Bytes files[5];
    const Bytes input(reinterpret_cast<const char *>(data), size);
    size_t pos = 0;
    Bytes control;
    for (int f = 0; f <= 5; ++f) {
        // The last pass does not search, so a sixth marker is simply part of the control bytes. If
        // a marker is missing, the current file takes the rest of the input and the loop ends:
        // with a single marker, files[0] and files[1] are filled, and the other files and the
        // control bytes stay empty.
        const size_t m = f < 5 ? input.find(Marker, pos, MarkerLen) : Bytes::npos;
        const Bytes part = input.substr(pos, m == Bytes::npos ? Bytes::npos : m - pos);
        if (f < 5)
            files[f] = part;
        else
            control = part;
        if (m == Bytes::npos)
            break;
        pos = m + MarkerLen;
    }
    // Missing control bytes count as 0: no file fails, no scratch files are used and no extra
    // draws are made.
    const std::uint8_t c0 = control.size() > 0 ? std::uint8_t(control[0]) : 0;
    const std::uint8_t c1 = control.size() > 1 ? std::uint8_t(control[1]) : 0;
    // A first byte of 0x73 has low bits 3, so failAt is 2 and wb.dat cannot be opened; its bits
    // 4-6 are 7, so the real loader runs as well.
    const int failAt = (c0 & 15) >= 1 && (c0 & 15) <= 5 ? (c0 & 15) - 1 : -1;
    const bool viaFiles = ((c0 >> 4) & 7) == 7;
    const int extraDraws = c1 & 15;
    // Limited to the bytes present, so that the length passed on below cannot wrap around when
    // there are fewer than two.
    const size_t skip = std::min<size_t>(2, control.size());
    FuzzRandom rnd(reinterpret_cast<const std::uint8_t *>(control.data()) + skip,
                   control.size() - skip, hashInput(data, size));

    TDrillData drill;
    // The result is not needed: after a failed load the draws still run, on whatever texts were
    // built before it and on absent ones for the rest.
    buildData(files, failAt, drill);
    // Absent texts read as empty and keep counts of 0.
    for (const TDrillText *t : {&drill.CommonText, &drill.ShortCode1Text, &drill.ShortCode2Text,
                                &drill.RadicalText, &drill.PinyinText})
        if (!t->present)
            CHECK(t->readable().isEmpty());
    // Has to run before ReleaseDrillData below, while the model still holds its texts.
    if (viaFiles)
        compareWithLoader(files, failAt, drill);

    // Each input starts with empty slots, so nothing carries over from the one before.
    TSlotArrays slots;
    std::int32_t drawnIndex = 0;
    // The five code drills have consecutive values, 3 to 7, so this visits each of them once.
    for (int mode = dmPinyin; mode <= dmCommon; ++mode) {
        // The text as readers see it, cut at its first zero byte.
        const TDrillText &t = *infoOf(mode, drill).text;
        const Bytes text = refReadable(t);
        // The model cuts the text on its own first; after this check its copy can stand in for the
        // real text in all draws of this mode.
        CHECK(toBytes(t.readable().toByteArray()) == text, "readable()");
        fill(mode, drill, text, slots, rnd, drawnIndex);
        for (int n = 0; n < extraDraws; ++n) {
            // Redraws single slots after the fill, as a hit does in the drill. If the fill
            // succeeded, a throw here tests that a slot keeps an existing record, not just an
            // empty one.
            const int i = 1 + rnd.draw(4);
            checkedDraw(mode, i, drill, text, slots, rnd, drawnIndex);
        }
        // Prints the four slots with their codes for a person to read; nothing is drawn or checked
        // here, so the rest of the run stays the same.
        if (std::getenv("FUZZ_DATA_SHOW")) {
            for (int i = 1; i <= 4; ++i) {
                const size_t k = size_t(i - 1);
                QString line = QStringLiteral("mode %1 slot %2: %3 ").arg(mode).arg(i).arg(
                    GbkToDisplay(SlotGlyph(slots, mode, i)));
                switch (mode) {
                case dmPinyin: line += GbkToDisplay(LowerAscii(slots.PinyinSlots[k].Code)); break;
                case dmRadicals: line += GbkToDisplay(slots.RadicalSlots[k].Code); break;
                case dmShortCode1: line += GbkToDisplay(slots.ShortCode1Slots[k].Code); break;
                case dmShortCode2:
                    line += GbkToDisplay(slots.ShortCode2Slots[k].Code)
                        + QStringLiteral(" #%1").arg(slots.ShortCode2Slots[k].PictureNo);
                    break;
                case dmCommon:
                    for (const QByteArray &c : slots.CommonSlots[k].Codes)
                        line += GbkToDisplay(c) + QLatin1Char(' ');
                    line += QStringLiteral("#%1").arg(slots.CommonSlots[k].PictureNo);
                    break;
                }
                std::fprintf(stderr, "%s\n", line.toUtf8().constData());
            }
        }
    }
    // Modes that are not code drills draw nothing.
    {
        // The value 8 lies just past dmCommon, so both ends of the code drill range are tried.
        static const int others[] = {dmNone, dmUpper, dmLower, dmDigits, 8};
        const TSlotArrays before = slots;
        const std::int32_t keep = drawnIndex;
        // The slot number is always valid here, so it is the mode alone that must stop the draw.
        // The index must keep its value too, since DrawIntoSlot returns before it writes one.
        DrawIntoSlot(others[rnd.draw(5)], 1 + rnd.draw(4), drill, slots, rnd, drawnIndex);
        CHECK(othersEqual(before, slots, 0, 0) && drawnIndex == keep, "a non-code drill drew");
        CHECK(SlotGlyph(slots, dmUpper, 1).isEmpty());
    }

    // The helpers get the start of each file as it stood in the input, without deciphering. substr
    // accepts shorter and empty files, so no length test is needed.
    for (const Bytes &f : files)
        checkHelpers(f.substr(0, 24), rnd);
    checkHelpers(control, rnd);

    // Taken before the release, because the counts have to be compared with their earlier values
    // afterwards.
    const TDrillData counts = drill;
    ReleaseDrillData(drill);
    // A released text must look the same as one that was never loaded: not present, no bytes, and
    // empty when read.
    for (const TDrillText *t : {&drill.CommonText, &drill.ShortCode1Text, &drill.ShortCode2Text,
                                &drill.RadicalText, &drill.PinyinText})
        CHECK(!t->present && t->bytes.isEmpty() && t->readable().isEmpty(), "release");
    CHECK(drill.CommonCount == counts.CommonCount && drill.RadicalCount == counts.RadicalCount
              && drill.PinyinCount == counts.PinyinCount
              && drill.ShortCode1Count == counts.ShortCode1Count
              && drill.ShortCode2Count == counts.ShortCode2Count,
          "release changed a count");
    return 0;
}
