// datatool: makes and checks the five drill data files.
//
//   datatool build --out DIR [--pictures FILE] [--wbx FILE] [--radicals FILE]
//                  [--npm DIR] [--jidian FILE] [--stroke FILE] [--unihan DIR]
//   datatool verify DIR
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

using namespace datatool;

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;
constexpr int ExitSourceMissing = 3;

void Print(const QString &line) { std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout); }
void PrintError(const QString &line) { std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stderr); }

int Usage()
{
    PrintError(QStringLiteral(
        "usage: datatool build --out DIR [--pictures FILE] [--wbx FILE] [--radicals FILE] [--npm DIR]\n"
        "                      [--jidian FILE] [--stroke FILE] [--unihan DIR]\n"
        "       datatool verify DIR"));
    return ExitUsage;
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        PrintError(QStringLiteral("datatool: cannot write %1").arg(path));
        return false;
    }
    return true;
}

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
    QString out, pictures;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (i + 1 >= args.size())
            return Usage();
        const QString v = args[++i];
        if (a == QLatin1String("--out"))
            out = v;
        else if (a == QLatin1String("--pictures"))
            pictures = v;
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
            paths.unihanReadings = v + QStringLiteral("/Unihan_Readings.txt.bz2");
            paths.unihanOther = v + QStringLiteral("/Unihan_OtherMappings.txt.bz2");
        } else
            return Usage();
    }
    if (out.isEmpty())
        return Usage();
    if (pictures.isEmpty())
        pictures = out + QStringLiteral("/pictures.tsv");

    Content content;
    try {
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
    const bool noRadicals = !content.radicalChartMissing.isEmpty();
    int bad = 0;
    for (const QString &e : check.errors) {
        if (noRadicals && e.startsWith(QLatin1String("wbzg.dat")))
            continue;
        PrintError(QStringLiteral("datatool: made a bad file: %1").arg(e));
        ++bad;
    }
    if (bad > 0)
        return ExitFailure;
    Print(QStringLiteral("counts: wb1.dat %1, wb2.dat %2, wb.dat %3, wbzg.dat %4 (drawable), py.dat %5, pictures %6")
              .arg(check.counts.shortCode1).arg(check.counts.shortCode2).arg(check.counts.common)
              .arg(check.counts.radical).arg(check.counts.pinyin).arg(content.pictures.size()));

    QDir().mkpath(out);
    const QDir dir(out);
    const bool written = WriteFile(dir.filePath(QStringLiteral("wb1.dat")), files.wb1) &&
                         WriteFile(dir.filePath(QStringLiteral("wb2.dat")), files.wb2) &&
                         WriteFile(dir.filePath(QStringLiteral("wb.dat")), files.wb) &&
                         (noRadicals || WriteFile(dir.filePath(QStringLiteral("wbzg.dat")), files.wbzg)) &&
                         WriteFile(dir.filePath(QStringLiteral("py.dat")), files.py) &&
                         WriteFile(pictures, files.picturesTsv);
    if (!written)
        return ExitFailure;
    if (noRadicals) {
        PrintError(QStringLiteral("datatool: wbzg.dat not made, the radical chart is missing: %1")
                       .arg(content.radicalChartMissing));
        return ExitSourceMissing;
    }
    return 0;
}

int Verify(const QStringList &args)
{
    if (args.size() != 1)
        return Usage();
    const QDir dir(args[0]);
    bool ok = true;
    DataFiles files;
    files.wb1 = ReadFile(dir.filePath(QStringLiteral("wb1.dat")), ok);
    files.wb2 = ReadFile(dir.filePath(QStringLiteral("wb2.dat")), ok);
    files.wb = ReadFile(dir.filePath(QStringLiteral("wb.dat")), ok);
    files.wbzg = ReadFile(dir.filePath(QStringLiteral("wbzg.dat")), ok);
    files.py = ReadFile(dir.filePath(QStringLiteral("py.dat")), ok);
    if (!ok)
        return ExitFailure;
    const VerifyResult result = VerifyDataFiles(files, DataKey());
    Print(QStringLiteral("counts: ShortCode1Count %1, ShortCode2Count %2, CommonCount %3, RadicalCount %4, PinyinCount %5")
              .arg(result.counts.shortCode1).arg(result.counts.shortCode2).arg(result.counts.common)
              .arg(result.counts.radical).arg(result.counts.pinyin));
    for (const QString &n : result.notes)
        Print(n);
    for (const QString &e : result.errors)
        PrintError(QStringLiteral("FAIL %1").arg(e));
    Print(result.ok() ? QStringLiteral("verify: all records good")
                      : QStringLiteral("verify: %1 problems").arg(result.errors.size()));
    return result.ok() ? 0 : ExitFailure;
}

} // namespace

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
