/*
 * Supplies the row widgets of two lists, the organisation's structures and members to pick from
 * and the entries already picked, and passes on what the user does in them. Each createItemWidget
 * reads the row's map from the display role, fills a new widget and connects its signals to slots
 * of the delegate. Those slots drop empty ids and invalid indexes and emit the delegate's own
 * signals, so an owner can connect once to the delegate instead of to each row.
 */
#include "contacts/CWQSelecterDelegates.h"

#include "contacts/CWQSelecterRowWidgets.h"
#include "core/CWQSettingsGlobal.h"
#include "shell/widgets/CWQLabel.h"

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>

CWQOrgMemberSelecterDelegate::~CWQOrgMemberSelecterDelegate() = default;

// Structure and member rows share one size, so the index is not consulted.
QSize CWQOrgMemberSelecterDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(scaledPixels(340), scaledPixels(40));
}

QWidget* CWQOrgMemberSelecterDelegate::createItemWidget(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    const QVariantMap row = index.data(Qt::DisplayRole).toMap();
    const QString name = row.value(QStringLiteral("name")).toString();
    const bool checked = row.value(QStringLiteral("isChecked")).toBool();
    // A memberID of 0 marks a structure, anything else a member. A map without that key also reads
    // as 0 and gives a structure row.
    if (row.value(QStringLiteral("memberID")).toLongLong() == 0) {
        auto* widget = new CWQSelecterOrgItemWidget;
        widget->setStructInfo(index.row(), row.value(QStringLiteral("parentID")).toULongLong());
        CWQLabel::showName(widget->ui->lblSelecterStructName, name);
        // The box is set before the signals are connected, so filling in the row cannot reach the
        // delegate as a change made by the user. The member branch below keeps the same order.
        widget->ui->chkSelecterMember->setChecked(checked);
        widget->index = index;
        connect(widget, &CWQSelecterOrgItemWidget::enterSpecialStruct, this,
            &CWQOrgMemberSelecterDelegate::onEnterSpecialStruct);
        connect(widget, &CWQSelecterOrgItemWidget::structCheckedChange, this,
            &CWQOrgMemberSelecterDelegate::onStructCheckedChange);
        return widget;
    }
    auto* widget = new CWQSelecterMemberItemWidget;
    widget->setMemberInfo(row.value(QStringLiteral("photoResId")).toString(),
        row.value(QStringLiteral("registered")).toLongLong(), name);
    widget->ui->chkSelecterMember->setChecked(checked);
    // Without the flag the line is left as the widget set it up.
    if (row.value(QStringLiteral("haveBottom")).toBool())
        widget->ui->hlineBottom->show();
    widget->index = index;
    connect(widget, &CWQSelecterMemberItemWidget::memberCheckedChange, this,
        &CWQOrgMemberSelecterDelegate::onMemberCheckedChange);
    return widget;
}

void CWQOrgMemberSelecterDelegate::onEnterSpecialStruct(qulonglong structID)
{
    // An id missing from a row's map converts to 0, so 0 stands for no structure and is not passed
    // on.
    if (structID != 0)
        emit selectCurrentStruct(structID);
}

void CWQOrgMemberSelecterDelegate::onStructCheckedChange(QModelIndex index)
{
    // Listeners can rely on receiving a valid index, here and from the member slot below.
    if (index.isValid())
        emit checkedCurrentStruct(index);
}

void CWQOrgMemberSelecterDelegate::onMemberCheckedChange(QModelIndex index)
{
    if (index.isValid())
        emit checkedCurrentMember(index);
}

CWQSelecterResultDelegate::~CWQSelecterResultDelegate() = default;

QSize CWQSelecterResultDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(scaledPixels(260), scaledPixels(36));
}

QWidget* CWQSelecterResultDelegate::createItemWidget(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    const QVariantMap row = index.data(Qt::DisplayRole).toMap();
    auto* widget = new CWQSelecterResultItemWidget;
    widget->setResultInfo(row.value(QStringLiteral("type")).toLongLong(),
        row.value(QStringLiteral("photoResId")).toString(),
        row.value(QStringLiteral("registered")).toLongLong(), row.value(QStringLiteral("name")).toString());
    // These two ids say which entry to remove: a structure by its number, a person by the string.
    // A key missing from the map leaves 0 or an empty string.
    widget->structId = row.value(QStringLiteral("structId")).toULongLong();
    widget->userUniId = row.value(QStringLiteral("userUniId")).toString();
    // An entry that was there beforehand stays in the list without a button to remove it.
    if (row.value(QStringLiteral("alreadyExisting")).toBool())
        widget->ui->btnSelecterMemberCancel->hide();
    connect(widget, &CWQSelecterResultItemWidget::removeCurrentSelecter, this,
        &CWQSelecterResultDelegate::onRemoveCurrentSelecter);
    return widget;
}

void CWQSelecterResultDelegate::onRemoveCurrentSelecter(qulonglong structId, QString userUniId)
{
    // One id is enough: structure 0 with user "u1" is passed on, as is structure 7 with an empty
    // user. With neither there is nothing to identify, and the request is dropped.
    if (structId != 0 || !userUniId.isEmpty())
        emit removeSelecter(structId, userUniId);
}
