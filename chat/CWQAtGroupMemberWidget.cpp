/*
 * Shows a frameless list of the group members that match a typed key and reports the one picked,
 * by name. loadMembers refills the model, selects the first row and fits the height to the
 * matches; handleKey then moves that selection or confirms it, and a mouse click ends in the same
 * onMemberClicked. The list's selection carries the state between key presses, so keys do nothing
 * while nobody matches.
 */
#include "chat/CWQAtGroupMemberWidget.h"

#include "chat/CWQChatPaneServices.h"
#include "chat/ChatLog.h"
#include "core/CWQSettingsGlobal.h"

#include <QKeyEvent>
#include <QListView>
#include <QStandardItemModel>
#include <QVBoxLayout>

CWQAtGroupMemberWidget::CWQAtGroupMemberWidget()
    : CWQWidget(nullptr)
    , m_list(new QListView)
{
    setFixedWidth(scaledPixels(130));
    setMaximumHeight(scaledPixels(158));
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    setStyleSheet(QStringLiteral("background-color: #f0f1f2;"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAlternatingRowColors(true);
    // The list takes no focus by click or tab; the arrow and Enter keys act on it through
    // handleKey.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setMouseTracking(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont font = m_list->font();
    font.setPointSize(9);
    m_list->setFont(font);
    // Style sheet lengths are scaled by hand: at a g_uiScale of 1.25 the row height of 26 is
    // written as 32.5.
    const auto number = [](double value) { return QString::number(value * g_uiScale, 'g', 6); };
    m_list->setStyleSheet(QStringLiteral("QListView {border:") + number(1)
        + QStringLiteral("px solid #d6d6d3;}QListView::item {padding-left:") + number(10)
        + QStringLiteral("px; height:") + number(26)
        + QStringLiteral(
            "px; background-color: #ffffff;}QListView::item:alternate {background-color: #f7f8fc;}"
            "QListView::item:hover {background-color: #eef0f6;}QListView::item:selected "
            "{background-color: #e6e9f1; color: #333333;}"));
    m_model = new QStandardItemModel(0, 1, m_list);
    m_list->setModel(m_model);
    connect(m_list, &QListView::clicked, this, &CWQAtGroupMemberWidget::onMemberClicked);
}

CWQAtGroupMemberWidget::~CWQAtGroupMemberWidget()
{
    // The model is a child of the list and goes with it.
    delete m_list;
}

int CWQAtGroupMemberWidget::loadMembers(const QString& dialogId, const QString& key)
{
    // Cleared before the search, so a key without matches leaves no old rows or selection behind.
    m_model->removeRows(0, m_model->rowCount());
    CWQChatPaneServices* services = CWQChatPaneServices::instance();
    const QVariantList members = services->searchMembers(services->currentPlatId(), dialogId, key);
    if (members.isEmpty())
        return 0;
    for (int i = 0; i < members.size(); ++i)
        m_model->insertRow(
            i, new QStandardItem(members.at(i).toMap().value(QStringLiteral("name")).toString()));
    m_list->selectionModel()->select(m_model->index(0, 0), QItemSelectionModel::Select);
    const int n = m_model->rowCount();
    // Each row takes 26 and the border 2: three matches give 80, five give 132. From six on the
    // height stays at 158, which is 26 * 6 + 2, and the rest is reached by scrolling.
    const int h = n < 6 ? 26 * n + 2 : 158;
    m_list->setFixedHeight(scaledPixels(h));
    setFixedHeight(scaledPixels(h));
    resize(width(), scaledPixels(h));
    return h;
}

void CWQAtGroupMemberWidget::handleKey(QKeyEvent* event)
{
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    const int row = selected.first().row();
    int next = row;
    switch (event->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
        onMemberClicked(selected.first());
        return;
    case Qt::Key_Up:
        next = row - 1;
        break;
    case Qt::Key_Down:
        next = row + 1;
        break;
    default:
        return;
    }
    // The selection stops at both ends and does not wrap round.
    if (next < 0 || next >= m_model->rowCount())
        return;
    // Select only adds to the selection, whatever the view's single selection mode, so the old row
    // has to be cleared first.
    m_list->selectionModel()->clearSelection();
    const QModelIndex index = m_model->index(next, 0);
    m_list->selectionModel()->select(index, QItemSelectionModel::Select);
    m_list->scrollTo(index, QAbstractItemView::EnsureVisible);
}

void CWQAtGroupMemberWidget::onMemberClicked(const QModelIndex& index)
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || !index.model())
        return;
    const QString name = index.data().toString();
    qCDebug(lcChat) << "name:" << name;
    // The name goes out before the host closes. The widget is built without a parent, so there is
    // nothing to close until it has been placed in one.
    emit selectAtMemberName(name);
    if (parentWidget())
        parentWidget()->close();
}
