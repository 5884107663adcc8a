// refdocs: writes the four reference documents that ship beside the program.
//   refdocs --radicals <table.tsv> --keys <wubi86-keys.tsv> --intro <text.txt> --out <dir>
// Run it with QT_QPA_PLATFORM=offscreen; tools/refdocs/regenerate.sh does.
#include "refdocs.h"

#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    // The substitution table is static in QFont, so it can be filled before the application object
    // exists.
    refdocs::Fonts::registerSubstitutions();
    QGuiApplication app(argc, argv);
    refdocs::Inputs in;
    QString out;
    const QStringList args = app.arguments();
    // Steps over whole pairs and stops before a last argument without a partner; the parity test
    // below catches that one.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString &opt = args[i], &val = args[i + 1];
        if (opt == "--radicals")
            in.radicals = val;
        else if (opt == "--keys")
            in.keys = val;
        else if (opt == "--intro")
            in.intro = val;
        else if (opt == "--out")
            out = val;
        else {
            std::fprintf(stderr, "refdocs: unknown option %s\n", qPrintable(opt));
            return 2;
        }
    }
    // The program name counts as an argument, so complete pairs give an odd total: four options
    // make 1 + 8 = 9.
    if (in.radicals.isEmpty() || in.keys.isEmpty() || in.intro.isEmpty() || out.isEmpty() || args.size() % 2 == 0) {
        std::fprintf(stderr, "usage: refdocs --radicals <table.tsv> --keys <wubi86-keys.tsv> --intro <text.txt> --out <dir>\n");
        return 2;
    }
    QString error;
    refdocs::ChartLayout layout;
    if (!refdocs::writeAll(in, out, &error, &layout)) {
        std::fprintf(stderr, "refdocs: %s\n", qPrintable(error));
        return 1;
    }
    // Radicals without a font are only reported; the documents have been written and the exit code
    // stays 0.
    if (!layout.omitted.isEmpty())
        std::printf("radicals left out of the chart (no installed font draws them): %s\n",
                    qPrintable(layout.omitted.join(' ')));
    return 0;
}
