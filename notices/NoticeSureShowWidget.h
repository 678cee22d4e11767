#pragma once

#include "notices/NoticePeopleShowWidget.h"

// The member page's html: a centred count line over a grid of head pictures with names, the
// members who confirmed a notice, who did not, or who chose an option.
class NoticeSureShowWidget : public NoticePeopleShowWidget {
    Q_OBJECT

public:
    using NoticePeopleShowWidget::NoticePeopleShowWidget;

    QUrl getIndexUrl() override;
    // extra is passed on to the builder, which does not read it.
    void appendMembers(const QList<MsgShowItemBase>& items, const QVariant& extra = QVariant());
    virtual QString buildMemberHtml(const MsgShowItemBase& item, const QVariant& extra);
    void setMemberCount(qint64 count);
};
