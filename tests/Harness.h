// A main window on fakes, with a program folder of its own holding small
// data files written by the test.
#pragma once

#include "Fakes.h"
#include "app/TForm1.h"
#include "data/Encipher.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// GBK bytes of a text.
inline QByteArray gbk(const QString &s)
{
    return platform::EncodeGbk(s);
}

// Small data sets: four level-1 records, three level-2, three common
// characters, three radicals (plus the never-drawn last one), three pinyin.
inline QByteArray sampleWb1()
{
    return gbk(QStringLiteral("一g\r\n地f\r\n在d\r\n要s\r\n"));
}
inline QByteArray sampleWb2()
{
    return gbk(QStringLiteral("五gg       1\r\n于gf       2\r\n天gd    3000\r\n"));
}
inline QByteArray sampleWb()
{
    // codes 1..4 in 4-byte fields, 8 unread bytes, the glyph, CRLF
    return gbk(QStringLiteral("jvkojvk jv  j           照\r\n"
                              "lgyilgy l   l           国\r\n"
                              "icy ic                  汉\r\n"));
}
inline QByteArray sampleWbzg()
{
    return gbk(QStringLiteral("王g\r\n土f\r\n大d\r\n木s\r\n"));
}
inline QByteArray samplePy()
{
    return gbk(QStringLiteral("zhong       中\r\n"
                              "guo         国\r\n"
                              "zhuang      庄\r\n"));
}

struct Harness {
    QTemporaryDir dir;
    FakeMedia media;
    FakeWave wave;
    FakeBoxes boxes;
    FakeShell shell;
    ScriptedRandom random;
    std::unique_ptr<TForm1> form;
    bool drawAhead = false; // as the program runs: next items drawn while idle
    std::function<bool()> gbkDecoderAvailable; // empty: the platform's answer
    std::function<bool()> windowManagerRunning; // empty: the platform's answer

    Harness()
    {
        writePlain("wb1.dat", sampleWb1());
        writePlain("wb2.dat", sampleWb2());
        writeEnciphered("wb.dat", sampleWb());
        writeEnciphered("wbzg.dat", sampleWbzg());
        writeEnciphered("py.dat", samplePy());
        for (const char *music : {"Test0.mp3", "Test1.mp3"})
            writePlain(music, QByteArray("ID3"));
    }

    QString folder() const { return dir.path() + QLatin1Char('/'); }
    QString path(const char *name) const { return folder() + QString::fromUtf8(name); }

    void writePlain(const char *name, const QByteArray &bytes)
    {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    void writeEnciphered(const char *name, const QByteArray &plain)
    {
        const auto out = EncipherDataFile(
            std::span(reinterpret_cast<const std::uint8_t *>(plain.constData()), size_t(plain.size())),
            DataKey());
        writePlain(name, QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(out.size())));
    }
    void remove(const char *name) { QFile::remove(path(name)); }

    TForm1 *create()
    {
        TServices s{&media, &wave, &boxes, &shell, &random, folder()};
        s.drawAhead = drawAhead;
        s.gbkDecoderAvailable = gbkDecoderAvailable;
        s.windowManagerRunning = windowManagerRunning;
        form = std::make_unique<TForm1>(s);
        return form.get();
    }
    // Creates the window and shows it, active, so typed keys take the real route.
    TForm1 *show()
    {
        TForm1 *f = create();
        f->show();
        QApplication::setActiveWindow(f);
        if (!QTest::qWaitForWindowActive(f))
            qWarning("window did not become active");
        return f;
    }

    template <typename T = QWidget>
    T *child(const char *name) const
    {
        return form->findChild<T *>(QString::fromLatin1(name));
    }
    void click(const char *name) { QTest::mouseClick(child<QWidget>(name), Qt::LeftButton); }
    void choose(int drill, int duration)
    {
        if (drill >= 0)
            child<QRadioButton>(QStringLiteral("RadioGroup1_%1").arg(drill).toLatin1().constData())->click();
        if (duration >= 0)
            child<QRadioButton>(QStringLiteral("RadioGroup2_%1").arg(duration).toLatin1().constData())->click();
    }
    // Keys typed into whatever has the focus, through the window.
    void type(const QString &keys)
    {
        for (QChar c : keys)
            QTest::keyClick(form->windowHandle(), c.toLatin1());
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(form->windowHandle(), k, m); }
    QString label(int i) const { return form->itemLabel(i)->text(); }
    QStringList labels() const { return {label(1), label(2), label(3), label(4)}; }
};
