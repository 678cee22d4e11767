#pragma once

#include "core/WQ.h"

#include <QLabel>

// The strip along the foot of the main window that says, while the signed-in platform is
// offline, what keeps it so and what to do, in one sentence; it goes once the platform is
// online again. The greyed head picture alone said nothing of why.
// Owner: the main window.
class CWQOfflineNotice : public QLabel {
    Q_OBJECT
public:
    explicit CWQOfflineNotice(QWidget* parent);

    // The sentence for a user signed in whose connection is unconnected for that reason (the
    // connection's own, empty when it gave none).
    static QString sentenceFor(const QString& reason);

private:
    void onNetStatus(qulonglong uPlatId, WQ::WQNetStatus status, const QString& reason);
    void onUserStatus(qulonglong uPlatId, WQ::WQUserStatus status);
};
