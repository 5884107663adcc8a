// Clock, random draws, program folder and embedded resources.
#include "platform/Platform.h"
#include "platform/Real.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <random>

namespace platform {

std::uint32_t HighResolutionCounter()
{
    using clock = std::chrono::steady_clock;
    if constexpr (clock::period::den / clock::period::num >= 1000000) {
        return static_cast<std::uint32_t>(clock::now().time_since_epoch().count());
    } else {
        // No fine counter: the millisecond tick count.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            clock::now().time_since_epoch());
        return static_cast<std::uint32_t>(ms.count());
    }
}

int ReseededRandom::draw(int n)
{
    std::mt19937 generator(m_counter());
    if (n <= 0)
        return 0;
    return std::uniform_int_distribution<int>(0, n - 1)(generator);
}

QString ProgramFolder()
{
    // applicationFilePath() is the executable's own path (/proc/self/exe on
    // Linux), so a launcher symlink elsewhere does not move the folder.
    QString path = QCoreApplication::applicationFilePath();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty())
        path = canonical;
    QString folder = QFileInfo(path).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString ResourcePath(const QString &type, const QString &name)
{
    const QString path = QStringLiteral(":/%1/%2").arg(type.toUpper(), name.toUpper());
    if (!QFile::exists(path))
        throw Error(QStringLiteral("找不到资源 %1（类型 %2）").arg(name, type));
    return path;
}

QByteArray ReadResource(const QString &type, const QString &name)
{
    QFile file(ResourcePath(type, name));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取资源 %1（类型 %2）").arg(name, type));
    return file.readAll();
}

} // namespace platform
