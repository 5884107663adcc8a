// GBK text through the C library's iconv (GB18030), which every Linux system
// has already. Qt's own GB18030 converter is ICU's: using it maps ICU's
// converter code and loads its data, about 1 MB more of memory for the few
// characters shown at a time. What iconv reads differently from Qt's
// converter is taken care of here, so that a text shows as it always did:
// 42 forms that it reads otherwise, and how many replacement characters a
// broken text gets.
#include "platform/GbkBytes.h"
#include "platform/Platform.h"

#include <QStringEncoder>
#include <QSysInfo>

#include <iconv.h>

#include <cerrno>

namespace platform {

namespace {

const char *const Utf16 = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
const iconv_t NoConverter = reinterpret_cast<iconv_t>(-1);

bool isLead(uchar b) { return b >= 0x81 && b <= 0xFE; }
bool isDigit(uchar b) { return b >= '0' && b <= '9'; }
bool isTrail(uchar b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

// How many bytes the character at b takes, or the broken sequence there as
// Qt's converter counts it (one replacement character each): a four-byte
// form whole, even where it stands for no character; a lead byte with an FF
// after it (nothing can start there); any other broken byte alone, reading
// going on after it.
size_t sequenceLength(const uchar *b, size_t left)
{
    if (!isLead(b[0]) || left == 1)
        return 1;
    if (b[1] == 0xFF)
        return 2;
    if (isDigit(b[1]))
        return left >= 4 && isLead(b[2]) && isDigit(b[3]) ? 4 : 1;
    return isTrail(b[1]) ? 2 : 1;
}

// Whether the last bytes (fewer than a four-byte form) begin a character that
// the end of the text cut off: such a tail is dropped.
bool cutOff(const uchar *b, size_t left)
{
    return left < 4 && isLead(b[0]) && (left == 1 || (isDigit(b[1]) && (left == 2 || isLead(b[2]))));
}

// Where GB18030 readers disagree. Windows (code page 54936) and ICU read 24
// two-byte pairs as private-use code points, and 18 four-byte forms as the
// characters that glibc's table (after a later edition of GB18030) gives to
// some of those pairs instead, while it rejects the four-byte forms. They are
// read here as everywhere else. 0 for the forms iconv reads alike.
char16_t readOtherwise(const uchar *b, size_t length)
{
    if (length == 4) {
        // Four-byte forms are numbered in order: (((b0 - 81) * 10 + b1 - 30) * 126 + b2 - 81) * 10 + b3 - 30.
        const int index = (((b[0] - 0x81) * 10 + b[1] - '0') * 126 + b[2] - 0x81) * 10 + b[3] - '0';
        struct Run {
            int first; // 82 35 90 37 and 84 31 82 36
            char16_t code;
            int count;
        };
        static constexpr Run runs[] = {{19057, 0x9FB4, 8}, {39076, 0xFE10, 10}};
        for (const Run &r : runs)
            if (index >= r.first && index < r.first + r.count)
                return char16_t(r.code + (index - r.first));
        return 0;
    }
    if (length != 2 || (b[0] != 0xA6 && b[0] != 0xFE))
        return 0;
    struct Pair {
        uchar lead, trail;
        char16_t code;
    };
    static constexpr Pair pairs[] = {
        {0xA6, 0xD9, 0xE78D}, {0xA6, 0xDA, 0xE78E}, {0xA6, 0xDB, 0xE78F}, {0xA6, 0xDC, 0xE790},
        {0xA6, 0xDD, 0xE791}, {0xA6, 0xDE, 0xE792}, {0xA6, 0xDF, 0xE793}, {0xA6, 0xEC, 0xE794},
        {0xA6, 0xED, 0xE795}, {0xA6, 0xF3, 0xE796}, {0xFE, 0x51, 0xE816}, {0xFE, 0x52, 0xE817},
        {0xFE, 0x53, 0xE818}, {0xFE, 0x59, 0xE81E}, {0xFE, 0x61, 0xE826}, {0xFE, 0x66, 0xE82B},
        {0xFE, 0x67, 0xE82C}, {0xFE, 0x6C, 0xE831}, {0xFE, 0x6D, 0xE832}, {0xFE, 0x76, 0xE83B},
        {0xFE, 0x7E, 0xE843}, {0xFE, 0x90, 0xE854}, {0xFE, 0x91, 0xE855}, {0xFE, 0xA0, 0xE864},
    };
    for (const Pair &p : pairs)
        if (p.lead == b[0] && p.trail == b[1])
            return p.code;
    return 0;
}

// One GB18030 -> UTF-16 converter, closed when it goes.
class Converter {
public:
    Converter() : m_cd(iconv_open(Utf16, "GB18030")) {}
    ~Converter()
    {
        if (m_cd != NoConverter)
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;
    bool isValid() const { return m_cd != NoConverter; }

    // Writes the text of bytes [begin, end) at out and moves it on; room for
    // one UTF-16 unit per byte is enough (no GB18030 form gives more units
    // than it has bytes). atEnd: the bytes end the text, so that a character
    // begun at their end was cut off. Returns false when anything was not
    // readable.
    bool convert(const uchar *begin, const uchar *end, bool atEnd, char16_t *&out)
    {
        bool ok = true;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr); // a fresh start
        auto *in = reinterpret_cast<char *>(const_cast<uchar *>(begin));
        size_t inLeft = size_t(end - begin);
        while (inLeft > 0) {
            auto *o = reinterpret_cast<char *>(out);
            size_t outLeft = inLeft * sizeof(char16_t);
            const size_t done = iconv(m_cd, &in, &inLeft, &o, &outLeft);
            out = reinterpret_cast<char16_t *>(o);
            if (done != size_t(-1))
                break;
            ok = false;
            const auto *at = reinterpret_cast<const uchar *>(in);
            if (errno == E2BIG || (errno == EINVAL && atEnd && cutOff(at, inLeft)))
                break; // cut off: dropped (E2BIG cannot happen, see above)
            *out++ = u'\uFFFD';
            const size_t broken = sequenceLength(at, inLeft);
            in += broken;
            inLeft -= broken;
        }
        return ok;
    }

private:
    iconv_t m_cd;
};

QString decode(Converter &converter, const QByteArray &bytes, bool &ok)
{
    ok = converter.isValid();
    if (!ok)
        return QString();
    QString text(bytes.size(), Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(text.data());
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const size_t n = size_t(bytes.size());
    size_t from = 0; // what is not yet converted
    for (size_t i = 0; i < n;) {
        const size_t length = sequenceLength(data + i, n - i);
        if (const char16_t code = readOtherwise(data + i, length)) {
            ok = converter.convert(data + from, data + i, false, out) && ok;
            *out++ = code;
            from = i + length;
        }
        i += length;
    }
    ok = converter.convert(data + from, data + n, true, out) && ok;
    text.truncate(out - reinterpret_cast<const char16_t *>(text.constData()));
    return text;
}

} // namespace

QString DecodeGbk(const QByteArray &bytes, bool *hasError)
{
    // Opening a converter costs more than decoding an item: each thread keeps
    // one.
    thread_local Converter kept;
    bool ok = false;
    QString text = decode(kept, bytes, ok);
    if (hasError)
        *hasError = !ok || HasNonGbkBytes(bytes);
    return text;
}

bool GbkDecoderAvailable()
{
    static const bool available = Converter().isValid();
    return available;
}

QByteArray EncodeGbk(const QString &text)
{
    // Only for writing data (the tests do); the program itself never encodes.
    QStringEncoder encoder("GB18030", QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

} // namespace platform
