// tazuro-icon: writes the program's icon (tazuro.svg and tazuro-<size>.png).
// Usage: tazuro-icon --out DIR [--cjk-font FILE] [--latin-font FILE]
#include "icon.h"

#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

// Options come in pairs of name and value, in any order, and a repeated option keeps its last
// value. The exit code is 2 for a bad command line, 1 when writing fails and 0 on success.
int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    icon::Fonts fonts = icon::defaultFonts();
    QString out;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // An option that stands last has no value, so it falls through to the usage message;
        // otherwise the branch's ++i steps over the value.
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--out") && hasValue)
            out = args.at(++i);
        else if (a == QLatin1String("--cjk-font") && hasValue)
            fonts.cjk = args.at(++i);
        else if (a == QLatin1String("--latin-font") && hasValue)
            fonts.latin = args.at(++i);
        else {
            std::fprintf(stderr, "usage: tazuro-icon --out DIR [--cjk-font FILE] [--latin-font FILE]\n");
            return 2;
        }
    }
    if (out.isEmpty()) {
        std::fprintf(stderr, "usage: tazuro-icon --out DIR [--cjk-font FILE] [--latin-font FILE]\n");
        return 2;
    }
    QString error;
    if (!icon::writeAll(fonts, out, &error)) {
        std::fprintf(stderr, "tazuro-icon: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
