#include "contacts/CWQOrgStructDelegate.h"

#include "contacts/CWQOrgRowWidgets.h"
#include "contacts/CWQOrgStructModel.h"
#include "core/CWQSettingsGlobal.h"

#include <QAbstractItemView>
#include <QFrame>

namespace {

bool isEmptyPlace(const QVariant& value)
{
    return value.type() == QVariant::Int && value.toInt() == 0;
}

} // namespace

CWQOrgStructDelegate::~CWQOrgStructDelegate() = default;

QSize CWQOrgStructDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const bool memberRow = index.data(CWQOrgStructModel::IsMemberRowRole).toBool();
    return QSize(scaledPixels(250), scaledPixels(memberRow ? 120 : 60));
}

QWidget* CWQOrgStructDelegate::createItemWidget(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    if (!index.data(CWQOrgStructModel::IsMemberRowRole).toBool()) {
        const QVariant department = index.data(CWQOrgStructModel::DepartmentRole);
        if (isEmptyPlace(department))
            return nullptr;
        auto* row = new CWQOrgOrgItemWidget;
        row->setName(department.toMap().value(QStringLiteral("name")).toString());
        return row;
    }
    if (isEmptyPlace(index.data(CWQOrgStructModel::MemberRole0)))
        return nullptr;
    auto* row = new CWQOrgMemberItemWidget(m_view);
    using Setter
        = void (CWQOrgMemberItemWidget::*)(quint64, const QString&, qint64, const QString&, const QString&);
    static const Setter setters[4]
        = { &CWQOrgMemberItemWidget::setMember0, &CWQOrgMemberItemWidget::setMember1,
              &CWQOrgMemberItemWidget::setMember2, &CWQOrgMemberItemWidget::setMember3 };
    bool haveBottom = false;
    for (int k = 0; k < CWQOrgStructModel::kMembersPerRow; ++k) {
        const QVariant entry = index.data(CWQOrgStructModel::MemberRole0 + k);
        if (isEmptyPlace(entry))
            break;
        const QVariantMap member = entry.toMap();
        haveBottom = member.value(QStringLiteral("haveBottom")).toBool();
        (row->*setters[k])(member.value(QStringLiteral("orgMemberID")).toULongLong(),
            member.value(QStringLiteral("photoResId")).toString(),
            member.value(QStringLiteral("registered")).toLongLong(),
            member.value(QStringLiteral("name")).toString(),
            member.value(QStringLiteral("position")).toString());
        if (k == 0) {
            row->index = index;
            connect(row, &CWQOrgMemberItemWidget::clicked, this, &CWQOrgStructDelegate::onMemberItemClicked);
            connect(row, &CWQOrgMemberItemWidget::doubleClicked, this,
                &CWQOrgStructDelegate::onMemberItemDoubleClicked);
        }
    }
    if (haveBottom)
        row->ui->hlineBottom->show();
    return row;
}

void CWQOrgStructDelegate::onMemberItemClicked(QModelIndex index)
{
    if (index.isValid())
        emit itemClicked(index);
}

void CWQOrgStructDelegate::onMemberItemDoubleClicked(QModelIndex index)
{
    if (index.isValid())
        emit itemDoubleClicked(index);
}
