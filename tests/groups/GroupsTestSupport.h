#pragma once

#include "groups/CWQGroupServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QList>
#include <QString>
#include <QWidget>

namespace GroupsTest {

// The group windows' services on a fixed platform, with message boxes answered from a
// script (OK when the script is empty) and recorded instead of shown.
class ScriptedServices : public CWQGroupServices {
public:
    struct Box {
        QString title;
        QString text;
        bool withCancel = false;
    };
    quint64 platId = 1;
    QString self = QStringLiteral("10001@local.vokara");
    QList<int> answers;
    QList<Box> boxes;

    quint64 currentPlatId() override { return platId; }
    QString currentUserUniId() override { return self; }
    QString currentRecordDomain() override { return QStringLiteral("local.vokara"); }
    int messageBox(const QString& title, const QString& text, bool withCancel, const QString&) override
    {
        boxes.append({ title, text, withCancel });
        return answers.isEmpty() ? 1 : answers.takeFirst();
    }
};

inline QString screenshotFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

inline void screenshot(QWidget* widget, const QString& name)
{
    widget->grab().save(screenshotFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace GroupsTest
