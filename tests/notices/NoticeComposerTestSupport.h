#pragma once

#include "core/CWQSettingsGlobal.h"
#include "shell/CWQStartup.h"
#include "shell/widgets/CWQMessageBoxDialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace NoticeTest {

// Answers the client's message boxes as they come up: OK, or the next scripted answer, and
// keeps their texts. A box opens and returns, so it is answered from a timer once it is up.
class BoxAnswerer : public QObject {
public:
    BoxAnswerer()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<CWQMessageBoxDialog*>(window);
                if (!box || !box->isVisible() || box->property("answered").toBool())
                    continue;
                box->setProperty("answered", true);
                texts << box->messageLabel()->text();
                box->done(answers.isEmpty() ? 1 : answers.takeFirst());
            }
        });
        m_timer.start(20);
    }
    // A box is up that the timer has not answered yet.
    static bool unanswered()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<CWQMessageBoxDialog*>(window);
            if (box && box->isVisible() && !box->property("answered").toBool())
                return true;
        }
        return false;
    }
    QStringList texts;
    QList<int> answers;

private:
    QTimer m_timer;
};

// The program's resources, catalogues of the stored language and its skin, as installed.
inline bool dressAsInstalled()
{
    CWQStartup::initResources();
    CWQSettingsGlobal::instance()->load();
    CWQStartup::installTranslators(qApp);
    QFile skin(QStringLiteral(":/lang/skin.qss"));
    if (!skin.open(QIODevice::ReadOnly))
        return false;
    qApp->setStyleSheet(QString::fromUtf8(skin.readAll()));
    return true;
}

inline void screenshot(QWidget* widget, const QString& name)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace NoticeTest
