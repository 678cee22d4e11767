// Fails when a lower subsystem includes a header of a higher one.
#include "support/VkTest.h"

#include <QDirIterator>
#include <QRegularExpression>

namespace {
// Rank of each folder: a file may include its own rank and below.
const QMap<QString, int>& ranks()
{
    static const QMap<QString, int> r{
        {QStringLiteral("platform"), 0}, {QStringLiteral("core"), 1},
        {QStringLiteral("records"), 2},  {QStringLiteral("protocol"), 3},
        {QStringLiteral("store"), 4},    {QStringLiteral("modules"), 5},
        {QStringLiteral("shell"), 6},    {QStringLiteral("chat"), 7},
        {QStringLiteral("contacts"), 7}, {QStringLiteral("groups"), 7},
        {QStringLiteral("notices"), 7},  {QStringLiteral("documents"), 7},
        {QStringLiteral("app"), 8},
    };
    return r;
}
}

class TestLayering : public QObject
{
    Q_OBJECT
private slots:
    void lowerNeverIncludesHigher()
    {
        const QString root = VkTest::sourcePath(QString());
        const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*[\"<]([a-z]+)/"));
        QStringList violations;
        int scanned = 0;
        for (auto it = ranks().cbegin(); it != ranks().cend(); ++it) {
            QDirIterator files(root + it.key(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                               QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                QFile file(files.next());
                QVERIFY(file.open(QIODevice::ReadOnly));
                ++scanned;
                int line = 0;
                while (!file.atEnd()) {
                    ++line;
                    const auto match = include.match(QString::fromUtf8(file.readLine()));
                    if (!match.hasMatch())
                        continue;
                    const QString target = match.captured(1);
                    if (ranks().contains(target) && ranks().value(target) > it.value())
                        violations << QStringLiteral("%1:%2 includes %3/").arg(file.fileName()).arg(line).arg(target);
                }
            }
        }
        QVERIFY(scanned > 0);
        QVERIFY2(violations.isEmpty(), qPrintable(violations.join(QLatin1Char('\n'))));
    }

    void terminatorStandsAlone()
    {
        QDirIterator files(VkTest::sourcePath(QStringLiteral("terminator")),
                           {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                           QDirIterator::Subdirectories);
        const QRegularExpression ours(QStringLiteral("^\\s*#\\s*include\\s*\"(?!terminator/)[a-z]+/"));
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            while (!file.atEnd())
                QVERIFY2(!ours.match(QString::fromUtf8(file.readLine())).hasMatch(), qPrintable(file.fileName()));
        }
    }
};

VK_TEST_MAIN(TestLayering)
#include "tst_layering.moc"
