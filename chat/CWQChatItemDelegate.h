#pragma once

#include "shell/widgets/CWQAbstractItemDelegate.h"

#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QVariantMap>

class CWQChatListItem;

// Paints a conversation row straight from its record: head picture with the unread badge
// or dot, name and time, the markers and summary, the mute icon and the invitation text.
// No widget per row, so a list of thousands scrolls at the cost of the rows in sight; the
// texts are computed again only for the parts the row's change mask names.
class CWQChatItemDelegate : public CWQAbstractItemDelegate {
    Q_OBJECT
public:
    explicit CWQChatItemDelegate(QAbstractItemView* view);

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Never used: the rows are painted.
    QWidget* createItemWidget(const QModelIndex&) const override { return nullptr; }

    // The marker text before the summary ("[@Me]", "[Reply]", the draft and failed-send marks);
    // clears the record's mention mark when nothing is unread.
    static QString markerText(CWQChatListItem* item);
    // The muted count text, "[3 slip]", empty when the row shows none.
    static QString mutedCountText(const CWQChatListItem* item);
    // Computes the shown texts that the change mask names and clears the mask.
    static void refreshTexts(CWQChatListItem* item);

private:
    QPixmap headPixmap(const CWQChatListItem* item) const;

    // The default head of each kind of dialog (a compiled-in picture, a handful in all).
    mutable QHash<QString, QPixmap> m_defaultHeads;
};
