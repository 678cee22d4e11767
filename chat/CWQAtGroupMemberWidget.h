#pragma once

#include "shell/widgets/CWQWidget.h"

#include <QModelIndex>

class QKeyEvent;
class QListView;
class QStandardItemModel;

// The list of group members offered while a mention is typed; one picker per key.
class CWQAtGroupMemberWidget : public CWQWidget {
    Q_OBJECT

public:
    CWQAtGroupMemberWidget();
    ~CWQAtGroupMemberWidget() override;

    // Fills the list for the key; the height in unscaled pixels, 0 when nobody matches.
    int loadMembers(const QString& dialogId, const QString& key);
    void handleKey(QKeyEvent* event);
    QListView* list() const { return m_list; }

signals:
    void selectAtMemberName(QString name);

public slots:
    void onMemberClicked(const QModelIndex& index);

private:
    QListView* m_list;
    QStandardItemModel* m_model;
};
