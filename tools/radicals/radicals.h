// The Wubi 86 radical chart (wubi86-radicals.tsv): loader shared by the data and picture tools.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace radicals {

enum class Kind { Name, Char, Part };

struct Radical {
    char key = 0;             // 'a'..'y'
    QString form;             // the radical, one code point
    char32_t codepoint = 0;
    QByteArray gbk;           // two bytes, empty when GBK cannot encode the form
    QString strokes;          // writing order, letters h s p n z
    QStringList altStrokes;   // other stroke strings inside characters
    int wrap = 0;             // enclosing frame: strokes written after the enclosed part
    Kind kind = Kind::Part;
    QString charStrokes;      // first/second/last stroke types a radical-character code reads
    QString notes;

    // Set only for the split tool's own shapes (tools/splits/components.tsv):
    bool splitOnly = false;   // not a chart form
    bool closeAtEnd = false;  // a frame whose closing strokes end the character
    bool onlyLast = false;    // the shape stands only as the last part of a split
    QStringList after;        // ... and only right after one of these forms (empty: any)
    QChar lastStroke;         // the stroke type the identification code reads as its last
};

struct Chart {
    std::vector<Radical> radicals;
    const Radical *find(const QString &form) const;
};

// Reads the chart; on failure returns false and describes the first fault in *error.
bool loadChart(const QString &path, Chart *chart, QString *error);

// The default location of the chart in the source tree.
QString defaultChartPath();

// The GBK bytes Qt's GB18030 encoder gives for text when they are all two-byte GBK
// sequences (lead 0x81..0xFE, trail 0x40..0xFE without 0x7F); empty otherwise.
QByteArray gbkBytes(const QString &text);

// Letter of a stroke type in Wubi codes: h->g, s->h, p->t, n->y, z->n; 0 for anything else.
char strokeLetter(QChar stroke);

} // namespace radicals
