/*
 * Loads five data files from one folder into a TDrillData and hands out their text on demand. Two
 * files are plain; the other three are enciphered, and loading only pads them, so the deciphering
 * falls to the first readable() call on each text. Record counts come from byte sizes alone, which
 * is why they are known before anything is deciphered.
 */
#include "data/DrillData.h"

#include "data/Unitcomm.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>

#include <cstring>

// Although const, the first call on an enciphered text rewrites bytes in place, so it must not
// overlap with another call on the same text. The view points into bytes and ends at the first
// zero, or at the full size if there is none.
QByteArrayView TDrillText::readable() const
{
    if (!present)
        return {};
    if (enciphered) {
        DecipherBlocks(reinterpret_cast<std::uint8_t *>(bytes.data()), size_t(bytes.size()), DataKey());
        // Cleared so that a later call does not run the cipher again over text that is already
        // plain.
        enciphered = false;
    }
    const auto n = qstrnlen(bytes.constData(), size_t(bytes.size()));
    return QByteArrayView(bytes.constData(), qsizetype(n));
}

std::int32_t CountForShortCode1(qint64 n) { return std::int32_t(n / ShortCode1RecordSize); }
std::int32_t CountForShortCode2(qint64 n) { return std::int32_t(n / ShortCode2RecordSize); }
std::int32_t CountForCommon(qint64 d) { return std::int32_t(d / CommonRecordSize); }
// One record fewer than the size holds; a size below one record gives -1, not 0.
std::int32_t CountForRadicals(qint64 d) { return std::int32_t(d / RadicalRecordSize) - 1; }
std::int32_t CountForPinyin(qint64 d) { return std::int32_t(d / PinyinRecordSize); }

TDrillText PlainText(const QByteArray &fileBytes)
{
    TDrillText text;
    text.bytes = fileBytes;
    text.present = true;
    return text;
}

// Deciphers at once into a new buffer and leaves the caller's bytes alone, where EncipheredText
// puts the work off.
TDrillText DecipheredText(QByteArrayView fileBytes)
{
    const auto plain = DecipherDataFile(
        std::span(reinterpret_cast<const std::uint8_t *>(fileBytes.data()), size_t(fileBytes.size())),
        DataKey());
    TDrillText text;
    text.bytes = QByteArray(reinterpret_cast<const char *>(plain.data()), qsizetype(plain.size()));
    text.present = true;
    return text;
}

TDrillText EncipheredText(QByteArray fileBytes)
{
    const qsizetype n = fileBytes.size();
    // Rounds up to whole 8-byte blocks: 13 bytes become 16, while 16 stay 16 and 0 stays 0.
    const qsizetype d = (n + 7) / 8 * 8;
    fileBytes.resize(d);
    std::memset(fileBytes.data() + n, 0, size_t(d - n));
    TDrillText text;
    text.bytes = std::move(fileBytes);
    text.present = true;
    text.enciphered = true;
    return text;
}

namespace {

const char *const PlainFailText = "打开字库失败！";
const char *const PlainFailCaption = "失败";

// A plain file: its bytes as they stand.
bool loadPlain(const QString &path, TDrillText &text, qint64 &size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    size = file.size();
    QByteArray buffer(size, '\0'); // plus the trailing zero QByteArray keeps
    if (size > 0) {
        const qint64 got = file.read(buffer.data(), size);
        // After a short read the tail is zero, and size still reports the file's full length.
        if (got < size && got >= 0)
            std::memset(buffer.data() + got, 0, size_t(size - got));
    }
    file.close();
    text = PlainText(buffer);
    return true;
}

// An enciphered file: read whole; deciphered when first read.
qint64 loadEnciphered(const QString &path, TDrillText &text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw platform::Error(QStringLiteral("无法打开文件“%1”。%2")
                                  .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    QByteArray contents = file.readAll();
    file.close();
    text = EncipheredText(std::move(contents));
    // This is the padded size, so the record counts are taken from whole blocks.
    return text.bytes.size();
}

} // namespace

// The folder must end with a separator, as names are simply appended. A plain file that won't open
// gives a message box and PlainFailed, with texts loaded earlier kept; an enciphered one throws
// platform::Error through to the caller.
TLoadResult LoadDrillData(const QString &folder, platform::MessageBoxes &boxes, TDrillData &data)
{
    qint64 n = 0;
    if (!loadPlain(folder + QStringLiteral("wb1.dat"), data.ShortCode1Text, n)) {
        boxes.plain(QString::fromUtf8(PlainFailText), QString::fromUtf8(PlainFailCaption));
        return TLoadResult::PlainFailed;
    }
    data.ShortCode1Count = CountForShortCode1(n);
    if (!loadPlain(folder + QStringLiteral("wb2.dat"), data.ShortCode2Text, n)) {
        boxes.plain(QString::fromUtf8(PlainFailText), QString::fromUtf8(PlainFailCaption));
        return TLoadResult::PlainFailed;
    }
    data.ShortCode2Count = CountForShortCode2(n);
    data.CommonCount = CountForCommon(loadEnciphered(folder + QStringLiteral("wb.dat"), data.CommonText));
    data.RadicalCount = CountForRadicals(loadEnciphered(folder + QStringLiteral("wbzg.dat"), data.RadicalText));
    data.PinyinCount = CountForPinyin(loadEnciphered(folder + QStringLiteral("py.dat"), data.PinyinText));
    return TLoadResult::Loaded;
}

// Works after a partial load too, since absent texts are skipped. Views from readable() must no
// longer be used, and the counts keep their values.
void ReleaseDrillData(TDrillData &data)
{
    for (TDrillText *t : {&data.CommonText, &data.ShortCode1Text, &data.ShortCode2Text,
                          &data.RadicalText, &data.PinyinText}) {
        if (!t->present)
            continue;
        t->bytes = QByteArray();
        t->present = false;
        t->enciphered = false;
    }
}
