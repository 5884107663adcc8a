// The four reference documents that ship beside the program: two keyboard
// fingering pictures, the Wubi 86 radical chart and a short introduction to
// Wubi input as an RTF document saved under a .doc name.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRawFont>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace refdocs {

// The fonts the pictures are drawn with, in order of preference. A character
// is drawn with the first font that has a glyph for it; a character no font
// has is never drawn (it would come out as an empty box).
class Fonts {
public:
    Fonts();
    static void registerSubstitutions();
    bool canDraw(const QString &text) const;
    // Family of the first font that has every character of text, or empty.
    QString familyFor(const QString &text) const;
    QStringList families() const { return families_; }

    static QString sans();   // headings and labels
    static QString serif();  // radicals and key-name characters
    static QString latin();  // key letters

private:
    QStringList families_;
    std::vector<QRawFont> raw_;
};

// ---- Keyboards ------------------------------------------------------------

enum class Finger { None, LeftLittle, LeftRing, LeftMiddle, LeftIndex, Thumb,
                    RightIndex, RightMiddle, RightRing, RightLittle };

// The finger a key belongs to, by finger type (both hands share the colour).
QString fingerName(Finger f);

struct KeyCap {
    QString label;      // main legend
    QString upper;      // shifted symbol, shown above the label; may be empty
    QString lower;      // second function (numeric keypad), shown below; may be empty
    QRectF rect;        // in key units (1 = key pitch), from the top-left
    Finger finger = Finger::None;
    bool home = false;  // a home-row key
    bool bump = false;  // the key with the tactile bar (F, J, numpad 5)
};

std::vector<KeyCap> standardKeyboard();
std::vector<KeyCap> numericKeypad();

inline constexpr QSize kKeyboardSize{1800, 940};
inline constexpr QSize kNumpadSize{1500, 900};
inline constexpr QSize kChartSize{1840, 980};
inline constexpr int kJpegQuality = 92;

QImage drawStandardKeyboard(const Fonts &fonts);
QImage drawNumericKeypad(const Fonts &fonts);

// ---- Radical chart --------------------------------------------------------

struct Radical {
    char key = 0;   // 'a'..'y'
    QString form;   // one character (may be outside the BMP)
};

struct KeyInfo {
    char key = 0;
    int code = 0;      // zone and position, 11..55
    QString name;      // key-name character
    QString verse;     // mnemonic verse
};

// Reads a tab-separated table with a header row holding the columns "key" and
// "form"; lines starting with '#' before the header are comments.
std::optional<std::vector<Radical>> readRadicals(const QString &path, QString *error);
// Reads wubi86-keys.tsv: columns key, code, name, verse; all 25 keys.
std::optional<std::vector<KeyInfo>> readKeyInfo(const QString &path, QString *error);

struct PlacedGlyph {
    QString text;
    QRectF box;        // in picture pixels
    QString family;
    int pixelSize = 0;
};

struct ChartKey {
    char key = 0;
    int code = 0;
    QRectF cell;
    QRectF verseBox;
    QRectF radicalArea;
    QString name;
    QString verse;
    int zone = 0;                      // 0 for the learning key Z
    std::vector<PlacedGlyph> glyphs;   // key name first, then the radicals
    int verseSize = 0;
};

struct ChartLayout {
    QSize size;
    std::vector<ChartKey> keys;
    QStringList omitted;   // radical forms no font can draw, as "key:form"
    QStringList unknownKey;  // forms whose key is not one of the 25
};

ChartLayout layoutRadicalChart(const std::vector<Radical> &radicals,
                               const std::vector<KeyInfo> &keys, const Fonts &fonts);
QImage drawRadicalChart(const ChartLayout &layout, const Fonts &fonts);

// ---- Introduction document ------------------------------------------------

// The source text is UTF-8 with a small line markup:
//   "# title", "## section heading", "- list item", "| cell | cell |" table
//   rows (the first row of a table is its heading), blank lines between
//   paragraphs. Every character must be in GBK.
// Returns the RTF bytes, or nothing with *error set.
std::optional<QByteArray> makeRtf(const QString &source, QString *error);

// Replaces the line "{{verses}}" of the introduction by a table of the 25
// keys with their zone-position codes, key names and mnemonic verses.
QString expandIntro(const QString &source, const std::vector<KeyInfo> &keys);

// The section headings ("## ...") of a source text, in order.
QStringList sectionHeadings(const QString &source);

// ---- All four -------------------------------------------------------------

inline const char *const kKeyboardFile = "标准键盘键位图.jpg";
inline const char *const kNumpadFile = "数字键盘指法图.jpg";
inline const char *const kChartFile = "五笔字根表86版.jpg";
inline const char *const kIntroFile = "五笔字型简述.doc";

struct Inputs {
    QString radicals;   // path of the radical table
    QString keys;       // path of wubi86-keys.tsv
    QString intro;      // path of the introduction source text
};

// Writes the four documents into dir. Returns false with *error set on failure.
bool writeAll(const Inputs &in, const QString &dir, QString *error,
              ChartLayout *layoutOut = nullptr);

QByteArray encodeJpeg(const QImage &image);

}  // namespace refdocs
