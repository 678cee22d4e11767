#pragma once

#include "core/WQNR.h"
#include "shell/widgets/CWQWidget.h"

#include <QHash>
#include <QSet>
#include <QStyledItemDelegate>
#include <QVariantMap>

class CWQModelWorkBench;
class CWQTableModel;
class CWQTableView;
class CWQWorkNeedDev;
class CWQWorkNoSelect;
class QSplitter;
class QStackedWidget;

// Paints a work-bench row: its icon and its name.
class CWQWorkBenchItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit CWQWorkBenchItemDelegate(QObject* parent);
    ~CWQWorkBenchItemDelegate() override;

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    static QString listText(int dialogType);
    static QString iconPath(int dialogType);
};

// The "Work" tab: ten built-in applications on the left, the chosen one's page on the right.
// The server's application list (fetched by the library module) only gives conversation ids
// to three rows.
class CWQWorkBenchTab : public CWQWidget {
    Q_OBJECT

public:
    // Conversation id -> application (WQ::DialogType) of the work bench, for the whole process;
    // the conversation list adds its public-account entries; the tab's destruction removes
    // the entries it added itself.
    static QHash<QString, int>& dialogMap();

    CWQWorkBenchTab();
    ~CWQWorkBenchTab() override;

    void initAppList();
    void parseAppList();
    int findAppItem(int dialogType, CWQModelWorkBench*& record) const;
    bool selectAppRow(int row);
    void showNeedDevPage(CWQModelWorkBench* record);
    void showNoticePage(CWQModelWorkBench* record);

    CWQTableView* listWorkBench = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    CWQTableModel* model = nullptr;
    CWQWorkNoSelect* _noSelectWidget = nullptr;
    CWQWorkNeedDev* _needDevWidget = nullptr;
    int _currentRow = -1;
    int _lastRow = -1;

public slots:
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);
    void on_listWorkBench_clicked(const QModelIndex& index);

protected:
    bool event(QEvent* event) override;

private:
    QSet<QString> m_ownDialogIds;
};
