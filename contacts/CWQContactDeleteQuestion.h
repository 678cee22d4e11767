#pragma once

#include <QCoreApplication>
#include <QString>

#include <functional>

class QObject;
class QWidget;

// The one question asked before a contact is deleted, wherever the delete starts (the list's
// menu, the card, the mini card). It says what the delete takes with it: the conversation and
// its messages go with a contact from outside, a colleague's conversation stays.
class CWQContactDeleteQuestion {
    Q_DECLARE_TR_FUNCTIONS(CWQContactDeleteQuestion)

public:
    // Asks about `name` in a box made for `owner` (see CWQAsk) and returns at once. On OK,
    // while `stillShown` holds, sends the delete of `contactId` on `uPlatId`; `answered` runs
    // after either answer. Both run only while `context` lives.
    static void ask(QWidget* owner, const QObject* context, quint64 uPlatId, quint64 contactId,
        const QString& name, std::function<bool()> stillShown, std::function<void()> answered = {});

private:
    static QString text(quint64 uPlatId, quint64 contactId, const QString& name);
};
