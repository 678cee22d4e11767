#pragma once

#include <QCoreApplication>
#include <QString>

// The one question asked before a contact is deleted, wherever the delete starts (the list's
// menu, the card, the mini card): the delete also removes the conversation and its messages.
class CWQContactDeleteQuestion {
    Q_DECLARE_TR_FUNCTIONS(CWQContactDeleteQuestion)

public:
    // Asks about `name` in a modal box and, on OK, sends the delete of `contactId` on `uPlatId`.
    // Touches nothing of the caller, so the caller may be gone when the box closes: a caller
    // that goes on afterwards re-checks itself. Gives whether the delete was sent.
    static bool deleteAfterAsking(quint64 uPlatId, quint64 contactId, const QString& name);
};
