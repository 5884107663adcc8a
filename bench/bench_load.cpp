// Loading and deciphering the five shipped drill data files, against a bare
// read of the same five files.
#include "BenchReport.h"
#include "Fakes.h"
#include "data/DrillData.h"

#include <QCoreApplication>
#include <QFile>

namespace {

const QString Folder = QStringLiteral(TAZURO_ASSETS);
const char *const Files[] = {"wb1.dat", "wb2.dat", "wb.dat", "wbzg.dat", "py.dat"};

void BM_LoadDrillData(benchmark::State &state)
{
    FakeBoxes boxes;
    for (auto _ : state) {
        TDrillData data;
        if (LoadDrillData(Folder, boxes, data) != TLoadResult::Loaded) {
            state.SkipWithError("LoadDrillData failed");
            break;
        }
        benchmark::DoNotOptimize(data.CommonText.bytes.constData());
    }
    if (!boxes.shown.isEmpty())
        state.SkipWithError("a message box was shown");
}
BENCHMARK(BM_LoadDrillData);

// The same five files opened and read whole, nothing else.
void BM_BareRead(benchmark::State &state)
{
    for (auto _ : state) {
        qint64 total = 0;
        for (const char *name : Files) {
            QFile f(Folder + QString::fromLatin1(name));
            if (!f.open(QIODevice::ReadOnly)) {
                state.SkipWithError("cannot open a data file");
                return;
            }
            const QByteArray bytes = f.readAll();
            benchmark::DoNotOptimize(bytes.constData());
            total += bytes.size();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_BareRead);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<char *> args = bench::WithDefaults(argc, argv);
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    bench::PrintRatios(reporter, {{"load / bare read", "BM_LoadDrillData", "BM_BareRead", 1.2}});
    return 0;
}
