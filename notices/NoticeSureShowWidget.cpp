#include "notices/NoticeSureShowWidget.h"

#include "chat/MsgHtml.h"

QUrl NoticeSureShowWidget::getIndexUrl()
{
    return QUrl(QStringLiteral("qrc:///notice/html/notice/noticeSureIndex.html"));
}

QString NoticeSureShowWidget::buildMemberHtml(const MsgShowItemBase& item, const QVariant&)
{
    // The picture has no ctype: a click on it is no head-picture click.
    return fillTokens(sureItemTemplate(),
        { { QStringLiteral("headIconId"), MsgHtml::escape(item.headIconResId) },
            { QStringLiteral("headIcon"), MsgHtml::escape(item.headIconPath) },
            { QStringLiteral("name"), MsgHtml::escape(item.name) } });
}

void NoticeSureShowWidget::appendMembers(const QList<MsgShowItemBase>& items, const QVariant& extra)
{
    QString html;
    for (const MsgShowItemBase& item : items)
        html += buildMemberHtml(item, extra);
    // Large grids go in as one fragment: one layout pass.
    appendRun(html, items.size(), false);
}

void NoticeSureShowWidget::setMemberCount(qint64 count)
{
    writeCount(QStringLiteral("sureListNum"), count, tr("person"));
}
