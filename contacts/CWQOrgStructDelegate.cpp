/*
 * Turns rows of the organisation model into widgets and recycles them. createItemWidget takes a
 * pooled or new widget, fills it from the model's roles and notes its row in m_rowOf.
 * releaseRowsOutside picks rows from that map and has the view close them, which comes back
 * through destroyEditor into a pool. Clicks on member rows pass through the two slots to this
 * class's own signals.
 */
#include "contacts/CWQOrgStructDelegate.h"

#include "contacts/CWQOrgRowWidgets.h"
#include "contacts/CWQOrgStructModel.h"
#include "core/CWQSettingsGlobal.h"

#include <QAbstractItemView>
#include <QFrame>

namespace {

// The model marks a place without an entry by the int 0. The type is tested first because toInt()
// gives 0 for a map too, and a filled place would then look empty.
bool isEmptyPlace(const QVariant& value)
{
    return value.type() == QVariant::Int && value.toInt() == 0;
}

// The last widget of the pool that is still alive, taken out of it; none when it is empty.
template <class T> T* takeFrom(QList<QPointer<T>>& pool)
{
    // A pooled widget destroyed elsewhere leaves a null QPointer; such entries are dropped on the
    // way to a live one.
    while (!pool.isEmpty()) {
        if (T* widget = pool.takeLast())
            return widget;
    }
    return nullptr;
}

// Keeps a widget for reuse when the pool has room; false when the caller must let it go.
template <class T> bool keepIn(QList<QPointer<T>>& pool, QWidget* widget)
{
    // The cast sorts by kind: a department row offered to the member pool gives null here and is
    // refused.
    auto* typed = qobject_cast<T*>(widget);
    if (!typed || pool.size() >= CWQOrgStructDelegate::kPoolSize)
        return false;
    pool.append(typed);
    return true;
}

} // namespace

CWQOrgStructDelegate::~CWQOrgStructDelegate() = default;

QSize CWQOrgStructDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const bool memberRow = index.data(CWQOrgStructModel::IsMemberRowRole).toBool();
    return QSize(scaledPixels(250), scaledPixels(memberRow ? 120 : 60));
}

CWQOrgMemberItemWidget* CWQOrgStructDelegate::memberRow() const
{
    if (CWQOrgMemberItemWidget* row = takeFrom(m_memberPool)) {
        row->clearMembers();
        return row;
    }
    auto* row = new CWQOrgMemberItemWidget(m_view);
    // Connected at creation alone: a pooled row keeps its connections, and connecting again would
    // report one click twice.
    connect(row, &CWQOrgMemberItemWidget::clicked, this, &CWQOrgStructDelegate::onMemberItemClicked);
    connect(
        row, &CWQOrgMemberItemWidget::doubleClicked, this, &CWQOrgStructDelegate::onMemberItemDoubleClicked);
    forgetWhenDestroyed(row);
    return row;
}

void CWQOrgStructDelegate::forgetWhenDestroyed(QWidget* row) const
{
    // A widget the view deletes itself (with the view, or replaced) leaves no row behind.
    connect(row, &QObject::destroyed, this,
        [this](QObject* gone) { m_rowOf.remove(static_cast<QWidget*>(gone)); });
}

CWQOrgOrgItemWidget* CWQOrgStructDelegate::departmentRow() const
{
    if (CWQOrgOrgItemWidget* row = takeFrom(m_departmentPool)) {
        if (row->isHoverStyle())
            row->setHoverStyle(false); // handed back while under the pointer
        return row;
    }
    auto* row = new CWQOrgOrgItemWidget;
    forgetWhenDestroyed(row);
    return row;
}

QWidget* CWQOrgStructDelegate::createItemWidget(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    if (!index.data(CWQOrgStructModel::IsMemberRowRole).toBool()) {
        const QVariant department = index.data(CWQOrgStructModel::DepartmentRole);
        if (isEmptyPlace(department))
            return nullptr;
        CWQOrgOrgItemWidget* row = departmentRow();
        row->setName(department.toMap().value(QStringLiteral("name")).toString());
        m_rowOf.insert(row, index.row());
        return row;
    }
    if (isEmptyPlace(index.data(CWQOrgStructModel::MemberRole0)))
        return nullptr;
    CWQOrgMemberItemWidget* row = memberRow();
    using Setter
        = void (CWQOrgMemberItemWidget::*)(quint64, const QString&, qint64, const QString&, const QString&);
    static const Setter setters[4]
        = { &CWQOrgMemberItemWidget::setMember0, &CWQOrgMemberItemWidget::setMember1,
              &CWQOrgMemberItemWidget::setMember2, &CWQOrgMemberItemWidget::setMember3 };
    bool haveBottom = false;
    int k = 0;
    for (; k < CWQOrgStructModel::kMembersPerRow; ++k) {
        const QVariant entry = index.data(CWQOrgStructModel::MemberRole0 + k);
        if (isEmptyPlace(entry))
            break;
        const QVariantMap member = entry.toMap();
        // Overwritten on each pass, so the last filled cell decides whether the row gets its line.
        haveBottom = member.value(QStringLiteral("haveBottom")).toBool();
        (row->*setters[k])(member.value(QStringLiteral("orgMemberID")).toULongLong(),
            member.value(QStringLiteral("photoResId")).toString(),
            member.value(QStringLiteral("registered")).toLongLong(),
            member.value(QStringLiteral("name")).toString(),
            member.value(QStringLiteral("position")).toString());
        if (k == 0)
            row->index = index;
    }
    // k is now the number of filled cells: with three members the loop stops at 3 and the fourth
    // cell is hidden. A pooled row may still show an old member there.
    row->hideCellsFrom(k);
    if (haveBottom)
        row->ui->hlineBottom->show();
    m_rowOf.insert(row, index.row());
    return row;
}

void CWQOrgStructDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // Out of the map before the widget is pooled, so a waiting widget does not count as a built
    // row.
    m_rowOf.remove(editor);
    if (!keepIn(m_memberPool, editor) && !keepIn(m_departmentPool, editor))
        CWQAbstractItemDelegate::destroyEditor(editor, index);
}

void CWQOrgStructDelegate::releaseRowsOutside(int first, int last, int keepRow)
{
    // Collected first, because closing a row reaches destroyEditor, which removes from m_rowOf and
    // would upset a loop over it. With first 10, last 20 and keepRow 3, rows 9 and 21 go while 3
    // and 10 to 20 stay.
    QList<int> far;
    for (auto it = m_rowOf.cbegin(); it != m_rowOf.cend(); ++it) {
        if ((it.value() < first || it.value() > last) && it.value() != keepRow)
            far.append(it.value());
    }
    // The view hands each widget to destroyEditor, which keeps it or lets it go.
    for (int row : far)
        m_view->closePersistentEditor(m_view->model()->index(row, 0));
}

void CWQOrgStructDelegate::onMemberItemClicked(QModelIndex index)
{
    // An invalid index, as a row has before its first filling, is not passed on.
    if (index.isValid())
        emit itemClicked(index);
}

void CWQOrgStructDelegate::onMemberItemDoubleClicked(QModelIndex index)
{
    if (index.isValid())
        emit itemDoubleClicked(index);
}
