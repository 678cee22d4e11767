#pragma once

#include <QFont>
#include <QSet>
#include <QString>
#include <QVariantMap>

class QLineEdit;

// The small helpers the notice windows share: the length rule of the composer's text fields,
// fonts, and what the pages read of synchronisations and downloads.
namespace CWQNoticeBox {

// A text longer than limit once trimmed becomes its first limit trimmed characters, with the
// caret at the end; a shorter one stays as typed, surrounding spaces included. True when cut.
bool limitLineEdit(QLineEdit* edit, const QString& text, int limit);

// The default font at that point size (the forms' 9, 10.5 and 12 pt).
QFont pointFont(qreal points);

// The "action" of the last entry about that notice in a synchronisation's "updateNoticeList"
// (1: removed), -1 when the notice is not in it.
int syncAction(const QVariantMap& retData, const QString& noticeUniId);

// The resource ids a page waits for: a download that ended with a local path is taken out
// (true); one without stays pending.
bool takeDownloaded(QSet<QString>& pending, const QString& resID, const QVariantMap& mapData);

} // namespace CWQNoticeBox
