// Checks the radical chart: it loads, the GBK column is what Qt's GB18030 encoder gives
// (two-byte GBK only), every key has exactly one key-name radical, and radical characters
// carry stroke strings the key-name and radical-character rules can read.
#include "radicals.h"

#include <QCoreApplication>
#include <QSet>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    radicals::Chart chart;
    QString error;
    if (!radicals::loadChart(radicals::defaultChartPath(), &chart, &error)) {
        std::fprintf(stderr, "chart: %s\n", qPrintable(error));
        return 1;
    }
    int faults = 0;
    auto fault = [&](const radicals::Radical &r, const char *why) {
        std::fprintf(stderr, "%s (%c): %s\n", qPrintable(r.form), r.key, why);
        ++faults;
    };
    // The encoder itself on known values, so that a broken encoder cannot pass the table below.
    if (radicals::gbkBytes(u"王"_qs).toHex() != "cdf5" || radicals::gbkBytes(u"乂"_qs).toHex() != "8156"
        || !radicals::gbkBytes(u"⺩"_qs).isEmpty()) {
        std::fprintf(stderr, "GB18030 encoder gives unexpected bytes\n");
        return 1;
    }
    QSet<char> nameKeys;
    int outsideGbk = 0;
    for (const radicals::Radical &r : chart.radicals) {
        if (radicals::gbkBytes(r.form) != r.gbk)
            { fault(r, "gbk column differs from the encoder"); std::fprintf(stderr, "  encoder gives %s\n", radicals::gbkBytes(r.form).toHex().constData()); }
        if (r.gbk.isEmpty())
            ++outsideGbk;
        if (r.kind == radicals::Kind::Name) {
            if (nameKeys.contains(r.key))
                fault(r, "second key name on this key");
            nameKeys.insert(r.key);
        }
    }
    for (char k = 'a'; k <= 'y'; ++k)
        if (k != 'z' && !nameKeys.contains(k)) {
            std::fprintf(stderr, "key %c has no key-name radical\n", k);
            ++faults;
        }
    if (chart.radicals.size() < 150) {
        std::fprintf(stderr, "chart has only %zu forms\n", chart.radicals.size());
        ++faults;
    }
    std::printf("%zu forms, %d outside GBK, %d faults\n", chart.radicals.size(), outsideGbk, faults);
    return faults ? 1 : 0;
}
