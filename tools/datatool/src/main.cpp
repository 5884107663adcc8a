// datatool: makes and checks the five drill data files.
//
//   datatool build --out DIR [--pictures FILE] [--trades FILE] [--wbx FILE] [--radicals FILE]
//                  [--npm DIR] [--jidian FILE] [--stroke FILE] [--unihan DIR]
//                  [--common-list FILE] [--pinyin-settled FILE]
//   datatool verify DIR [--unihan DIR] [--pinyin-table FILE] [--pinyin-settled FILE]
//
// build exits with 3 when a source is missing, verify with 1 when a check fails.
#include "Content.h"
#include "Layouts.h"
#include "Sources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>

using namespace datatool;

namespace {

// ExitSourceMissing comes from Build alone. Verify turns an unreadable pinyin table into one more
// error and so ends with ExitFailure, the code that failed writes and exceptions caught in main
// also give.
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;
constexpr int ExitSourceMissing = 3;

// The UTF-8 bytes are a temporary that lives until the whole statement ends, so the pointer stays
// valid for fputs.
void Print(const QString &line) { std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout); }
void PrintError(const QString &line) { std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stderr); }

// Returns the exit code so that a caller can print the text and leave in one statement.
int Usage()
{
    PrintError(QStringLiteral(
        "usage: datatool build --out DIR [--pictures FILE] [--trades FILE] [--wbx FILE] [--radicals FILE]\n"
        "                      [--npm DIR] [--jidian FILE] [--stroke FILE] [--unihan DIR]\n"
        "                      [--common-list FILE] [--pinyin-settled FILE]\n"
        "       datatool verify DIR [--unihan DIR] [--pinyin-table FILE] [--pinyin-settled FILE]"));
    return ExitUsage;
}

// QSaveFile writes to a temporary file and puts it in place only at commit, so a failed open, a
// short write or a failed commit leaves an older file at the path untouched. This holds for one
// file at a time, not for the set.
bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        PrintError(QStringLiteral("datatool: cannot write %1").arg(path));
        return false;
    }
    return true;
}

// ok is only ever cleared here, never set, so a caller sets it to true once and passes it through
// several reads. The flag is needed because an empty file also gives empty bytes.
QByteArray ReadFile(const QString &path, bool &ok)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        PrintError(QStringLiteral("datatool: cannot read %1").arg(path));
        ok = false;
        return {};
    }
    return f.readAll();
}

int Build(const QStringList &args)
{
    SourcePaths paths;
    paths.npmModules = QStringLiteral(DATATOOL_SOURCE_DIR "/tools/npm/node_modules");
    paths.radicalChart = QStringLiteral(DATATOOL_SOURCE_DIR "/tools/radicals/wubi86-radicals.tsv");
    paths.commonList = QStringLiteral(DATATOOL_SOURCE_DIR "/tools/datatool/changyong-1988.tsv");
    paths.pinyinSettled = QStringLiteral(DATATOOL_SOURCE_DIR "/tools/datatool/pinyin-settled.tsv");
    QString out, pictures, trades;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Each option takes a value, so a last word with nothing after it is a usage error. The
        // test also keeps args[++i] in range.
        if (i + 1 >= args.size())
            return Usage();
        const QString v = args[++i];
        if (a == QLatin1String("--out"))
            out = v;
        else if (a == QLatin1String("--pictures"))
            pictures = v;
        else if (a == QLatin1String("--trades"))
            trades = v;
        else if (a == QLatin1String("--common-list"))
            paths.commonList = v;
        else if (a == QLatin1String("--pinyin-settled"))
            paths.pinyinSettled = v;
        else if (a == QLatin1String("--wbx"))
            paths.wbx = v;
        else if (a == QLatin1String("--radicals"))
            paths.radicalChart = v;
        else if (a == QLatin1String("--npm"))
            paths.npmModules = v;
        else if (a == QLatin1String("--jidian"))
            paths.jidian = v;
        else if (a == QLatin1String("--stroke"))
            paths.stroke = v;
        else if (a == QLatin1String("--unihan")) {
            // The option names the folder; the file name is fixed, here as in Verify.
            paths.unihanReadings = v + QStringLiteral("/Unihan_Readings.txt.bz2");
        } else
            return Usage();
    }
    if (out.isEmpty())
        return Usage();
    // The defaults hang on --out, so they are filled in after the loop and the options may come in
    // any order.
    if (pictures.isEmpty())
        pictures = out + QStringLiteral("/pictures.tsv");
    if (trades.isEmpty())
        trades = out + QStringLiteral("/common-trades.tsv");

    Content content;
    try {
        // MissingSource does not derive from std::exception, so the handler in main would not
        // catch it; it has to be caught here.
        content = BuildContent(paths);
    } catch (const MissingSource &m) {
        PrintError(QStringLiteral("datatool: source missing or unreadable: %1 (%2)").arg(m.path, m.what));
        return ExitSourceMissing;
    }
    const OutputFiles files = MakeFiles(content);
    for (const QString &line : content.report)
        Print(line);

    // Never write files that the program would read wrongly.
    const VerifyResult check = VerifyDataFiles({files.wb1, files.wb2, files.wb, files.wbzg, files.py}, DataKey());
    // A missing radical chart does not stop the build: the other files are still made. The errors
    // about wbzg.dat are then passed over, since that file will not be written; they are known by
    // the file name at the start of the message.
    const bool noRadicals = !content.radicalChartMissing.isEmpty();
    int bad = 0;
    for (const QString &e : check.errors) {
        if (noRadicals && e.startsWith(QLatin1String("wbzg.dat")))
            continue;
        PrintError(QStringLiteral("datatool: made a bad file: %1").arg(e));
        ++bad;
    }
    // Nothing has been written up to here, so a failed check leaves the files of an earlier build
    // as they were.
    if (bad > 0)
        return ExitFailure;
    Print(QStringLiteral("counts: wb1.dat %1, wb2.dat %2, wb.dat %3, wbzg.dat %4 (drawable), py.dat %5, pictures %6")
              .arg(check.counts.shortCode1).arg(check.counts.shortCode2).arg(check.counts.common)
              .arg(check.counts.radical).arg(check.counts.pinyin).arg(content.pictures.size()));

    // The result is not looked at: if the folder cannot be made, the first WriteFile into it fails
    // and reports the path.
    QDir().mkpath(out);
    const QDir dir(out);
    // The chain stops at the first failure, so files before it are already replaced and those
    // after it are not. Without the chart an existing wbzg.dat is left alone.
    const bool written = WriteFile(dir.filePath(QStringLiteral("wb1.dat")), files.wb1) &&
                         WriteFile(dir.filePath(QStringLiteral("wb2.dat")), files.wb2) &&
                         WriteFile(dir.filePath(QStringLiteral("wb.dat")), files.wb) &&
                         (noRadicals || WriteFile(dir.filePath(QStringLiteral("wbzg.dat")), files.wbzg)) &&
                         WriteFile(dir.filePath(QStringLiteral("py.dat")), files.py) &&
                         WriteFile(pictures, files.picturesTsv) && WriteFile(trades, files.tradesTsv);
    if (!written)
        return ExitFailure;
    // The other files are in place by now, but the exit code still tells a calling script that the
    // set is incomplete.
    if (noRadicals) {
        PrintError(QStringLiteral("datatool: wbzg.dat not made, the radical chart is missing: %1")
                       .arg(content.radicalChartMissing));
        return ExitSourceMissing;
    }
    return 0;
}

int Verify(const QStringList &args)
{
    // One folder plus pairs of option and value makes an odd count: 1, 3, 5 and so on. This is
    // what keeps args[i + 1] in range in the loop below.
    if (args.isEmpty() || args.size() % 2 != 1)
        return Usage();
    QString unihan = SourcePaths().unihanReadings;
    QString pinyinTable = QStringLiteral(DATATOOL_SOURCE_DIR "/tools/datatool/pinyin-pro.tsv");
    QString pinyinSettled = QStringLiteral(DATATOOL_SOURCE_DIR "/tools/datatool/pinyin-settled.tsv");
    for (int i = 1; i < args.size(); i += 2) {
        if (args[i] == QLatin1String("--unihan"))
            unihan = args[i + 1] + QStringLiteral("/Unihan_Readings.txt.bz2");
        else if (args[i] == QLatin1String("--pinyin-table"))
            pinyinTable = args[i + 1];
        else if (args[i] == QLatin1String("--pinyin-settled"))
            pinyinSettled = args[i + 1];
        else
            return Usage();
    }
    const QDir dir(args[0]);
    // The five reads share one flag that is looked at only afterwards, so one run names each file
    // that cannot be read.
    bool ok = true;
    DataFiles files;
    files.wb1 = ReadFile(dir.filePath(QStringLiteral("wb1.dat")), ok);
    files.wb2 = ReadFile(dir.filePath(QStringLiteral("wb2.dat")), ok);
    files.wb = ReadFile(dir.filePath(QStringLiteral("wb.dat")), ok);
    files.wbzg = ReadFile(dir.filePath(QStringLiteral("wbzg.dat")), ok);
    files.py = ReadFile(dir.filePath(QStringLiteral("py.dat")), ok);
    if (!ok)
        return ExitFailure;
    VerifyResult result = VerifyDataFiles(files, DataKey());
    Print(QStringLiteral("counts: ShortCode1Count %1, ShortCode2Count %2, CommonCount %3, RadicalCount %4, PinyinCount %5")
              .arg(result.counts.shortCode1).arg(result.counts.shortCode2).arg(result.counts.common)
              .arg(result.counts.radical).arg(result.counts.pinyin));

    // The readings of py.dat against the second pinyin source and our settlements.
    try {
        // Unihan is optional: when it cannot be read, a note is added and CheckPinyin gets a null
        // pointer. The other two tables are required, and a failure to read either goes to the
        // outer handlers. CheckPinyin is then not called, but the errors from the record checks
        // are kept.
        std::optional<QHash<char32_t, QString>> mandarin;
        try {
            mandarin = ReadMandarin(unihan);
        } catch (const MissingSource &m) {
            result.notes << QStringLiteral("pinyin: %1 not readable (%2)").arg(m.path, m.what);
        }
        const PinyinCheck pinyin = CheckPinyin(result.pinyin, mandarin ? &*mandarin : nullptr,
                                               ReadPinyinTable(pinyinTable), ReadPinyinSettlements(pinyinSettled));
        result.notes += pinyin.notes;
        result.errors += pinyin.errors;
    } catch (const MissingSource &m) {
        // Two handlers are needed because the types are unrelated: MissingSource for a file that
        // cannot be read, std::runtime_error for a malformed settlement line.
        result.errors << QStringLiteral("pinyin: %1 not readable (%2)").arg(m.path, m.what);
    } catch (const std::runtime_error &e) {
        result.errors << QStringLiteral("pinyin: %1").arg(QString::fromUtf8(e.what()));
    }

    for (const QString &n : result.notes)
        Print(n);
    for (const QString &e : result.errors)
        PrintError(QStringLiteral("FAIL %1").arg(e));
    Print(result.ok() ? QStringLiteral("verify: all records good")
                      : QStringLiteral("verify: %1 problems").arg(result.errors.size()));
    return result.ok() ? 0 : ExitFailure;
}

} // namespace

// Takes the command off the front, so Build and Verify see only what follows it. An exception they
// let through becomes a message and ExitFailure; an unknown command falls through to Usage.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return Usage();
    const QString command = args.takeFirst();
    try {
        if (command == QLatin1String("build"))
            return Build(args);
        if (command == QLatin1String("verify"))
            return Verify(args);
    } catch (const std::exception &e) {
        PrintError(QStringLiteral("datatool: %1").arg(QString::fromUtf8(e.what())));
        return ExitFailure;
    }
    return Usage();
}
