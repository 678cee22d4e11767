#pragma once

#include "records/ConversationRecords.h"
#include "shell/widgets/CWQTableModel.h"
#include "shell/widgets/CWQTableView.h"

#include <QFont>
#include <QStaticText>
#include <QString>

// A row of the conversation list: the stored record with what the list keeps beside it.
// The record's own assignment copies the stored fields; the row's fields follow below.
class CWQChatListItem : public CWQModelChatItem {
public:
    // Which parts of the row to draw again (the bits below); every bit on a new row.
    enum ChangeBits : quint32 {
        TopChanged = 0x01,
        HeadChanged = 0x02,
        NameChanged = 0x04,
        SummaryChanged = 0x10,
        UnreadChanged = 0x20,
        InviteChanged = 0x40,
        AllChanged = 0xffffffffu,
    };

    CWQChatListItem() = default;
    explicit CWQChatListItem(const CWQModelChatItem& stored)
        : CWQModelChatItem(stored)
    {
    }
    // Takes over every value of a newer record; the whole row is drawn again.
    void takeOver(const CWQModelChatItem& newer)
    {
        CWQModelChatItem::operator=(newer);
        changeMask = AllChanged;
    }

    bool isNotice() const { return dialogType == -3; }
    // The notice row counts unread replies: it shows a dot, never a number.
    bool unreadIsReplies() const { return hasNoticeReply; }
    bool muted() const { return forbidSmsDown != 0; }
    bool pinned() const { return topFlag > 0; }

    quint32 changeMask = AllChanged;
    // The texts the row shows, computed from the record when their bits are set.
    QString shownName;
    QString shownTime;
    QString shownSummary;

    // A text run as last drawn, laid out for its font and width: a row painted again unchanged
    // (a row moving up shifts every row in view) draws it without laying it out again.
    struct DrawnRun {
        QString text;
        QFont font;
        int width = -1;
        QStaticText shown;
        int advance = 0;
        int height = 0;
    };
    enum Run { TimeRun, NameRun, MutedCountRun, MarkerRun, SummaryRun, InviteRun, RunCount };
    DrawnRun drawnRuns[RunCount];
};

// The list's rows, each a CWQChatListItem the model owns.
class CWQChatItemModel : public CWQTableModel {
    Q_OBJECT
public:
    using CWQTableModel::CWQTableModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Moves count rows starting at from so that they start at to, counted in the final list.
    void moveItem(int from, int to, int count);
    CWQChatListItem* item(int row) const
    {
        return static_cast<CWQChatListItem*>(reinterpret_cast<CWQModelRoot*>(getItem(row)));
    }
    // The conversation's row, its record in *record; -1 and null without one. One pass that reads
    // each row's record without the checked look-up of item(): a list holds thousands.
    int rowOf(const QString& dialogId, CWQChatListItem** record);
    // Appends rows without the per-row insert signals (a fill of thousands).
    void appendItems(const QList<CWQChatListItem*>& items);
};

// The view of the conversation list and of its search results.
class CWQChatItemTableView : public CWQTableView {
    Q_OBJECT
public:
    using CWQTableView::CWQTableView;
};
