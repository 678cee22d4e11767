// Each library logs under its own category, so one rule turns one subsystem off.
#include "core/CWQResUIThread.h"
#include "protocol/CWQDataProcessThread.h"
#include "support/VkTest.h"

#include <QLoggingCategory>

namespace {
// A message handler is a plain function pointer and cannot capture, so the lines are collected in
// a global that both tests share.
QStringList g_lines;

void keep(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    // The two-argument arg() fills both places in one pass, so a "%1" inside the text stays as it
    // is.
    g_lines << QStringLiteral("%1|%2").arg(QLatin1String(context.category), text);
}
} // namespace

class TestLogCategories : public QObject {
    Q_OBJECT
private slots:
    void aRuleSilencesOneSubsystem()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("vokara.core.debug=false"));
        const QtMessageHandler previous = qInstallMessageHandler(&keep);
        CWQResUIThread loader;
        loader.clearData();
        CWQDataProcessThread frames(1);
        frames.stop();
        // Handler and rules are restored before the comparison, because a failed QCOMPARE leaves
        // the method at once.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());

        QCOMPARE(g_lines, QStringList { "vokara.protocol|stop DataProcess" });
    }

    void textsStayAsTheyWere()
    {
        // Drops the lines left by the other test.
        g_lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(&keep);
        CWQResUIThread loader;
        loader.clearData();
        qInstallMessageHandler(previous);
        QCOMPARE(g_lines, QStringList { "vokara.core|CWQResUIThread::clearData()" });
    }
};

VK_TEST_MAIN(TestLogCategories)
#include "tst_logcategories.moc"
