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

// Loads the five files; with `readAll` also reads every text once.
void loadLoop(benchmark::State &state, FakeBoxes &boxes, bool readAll)
{
    for (auto _ : state) {
        TDrillData data;
        if (LoadDrillData(Folder, boxes, data) != TLoadResult::Loaded) {
            state.SkipWithError("LoadDrillData failed");
            break;
        }
        benchmark::DoNotOptimize(data.CommonText.bytes.constData());
        if (readAll)
            for (const TDrillText *t : {&data.CommonText, &data.RadicalText, &data.PinyinText})
                benchmark::DoNotOptimize(t->readable().data());
    }
}

void BM_LoadDrillData(benchmark::State &state)
{
    FakeBoxes boxes;
    loadLoop(state, boxes, false);
    if (!boxes.shown.isEmpty())
        state.SkipWithError("a message box was shown");
}
BENCHMARK(BM_LoadDrillData);

// The load and then every text read once, which deciphers wb.dat, wbzg.dat
// and py.dat: all the work the data ever costs (no goal; the load itself
// leaves the deciphering to the first drill that reads a text).
void BM_LoadAndDecipherAll(benchmark::State &state)
{
    FakeBoxes boxes;
    loadLoop(state, boxes, true);
}
BENCHMARK(BM_LoadAndDecipherAll);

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
    bench::PrintRatios(reporter, {{"load / bare read", "BM_LoadDrillData", "BM_BareRead", 1.2},
                                     {"load+decipher all / bare read", "BM_LoadAndDecipherAll", "BM_BareRead", 0}});
    return 0;
}
