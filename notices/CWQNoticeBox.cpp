/*
 * Stateless helpers that cut an edit's text, make fonts, search a synchronisation result and tick
 * off finished downloads.
 */
#include "notices/CWQNoticeBox.h"

#include <QLineEdit>
#include <QVariantList>

bool CWQNoticeBox::limitLineEdit(QLineEdit* edit, const QString& text, int limit)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() <= limit)
        return false;
    // setText fires textChanged, so a connected slot calls back in here; the text now fits and
    // that call ends at once.
    edit->setText(trimmed.left(limit));
    edit->setCursorPosition(limit);
    return true;
}

QFont CWQNoticeBox::pointFont(qreal points)
{
    QFont font;
    font.setPointSizeF(points);
    return font;
}

int CWQNoticeBox::syncAction(const QVariantMap& retData, const QString& noticeUniId)
{
    const QVariantList list = retData.value(QStringLiteral("updateNoticeList")).toList();
    // Searched from the back so that the last entry wins; an entry without an action gives 0, not
    // -1.
    for (int i = list.size() - 1; i >= 0; --i) {
        const QVariantMap entry = list.at(i).toMap();
        if (entry.value(QStringLiteral("noticeUniId")).toString() == noticeUniId)
            return entry.value(QStringLiteral("action")).toInt();
    }
    return -1;
}

bool CWQNoticeBox::takeDownloaded(QSet<QString>& pending, const QString& resID, const QVariantMap& mapData)
{
    if (resID.isEmpty() || mapData.isEmpty() || !pending.contains(resID)
        || mapData.value(QStringLiteral("localPath")).toString().isEmpty())
        return false;
    pending.remove(resID);
    return true;
}
