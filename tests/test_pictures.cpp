// The split pictures carried inside the executable: every number of the
// picture list resolves under its name, decodes as a single-frame GIF of
// 220 (or 221) x 56 without transparency, and no other picture exists.
#include "platform/Real.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSet>
#include <QTest>

class PicturesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyNumberResolves()
    {
        QFile list(QStringLiteral(TAZURO_PICTURE_LIST));
        QVERIFY(list.open(QIODevice::ReadOnly | QIODevice::Text));
        QSet<int> numbers;
        while (!list.atEnd()) {
            const QByteArray line = list.readLine().trimmed();
            if (line.isEmpty())
                continue;
            bool ok = false;
            const int n = line.split('\t').value(0).toInt(&ok);
            QVERIFY2(ok, line.constData());
            numbers.insert(n);
        }
        QCOMPARE(numbers.size(), 2508);
        for (int n = 1; n <= 2436; ++n)
            QVERIFY(numbers.contains(n));
        for (int n = 3000; n <= 3071; ++n)
            QVERIFY(numbers.contains(n));

        for (int n : numbers) {
            // Looked up the way the program asks for it: "MywbGIF<n>", type "GIF".
            const QString path = platform::ResourcePath(QStringLiteral("GIF"), QStringLiteral("MywbGIF%1").arg(n));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray head = file.read(6);
            QVERIFY2(head == "GIF87a" || head == "GIF89a", qPrintable(path));
            QImageReader reader(path, "gif");
            QCOMPARE(reader.imageCount() <= 1, true);
            const QImage image = reader.read();
            QVERIFY2(!image.isNull(), qPrintable(path));
            QVERIFY2(image.width() == 220 || image.width() == 221, qPrintable(path));
            QCOMPARE(image.height(), 56);
            QVERIFY2(!image.hasAlphaChannel(), qPrintable(path));
            QVERIFY(!reader.canRead()); // a single frame
        }

        // No other picture is carried.
        const QStringList names = QDir(QStringLiteral(":/GIF")).entryList();
        QCOMPARE(names.size(), 2508);
        for (const QString &name : names) {
            QVERIFY2(name.startsWith(QStringLiteral("MYWBGIF")), qPrintable(name));
            QVERIFY2(numbers.contains(name.mid(7).toInt()), qPrintable(name));
        }
        QVERIFY_THROWS_EXCEPTION(platform::Error,
                                 platform::ResourcePath(QStringLiteral("GIF"), QStringLiteral("MywbGIF0")));
        QVERIFY_THROWS_EXCEPTION(platform::Error,
                                 platform::ResourcePath(QStringLiteral("GIF"), QStringLiteral("MywbGIF2437")));
    }
};

QTEST_GUILESS_MAIN(PicturesTest)
#include "test_pictures.moc"
