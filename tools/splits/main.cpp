// splits: derives the Wubi split of every drill character and draws the split pictures.
//
//   splits derive [REPORT.tsv]         derivation report (number, character, code, origin, strokes,
//                                       split or reason, outline disagreement)
//   splits render GIFDIR QRC [2]       writes GIFDIR/<n>.gif for every picture and the qrc (2: at twice the size)
//   splits picture CHAR FULLCODE OUT.gif one picture, also of a character outside the list
//   splits sheet OUT.png [SEED [COUNT [FIRST [ORIGIN]]]] contact sheet of 100 (or COUNT) random
//                                       pictures for review; FIRST skips that many of the same random
//                                       order; ORIGIN keeps only derived, derived-ranked, override or fallback
#include "pictures.h"

#include <QGuiApplication>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QRandomGenerator>
#include <cstdio>

namespace {

// These words are also what the ORIGIN argument of sheet is compared with, so renaming one changes
// both the report column and the accepted command line.
const char *originName(wubi::Origin o)
{
    switch (o) {
    case wubi::Origin::Override: return "override";
    case wubi::Origin::Unique: return "derived";
    case wubi::Origin::Preferred: return "derived-ranked";
    case wubi::Origin::Fallback: return "fallback";
    }
    return "";
}

// Prints the reason and hands back exit status 1, so that a caller can write return fail(...).
// Wrong usage returns 2 instead.
int fail(const QString &why)
{
    std::fprintf(stderr, "splits: %s\n", qPrintable(why));
    return 1;
}

// Collects the whole report in memory and opens the file only after the last entry has succeeded,
// so a faulty override leaves an earlier report untouched. With an empty path just the counts are
// printed.
int derive(const wubi::Sources &s, const QString &reportPath)
{
    QByteArray report;
    wubi::Counts c;
    for (const auto &e : s.list) {
        QString error;
        const wubi::Picture p = wubi::makePicture(s, e, &error);
        if (!error.isEmpty())
            return fail(error);
        c.add(p.origin);
        QStringList inside;
        // o.at counts strokes from 0 but the report counts from 1: a component that starts at the
        // character's third stroke (at = 2) is listed as @3, followed by its shape distance to
        // three decimals.
        for (const wubi::Occurrence &o : p.inside)
            inside << QStringLiteral("%1@%2 %3").arg(o.component->character).arg(o.at + 1)
                          .arg(QString::number(wubi::shapeDistance(o.component->outline, s.outlines.value(e.character), o.at), 'f', 3));
        // The number is filled in first and the seven texts together in one call. That call
        // replaces its markers in a single pass, so a percent sign inside a reason or a split is
        // not taken for another marker.
        report += QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8\n")
                      .arg(e.number)
                      .arg(e.character, e.code, QString::fromLatin1(originName(p.origin)),
                           s.strokes.value(e.character),
                           p.origin == wubi::Origin::Fallback ? p.why : wubi::formatSplit(s.chart, p.split),
                           p.penalty ? u"outline disagrees"_qs : QString(), inside.join(u' '))
                      .toUtf8();
    }
    // A short write counts as a failure too, hence the comparison with the report's size.
    if (!reportPath.isEmpty()) {
        QFile f(reportPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(report) != report.size())
            return fail(u"cannot write "_qs + reportPath);
    }
    std::printf("%zu pictures: %d derived (one candidate), %d derived (ranked among several), %d hand-authored, "
                "%d fallback\n",
                s.list.size(), c.unique, c.preferred, c.override, c.fallback);
    return 0;
}

// Filters by origin, shuffles, then cuts out a window. With the same list, seed and ORIGIN, the
// order is repeatable, so COUNT 100 with FIRST 0 and then FIRST 100 shows two sets of entries that
// do not overlap. Changing ORIGIN changes what is shuffled and so the order as well.
int sheet(const wubi::Sources &s, const QString &out, quint32 seed, int count, int first, const QString &origin)
{
    QRandomGenerator rng(seed);
    std::vector<wubi::PictureEntry> pick;
    for (const auto &e : s.list) {
        QString error;
        if (origin.isEmpty() || QString::fromLatin1(originName(wubi::makePicture(s, e, &error).origin)) == origin)
            pick.push_back(e);
    }
    for (size_t i = pick.size() - 1; i > 0; --i)
        std::swap(pick[i], pick[rng.bounded(quint32(i + 1))]);
    // Both cuts are limited to what is there: of 250 entries, FIRST 200 and COUNT 100 leave the
    // last 50, and a FIRST beyond the end leaves none.
    pick.erase(pick.begin(), pick.begin() + std::min<size_t>(size_t(first), pick.size()));
    pick.resize(std::min<size_t>(size_t(count), pick.size()));
    // The columns follow the requested count, not the number left, so a short last page keeps the
    // layout of the others. Rows are rounded up: 100 pictures in 4 columns need 25 rows, an image
    // of 1880 by 1630 pixels with the 30 for the seed line.
    const int cols = count > 24 ? 4 : 2, cellW = 470, cellH = 64;
    QImage img(cols * cellW, int((pick.size() + cols - 1) / cols) * cellH + 30, QImage::Format_RGB32);
    img.fill(QColor(0xf0, 0xf0, 0xf0));
    QPainter p(&img);
    QFont small(u"Noto Sans CJK SC"_qs);
    small.setPixelSize(13);
    p.setFont(small);
    p.drawText(8, 20, QStringLiteral("seed %1").arg(seed));
    for (size_t i = 0; i < pick.size(); ++i) {
        QString error;
        const wubi::Picture pic = wubi::makePicture(s, pick[i], &error);
        // Cells fill row by row: with 4 columns, i = 5 lands in column 1 of row 1, at x = 474 and
        // y = 94.
        const int x = int(i % cols) * cellW + 4, y = int(i / cols) * cellH + 30;
        // the picture as the program shows it: decoded from the GIF bytes
        QImage shown;
        shown.loadFromData(wubi::encodeGif(pic.image), "GIF");
        p.drawImage(x, y, shown);
        std::printf("%d\t%s\t%s\t%s\t%s\n", pic.entry.number, qPrintable(pic.entry.character), qPrintable(pic.entry.code),
                    originName(pic.origin),
                    qPrintable(pic.origin == wubi::Origin::Fallback ? pic.why : wubi::formatSplit(s.chart, pic.split)));
        p.setPen(Qt::black);
        p.drawText(x + 226, y + 14, QStringLiteral("%1  %2  %3").arg(pic.entry.number).arg(pic.entry.character, pic.entry.code));
        p.drawText(x + 226, y + 30, QString::fromLatin1(originName(pic.origin)));
        // A rectangle, unlike the points above, clips a long split or reason. It ends at x + 464,
        // two pixels before the next cell begins.
        p.drawText(QRect(x + 226, y + 34, cellW - 232, 20), Qt::AlignLeft,
                   pic.origin == wubi::Origin::Fallback ? pic.why : wubi::formatSplit(s.chart, pic.split));
    }
    p.end();
    if (!img.save(out, "PNG"))
        return fail(u"cannot write "_qs + out);
    std::printf("sheet %s: %zu pictures, seed %u\n", qPrintable(out), pick.size(), seed);
    return 0;
}

} // namespace

// The sources are loaded before the command is looked at, so each command, and even the usage
// text, needs them to be complete.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv); // fonts for the review sheet
    const QStringList args = app.arguments();
    const QString cmd = args.value(1);
    wubi::Sources s;
    QString error;
    if (!wubi::loadSources(&s, &error))
        return fail(error);
    // value(2) is an empty string when no path was given, which derive takes as no report wanted.
    if (cmd == u"derive")
        return derive(s, args.value(2));
    // Text that is no number converts to 0 and is raised to scale 1, and anything above 2 is
    // lowered to 2.
    if (cmd == u"render" && (args.size() == 4 || args.size() == 5)) {
        wubi::Counts c;
        if (!wubi::writeAll(s, args[2], args[3], &c, &error, args.size() == 5 ? std::clamp(args[4].toInt(), 1, 2) : 1))
            return fail(error);
        std::printf("%zu pictures written: %d derived (one candidate), %d derived (ranked), %d hand-authored, "
                    "%d fallback\n",
                    s.list.size(), c.unique, c.preferred, c.override, c.fallback);
        return 0;
    }
    // The entry gets number 0 because it has no place in the list. Overrides are looked up by
    // character, so one for this character still applies.
    if (cmd == u"picture" && args.size() == 5) {
        // one picture drawn the same way, also for a character outside the picture list
        const wubi::Picture pic = wubi::makePicture(s, {0, args[2], args[3]}, &error);
        // The file is only named here and opened after the error check and the encoding, so a
        // faulty override does not empty an existing picture.
        QFile f(args[4]);
        if (!error.isEmpty())
            return fail(error);
        const QByteArray gif = wubi::encodeGif(pic.image);
        if (!f.open(QIODevice::WriteOnly) || f.write(gif) != gif.size())
            return fail(u"cannot write "_qs + args[4]);
        std::printf("%s %s: %s\n", qPrintable(args[2]), originName(pic.origin),
                    qPrintable(pic.origin == wubi::Origin::Fallback ? pic.why : wubi::formatSplit(s.chart, pic.split)));
        return 0;
    }
    if (cmd == u"sheet" && args.size() >= 3) {
        // Without SEED a number below 100000 is drawn. It is printed on the sheet and on the
        // console, so the same sheet can be asked for again.
        const quint32 seed = args.size() >= 4 ? args[3].toUInt() : QRandomGenerator::global()->generate() % 100000;
        return sheet(s, args[2], seed, args.size() >= 5 ? std::max(1, args[4].toInt()) : 100,
                     args.size() >= 6 ? std::max(0, args[5].toInt()) : 0, args.value(6));
    }
    std::fprintf(stderr, "usage: splits derive [REPORT.tsv] | render GIFDIR QRC [2] | sheet OUT.png [SEED [COUNT [FIRST [ORIGIN]]]]"
                         " | picture CHAR FULLCODE OUT.gif\n");
    return 2;
}
