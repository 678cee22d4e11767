#pragma once

#include "groups/CWQGroupServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QWidget>

namespace GroupsTest {

// The group windows' services on a fixed platform, with message boxes recorded instead of
// shown and answered from a script (OK when the script is empty) once the asker has
// returned, as a user would; or, with realBoxes, the program's own boxes.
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
    bool realBoxes = false;
    bool failUploads = false;
    // Answers queued and not run yet.
    int unanswered = 0;

    quint64 currentPlatId() override { return platId; }
    QString currentUserUniId() override { return self; }
    QString currentRecordDomain() override { return QStringLiteral("local.vokara"); }
    bool postResource(quint64 uPlatId, const QString& path, QString* resId) override
    {
        return !failUploads && CWQGroupServices::postResource(uPlatId, path, resId);
    }
    void messageBox(const QString& title, const QString& text, bool withCancel, const QObject* context,
        std::function<void()> confirmed, std::function<void()> cancelled, const QString& okText) override
    {
        if (realBoxes) {
            CWQGroupServices::messageBox(
                title, text, withCancel, context, std::move(confirmed), std::move(cancelled), okText);
            return;
        }
        boxes.append({ title, text, withCancel });
        const bool ok = answers.isEmpty() || answers.takeFirst() == 1;
        std::function<void()> answer = ok || !withCancel ? std::move(confirmed) : std::move(cancelled);
        if (!answer || !context)
            return;
        ++unanswered;
        QMetaObject::invokeMethod(
            const_cast<QObject*>(context),
            [this, answer = std::move(answer)] {
                --unanswered;
                answer();
            },
            Qt::QueuedConnection);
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
