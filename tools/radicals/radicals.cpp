/*
 * Reads the radical table from a tab-separated file into a Chart and checks it row by row.
 * loadChart uses strokeLetter, through validStrokes, to accept stroke strings, and Chart::find to
 * refuse a form listed twice. gbkBytes stands apart from loading: a caller can compare its result
 * with the gbk column.
 */
#include "radicals.h"

#include <QFile>
#include <QStringEncoder>
#include <algorithm>

namespace radicals {

// Scans linearly. The pointer leads into the vector, so a later push_back or clear can leave it
// dangling.
const Radical *Chart::find(const QString &form) const
{
    for (const Radical &r : radicals)
        if (r.form == form)
            return &r;
    return nullptr;
}

QString defaultChartPath()
{
    return QStringLiteral(TAZURO_SOURCE_DIR "/tools/radicals/wubi86-radicals.tsv");
}

// Input and output letters overlap ('s' gives 'h', 'h' gives 'g'), so a result must not be passed
// in again. The 0 is also what validStrokes tests for.
char strokeLetter(QChar stroke)
{
    switch (stroke.unicode()) {
    case 'h': return 'g';
    case 's': return 'h';
    case 'p': return 't';
    case 'n': return 'y';
    case 'z': return 'n';
    default: return 0;
    }
}

static bool validStrokes(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!strokeLetter(c))
            return false;
    return true;
}

QByteArray gbkBytes(const QString &text)
{
    QStringEncoder enc("GB18030");
    if (!enc.isValid())
        return {};
    QByteArray out = enc.encode(text);
    // An odd length shows that a one-byte character such as an ASCII letter is present.
    if (enc.hasError() || out.isEmpty() || out.size() % 2 != 0)
        return {};
    for (qsizetype i = 0; i < out.size(); i += 2) {
        const auto lead = static_cast<unsigned char>(out[i]);
        const auto trail = static_cast<unsigned char>(out[i + 1]);
        // A four-byte GB18030 sequence has a second byte of 0x30 to 0x39, so the trail test
        // rejects it.
        if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE || trail == 0x7F)
            return {};
    }
    return out;
}

bool loadChart(const QString &path, Chart *chart, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    const QStringList header = lines.value(0).split(u'\t');
    const QStringList want = {u"key"_qs, u"form"_qs, u"codepoint"_qs, u"gbk"_qs, u"strokes"_qs,
                              u"alt_strokes"_qs, u"wrap"_qs, u"kind"_qs, u"char_strokes"_qs, u"notes"_qs};
    if (header != want) {
        *error = QStringLiteral("unexpected header: %1").arg(lines.value(0));
        return false;
    }
    // From here on a failure leaves the chart holding the rows before the bad one.
    chart->radicals.clear();
    for (int n = 1; n < lines.size(); ++n) {
        if (lines[n].isEmpty())
            continue;
        const QStringList c = lines[n].split(u'\t');
        auto fail = [&](const QString &why) {
            *error = QStringLiteral("line %1: %2").arg(n + 1).arg(why);
            return false;
        };
        if (c.size() != want.size())
            return fail(u"wrong number of columns"_qs);
        Radical r;
        if (c[0].size() != 1 || c[0][0] < u'a' || c[0][0] > u'y')
            return fail(u"bad key"_qs);
        r.key = static_cast<char>(c[0][0].unicode());
        r.form = c[1];
        const auto ucs = r.form.toUcs4();
        if (ucs.size() != 1)
            return fail(u"form must be one code point"_qs);
        r.codepoint = ucs[0];
        // At least four upper-case digits: 0x738B gives "U+738B".
        const QString cp = QStringLiteral("U+") + QString::number(uint(r.codepoint), 16).toUpper().rightJustified(4, u'0');
        if (c[2] != cp)
            return fail(u"codepoint column does not match the form"_qs);
        r.gbk = QByteArray::fromHex(c[3].toLatin1());
        // fromHex skips characters that are not hex digits, hence the check on the decoded length.
        if (!c[3].isEmpty() && r.gbk.size() != 2)
            return fail(u"gbk must be two bytes"_qs);
        r.strokes = c[4];
        if (!validStrokes(r.strokes))
            return fail(u"bad strokes"_qs);
        if (!c[5].isEmpty()) {
            r.altStrokes = c[5].split(u',');
            for (const QString &a : r.altStrokes)
                if (!validStrokes(a))
                    return fail(u"bad alt_strokes"_qs);
        }
        bool ok = false;
        r.wrap = c[6].toInt(&ok);
        // At least one stroke must come before the enclosed part: five strokes allow a wrap of 0
        // to 4.
        if (!ok || r.wrap < 0 || r.wrap >= r.strokes.size())
            return fail(u"bad wrap"_qs);
        if (c[7] == u"name")
            r.kind = Kind::Name;
        else if (c[7] == u"char")
            r.kind = Kind::Char;
        else if (c[7] == u"part")
            r.kind = Kind::Part;
        else
            return fail(u"bad kind"_qs);
        r.charStrokes = c[8];
        // Two strokes need two letters here, three or more need exactly three.
        if (!r.charStrokes.isEmpty() && (!validStrokes(r.charStrokes) || r.charStrokes.size() != std::min<qsizetype>(3, r.strokes.size())))
            return fail(u"char_strokes must hold first, second and (from three strokes on) last stroke"_qs);
        r.notes = c[9];
        if (chart->find(r.form))
            return fail(u"form listed twice"_qs);
        chart->radicals.push_back(r);
    }
    return true;
}

} // namespace radicals
