// The member picker's browsing of the organisation tree, its check states and the chosen
// list that follows them.
#include "groups/CWQConvGroupCreateDialog.h"

#include "groups/CWQGroupServices.h"
#include "groups/GroupsLog.h"

#include "contacts/CWQColTableModel.h"
#include "contacts/CWQSelecterContactModel.h"
#include "modules/CWQModuleReqOrg.h"
#include "records/CKLModelOrg.h"
#include "records/ContactRecords.h"
#include "store/CKLOrganizaionDB.h"
#include "store/CWQContactDB.h"

#include <QLabel>
#include <QTableView>

#include <memory>

namespace {

// The two flags kept for each node in m_structStates. Really checked goes with a row of its own in
// the chosen list; visually checked means drawn ticked, which can also come from a ticked
// department above. Ticking department 1 and then opening it leaves 1 with both flags true, while
// a child 2 seen for the first time gets visually true and really false.
const QString kReally = QStringLiteral("reallyChecked");
const QString kVisually = QStringLiteral("visuallyChecked");

quint64 platId()
{
    return CWQGroupServices::instance()->currentPlatId();
}

// For the lists CKLOrganizaionDB hands back as raw pointers: the calling method owns the records
// and has to release them once its rows are built. Clearing afterwards leaves no dangling pointers
// in the list.
template <typename Record> void deleteAll(QList<Record*>& records)
{
    qDeleteAll(records);
    records.clear();
}

// A node's code holds ids joined by dashes, and whole parts are compared, not substrings. With
// code "1-3-15", ids 1, 3 and 15 match but 5 does not.
bool inCodeChain(const CKLModelOrgStruct& node, quint64 structId)
{
    return node.code.split(QLatin1Char('-')).contains(QString::number(structId));
}

} // namespace

// An id with no entry yields an empty map, so both flags read as false. Code that must tell "not
// seen yet" from "unticked" has to ask m_structStates.contains() first.
QVariantMap CWQConvGroupCreateDialog::stateOf(quint64 structId) const
{
    return m_structStates.value(QString::number(structId)).toMap();
}

QVariantMap CWQConvGroupCreateDialog::structState(quint64 structId) const
{
    return stateOf(structId);
}

// Overwrites both flags together. A caller that means to change one must read the other beforehand
// and pass it back in.
void CWQConvGroupCreateDialog::storeState(quint64 structId, bool visually, bool really)
{
    m_structStates.insert(
        QString::number(structId), QVariantMap { { kVisually, visually }, { kReally, really } });
}

// Swaps the row by removing it and inserting the new map at the same position, so the row count
// and the order hold. The view's selection does not survive the removal, which is why the click
// handlers call selectRow() afterwards.
void CWQConvGroupCreateDialog::replaceOrgRow(int row, const QVariantMap& map)
{
    m_orgModel->removeRows(row, 1);
    m_orgModel->insertItems(row, { map });
}

// Rebuilds the organisation list for one department: its header in row 0, then its people, then
// its sub-departments. An id of 0 stands for the department the current user's node sits in. The
// checked argument is the tick the department is to show, and it passes down to the children.
void CWQConvGroupCreateDialog::showOrgStruct(quint64 structId, bool checked)
{
    lblOrgNoResult->hide();
    const quint64 uPlatId = platId();
    if (structId == 0) {
        const std::unique_ptr<CKLModelOrgStruct> own(CKLOrganizaionDB::getOrgStructByUserUniId(
            uPlatId, CWQGroupServices::instance()->currentUserUniId()));
        if (own)
            structId = quint64(own->parentId);
        // On this route a tick stored earlier outweighs the argument. Emptying the search field
        // calls showOrgStruct(0, false), yet a department stored as visually checked still comes
        // back ticked.
        const QString key = QString::number(structId);
        if (!m_structStates.contains(key))
            storeState(structId, checked, false);
        else
            checked = stateOf(structId).value(kVisually).toBool();
    }
    // Set before the data is known to be there. If the next test returns early, the old rows stay
    // on screen while this already names the requested department, so row 0 and m_currentStructId
    // can differ; onRemoveSelecter compares the two for that reason.
    m_currentStructId = structId;
    const std::unique_ptr<CKLModelOrgStruct> department(
        CKLOrganizaionDB::GetOrgStruct(uPlatId, qint64(structId)));
    // A department that is absent locally or marked dirty is requested through the organisation
    // module instead of being drawn, and the list is left as it was.
    if (!department || CKLOrganizaionDB::isDirty(uPlatId, qint64(structId))) {
        if (CWQModuleReqOrg* org = CWQGroupServices::instance()->org())
            org->queryOrgDataByStructIdList(uPlatId, { structId });
        return;
    }
    m_orgModel->clear();
    // Records the tick being shown but carries the really flag over, since opening a department
    // must not alter what is chosen.
    storeState(structId, checked, stateOf(structId).value(kReally).toBool());
    // The header has to be row 0: toggleCurrentStruct and removeSelecterStruct read and rewrite
    // the department's tick there. Its memberID of 0 marks it as a department, which is how the
    // click handlers tell departments from people.
    m_orgModel->insertItems(0,
        { QVariantMap { { QStringLiteral("name"), department->name },
            { QStringLiteral("structID"), structId },
            { QStringLiteral("parentID"), quint64(department->parentId) }, { QStringLiteral("memberID"), 0 },
            { QStringLiteral("registered"), 0 }, { QStringLiteral("isChecked"), checked } } });
    QList<CKLModelOrgMember*> members = CKLOrganizaionDB::GetOrgMembersByStructId(uPlatId, qint64(structId));
    QList<CKLModelOrgStruct*> departments = CKLOrganizaionDB::GetAllOrgStruct(uPlatId, qint64(structId));
    // Works out a child's tick and stores it as it goes. A child chosen by itself stays ticked
    // under an unticked parent. One that was ticked merely through its parent follows the parent:
    // stored as visually true, really false, and opened with checked false, it becomes false.
    const auto shownState = [this, checked](quint64 id) {
        const QString key = QString::number(id);
        if (!m_structStates.contains(key)) {
            storeState(id, checked, false);
            return checked;
        }
        const bool really = stateOf(id).value(kReally).toBool();
        storeState(id, really || checked, really);
        return really || checked;
    };
    for (int i = 0; i < members.size(); ++i) {
        const CKLModelOrgMember* member = members.at(i);
        // For a person, structID is the id of their own node in the tree, not of the department,
        // so ticks for people and departments share one map of states.
        const quint64 node = quint64(member->structId);
        m_orgModel->insertItems(m_orgModel->rowCount(),
            { QVariantMap { { QStringLiteral("name"), member->name }, { QStringLiteral("structID"), node },
                { QStringLiteral("parentID"), 0 }, { QStringLiteral("memberID"), quint64(member->memberId) },
                { QStringLiteral("photoResId"), member->photoResId },
                { QStringLiteral("registered"), int(member->registered) },
                { QStringLiteral("isChecked"), shownState(node) },
                { QStringLiteral("haveBottom"), i == members.size() - 1 && !departments.isEmpty() } } });
    }
    for (const CKLModelOrgStruct* child : departments) {
        const quint64 id = quint64(child->id);
        m_orgModel->insertItems(m_orgModel->rowCount(),
            { QVariantMap { { QStringLiteral("name"), child->name }, { QStringLiteral("structID"), id },
                { QStringLiteral("parentID"), quint64(child->parentId) }, { QStringLiteral("memberID"), 0 },
                { QStringLiteral("registered"), false }, { QStringLiteral("isChecked"), shownState(id) } } });
    }
    deleteAll(members);
    deleteAll(departments);
}

// A click on a person toggles the tick, while a click on a sub-department opens it with the tick
// its row shows. Row 0 as a department header does nothing here, as that department is already
// open.
void CWQConvGroupCreateDialog::on_tvOrganizationSelect_clicked(QModelIndex index)
{
    if (!index.isValid())
        return;
    const QVariantMap row = index.data().toMap();
    if (row.value(QStringLiteral("memberID")).toULongLong() != 0) {
        const bool state = !row.value(QStringLiteral("isChecked")).toBool();
        // The map was copied out of the index before the row is replaced. After replaceOrgRow the
        // index no longer refers to a live row, so from then on its row number is the only part
        // used.
        QVariantMap changed = row;
        changed.insert(QStringLiteral("isChecked"), state);
        replaceOrgRow(index.row(), changed);
        tvOrganizationSelect->selectRow(index.row());
        setStructChecked(state, true, row.value(QStringLiteral("structID")).toULongLong());
        updateSelectedCount();
        return;
    }
    if (index.row() > 0)
        showOrgStruct(row.value(QStringLiteral("structID")).toULongLong(),
            row.value(QStringLiteral("isChecked")).toBool());
}

// Goes back to a department with the tick stored for it; one without an entry starts unticked.
void CWQConvGroupCreateDialog::onReturnFrontStruct(qulonglong structID)
{
    if (!m_structStates.contains(QString::number(structID)))
        storeState(structID, false, false);
    showOrgStruct(structID, stateOf(structID).value(kVisually).toBool());
}

void CWQConvGroupCreateDialog::onCheckedCurrentMember(QModelIndex index)
{
    if (!index.isValid())
        return;
    const QVariantMap row = index.data().toMap();
    if (row.value(QStringLiteral("memberID")).toULongLong() != 0) {
        const bool state = !row.value(QStringLiteral("isChecked")).toBool();
        QVariantMap changed = row;
        changed.insert(QStringLiteral("isChecked"), state);
        replaceOrgRow(index.row(), changed);
        tvOrganizationSelect->selectRow(index.row());
        setStructChecked(state, true, row.value(QStringLiteral("structID")).toULongLong());
    }
    updateSelectedCount();
}

// Handles the tick of a department row, whereas on_tvOrganizationSelect_clicked opens it. The
// header toggles the whole open department with its visible rows; a sub-department's row toggles
// that one node.
void CWQConvGroupCreateDialog::onCheckedCurrentStruct(QModelIndex index)
{
    if (!index.isValid())
        return;
    qCDebug(lcGroups) << "index column:" << index.column() << "index row:" << index.row();
    const QVariantMap row = index.data().toMap();
    if (row.value(QStringLiteral("memberID")).toULongLong() != 0) {
        updateSelectedCount();
        return;
    }
    if (index.row() == 0) {
        toggleCurrentStruct(false);
    } else {
        const bool state = !row.value(QStringLiteral("isChecked")).toBool();
        QVariantMap changed = row;
        changed.insert(QStringLiteral("isChecked"), state);
        replaceOrgRow(index.row(), changed);
        setStructChecked(state, false, row.value(QStringLiteral("structID")).toULongLong());
    }
    tvOrganizationSelect->selectRow(index.row());
    updateSelectedCount();
}

// Flips the department in row 0, or unticks it whatever the row shows when forceUncheck is set,
// then gives every visible row the same tick.
void CWQConvGroupCreateDialog::toggleCurrentStruct(bool forceUncheck)
{
    if (m_orgModel->rowCount() == 0)
        return;
    const QVariantMap header = m_orgModel->index(0, 0).data().toMap();
    const bool state = forceUncheck ? false : !header.value(QStringLiteral("isChecked")).toBool();
    const quint64 id = header.value(QStringLiteral("structID")).toULongLong();
    const QVariantMap record = stateOf(id);
    const bool really = record.value(kReally).toBool();
    const bool visually = record.value(kVisually).toBool();
    qCDebug(lcGroups) << "structMap reallyChecked:" << really << "structMap visuallyChecked:" << visually;
    // Stops when the stored state already agrees, except for a department ticked through an
    // ancestor. There really is false and state is false, which looks like no change, but visually
    // is true, so the call must go on for setStructChecked to break up the ancestor's choice.
    if (really == state && !(!state && !really && visually))
        return;
    setStructChecked(state, false, id);
    // Changes the rows on screen only. The children's stored flags are worked out again by
    // showOrgStruct when the department is next opened.
    for (int i = 0; i < m_orgModel->rowCount(); ++i) {
        QVariantMap row = m_orgModel->index(i, 0).data().toMap();
        row.insert(QStringLiteral("isChecked"), state);
        replaceOrgRow(i, row);
    }
}

// Turns a tick into changes of the chosen list. Ticking adds one row for the node. Unticking
// removes the node's own row or, if it was covered by a chosen department above, replaces that
// department with the parts that remain. The isMember argument matters only when ticking.
void CWQConvGroupCreateDialog::setStructChecked(bool checked, bool isMember, quint64 structId)
{
    const QVariantMap record = stateOf(structId);
    const quint64 uPlatId = platId();
    if (checked) {
        // Guards against a second row for a node already chosen.
        if (record.value(kReally).toBool())
            return;
        if (isMember) {
            const std::unique_ptr<CKLModelOrgMember> member(
                CKLOrganizaionDB::GetOrgMemberByStructId(uPlatId, qint64(structId)));
            if (member)
                addSelecterOrgMember(*member, false);
        } else {
            // Rows below the department go first, so that nobody is listed both separately and
            // through it. The order matters: if the department's code names its own id, clearing
            // after adding would take out the new row as well.
            removeSelecterDescendants(structId);
            addSelecterStruct(structId);
        }
        tvSelectedMember->scrollToBottom();
        storeState(structId, true, true);
        return;
    }
    if (record.value(kReally).toBool()) {
        removeSelecterStruct(structId);
        return;
    }
    // The node is not chosen by itself, so its tick can come from a chosen department above. With
    // no such department the chosen list stays unchanged.
    const quint64 ancestor = findSelecterAncestor(structId);
    qCDebug(lcGroups) << "ancestorStructID:" << ancestor;
    if (ancestor != 0) {
        removeSelecterStruct(ancestor);
        setChildrenChecked(ancestor, structId);
    }
}

// Appends a person from the tree. In the chosen list, type 0 is such a person, 1 a department and
// 2 a contact. The structId is the person's own node, by which the row is later found and removed.
void CWQConvGroupCreateDialog::addSelecterOrgMember(const CKLModelOrgMember& member, bool alreadyExisting)
{
    m_chosenModel->insertItems(m_chosenModel->rowCount(),
        { QVariantMap { { QStringLiteral("photoResId"), member.photoResId },
            { QStringLiteral("name"), member.name }, { QStringLiteral("type"), 0 },
            { QStringLiteral("structId"), quint64(member.structId) },
            { QStringLiteral("userUniId"), member.userUniId },
            { QStringLiteral("alreadyExisting"), alreadyExisting },
            { QStringLiteral("registered"), int(member.registered) },
            { QStringLiteral("phoneNumber"), member.mobile } } });
}

// Contacts have no node in the tree, so structId is 0. The tree lookups skip or fail to match such
// rows, and onRemoveSelecter takes 0 as the sign to search by userUniId.
void CWQConvGroupCreateDialog::addSelecterContact(const CWQModelContact& contact, bool alreadyExisting)
{
    m_chosenModel->insertItems(m_chosenModel->rowCount(),
        { QVariantMap { { QStringLiteral("photoResId"), contact.photoResId },
            { QStringLiteral("name"), contact.name }, { QStringLiteral("type"), 2 },
            { QStringLiteral("structId"), 0 }, { QStringLiteral("userUniId"), contact.userUniId },
            { QStringLiteral("alreadyExisting"), alreadyExisting },
            { QStringLiteral("registered"), int(contact.registered) },
            { QStringLiteral("phoneNumber"), contact.mobile } } });
}

void CWQConvGroupCreateDialog::addSelecterStruct(quint64 structId)
{
    const std::unique_ptr<CKLModelOrgStruct> department(
        CKLOrganizaionDB::GetOrgStruct(platId(), qint64(structId)));
    if (!department)
        return;
    m_chosenModel->insertItems(m_chosenModel->rowCount(),
        { QVariantMap { { QStringLiteral("name"), department->name }, { QStringLiteral("type"), 1 },
            { QStringLiteral("structId"), structId }, { QStringLiteral("userUniId"), 0 },
            { QStringLiteral("alreadyExisting"), false }, { QStringLiteral("registered"), 0 } } });
}

void CWQConvGroupCreateDialog::removeChosenRow(int row)
{
    m_chosenModel->removeRows(row, 1);
}

// Takes out chosen people and departments whose code chain contains structId. They stay visually
// checked, because the department above them is about to be ticked, but lose the really flag along
// with their row.
void CWQConvGroupCreateDialog::removeSelecterDescendants(quint64 structId)
{
    // Runs from the bottom up so that removing a row does not shift the ones still to be looked
    // at.
    for (int row = m_chosenModel->rowCount() - 1; row >= 0; --row) {
        const quint64 id
            = m_chosenModel->index(row, 0).data().toMap().value(QStringLiteral("structId")).toULongLong();
        if (id == 0)
            continue;
        const std::unique_ptr<CKLModelOrgStruct> node(CKLOrganizaionDB::GetOrgStruct(platId(), qint64(id)));
        if (!node || !inCodeChain(*node, structId))
            continue;
        removeChosenRow(row);
        storeState(id, stateOf(id).value(kVisually).toBool(), false);
    }
}

// Removes the first chosen row with this id and clears both flags. If no row matches, the stored
// state is not touched either.
void CWQConvGroupCreateDialog::removeSelecterStruct(quint64 structId)
{
    for (int row = 0; row < m_chosenModel->rowCount(); ++row) {
        if (m_chosenModel->index(row, 0).data().toMap().value(QStringLiteral("structId")).toULongLong()
            != structId)
            continue;
        removeChosenRow(row);
        storeState(structId, false, false);
        // When the removed node is the open department, its header must lose its tick too. Other
        // visible rows are left to the caller.
        if (structId == m_currentStructId && m_orgModel->rowCount() > 0) {
            QVariantMap first = m_orgModel->index(0, 0).data().toMap();
            if (first.value(QStringLiteral("isChecked")).toBool()) {
                first.insert(QStringLiteral("isChecked"), false);
                replaceOrgRow(0, first);
            }
        }
        return;
    }
}

// Returns the first chosen department, in list order, that lies above the node, or 0 if there is
// none. The parent id is compared as well as the code chain, so a direct parent is found even if
// the code does not name it.
quint64 CWQConvGroupCreateDialog::findSelecterAncestor(quint64 structId) const
{
    const std::unique_ptr<CKLModelOrgStruct> node(CKLOrganizaionDB::GetOrgStruct(platId(), qint64(structId)));
    if (!node)
        return 0;
    for (int row = 0; row < m_chosenModel->rowCount(); ++row) {
        const QVariantMap map = m_chosenModel->index(row, 0).data().toMap();
        // Chosen people carry a structId as well, so the type has to be checked before the id can
        // count as a department's.
        if (map.value(QStringLiteral("type")).toInt() != 1)
            continue;
        const quint64 id = map.value(QStringLiteral("structId")).toULongLong();
        if (id == quint64(node->parentId) || inCodeChain(*node, id))
            return id;
    }
    return 0;
}

// Chooses everything under parentId except keptOutId, after the row of parentId itself was
// removed. Say department 1 holds 2, 3 and 4, and 3 holds 5 and 6. Unticking 5 while 1 is chosen
// adds 2, descends into 3 where 5 is skipped and 6 added, then adds 4; the chosen list gains 2, 6
// and 4.
void CWQConvGroupCreateDialog::setChildrenChecked(quint64 parentId, quint64 keptOutId)
{
    const quint64 uPlatId = platId();
    const std::unique_ptr<CKLModelOrgStruct> keptOut(
        CKLOrganizaionDB::GetOrgStruct(uPlatId, qint64(keptOutId)));
    if (!keptOut)
        return;
    // At one level a single child can be or contain the node left out. Once it is met, the
    // remaining siblings are added whole without testing their chains.
    bool pathFound = false;
    QList<CKLModelOrgStruct*> children = CKLOrganizaionDB::getChildrenOfStruct(uPlatId, qint64(parentId));
    for (const CKLModelOrgStruct* child : children) {
        const quint64 id = quint64(child->id);
        if (id == keptOutId) {
            pathFound = true;
            continue;
        }
        // This type belongs to the tree node, where 1 leads to a member lookup. It is not the type
        // of a chosen row, where 1 means a department.
        if (child->type == 1) {
            const std::unique_ptr<CKLModelOrgMember> member(
                CKLOrganizaionDB::GetOrgMemberByStructId(uPlatId, qint64(id)));
            if (member) {
                addSelecterOrgMember(*member, false);
                storeState(id, true, true);
            }
        } else if (!pathFound && inCodeChain(*keptOut, id)) {
            // This department is only partly wanted, so it gets no row; the recursion adds its
            // remaining children in its place.
            setChildrenChecked(id, keptOutId);
            pathFound = true;
        } else {
            m_chosenModel->insertItems(m_chosenModel->rowCount(),
                { QVariantMap { { QStringLiteral("name"), child->name }, { QStringLiteral("type"), 1 },
                    { QStringLiteral("structId"), id }, { QStringLiteral("userUniId"), 0 },
                    { QStringLiteral("alreadyExisting"), false } } });
            storeState(id, true, true);
        }
    }
    deleteAll(children);
}

// Removes an entry from the chosen list and brings the ticks in the tree or the contact page into
// line. Rows marked alreadyExisting are passed over when looking for the entry. A structId of 0
// means the person is identified by userUniId alone.
void CWQConvGroupCreateDialog::onRemoveSelecter(qulonglong structId, QString userUniId)
{
    const quint64 uPlatId = platId();
    if (structId == 0) {
        if (userUniId.isEmpty())
            return;
        for (int row = 0; row < m_chosenModel->rowCount(); ++row) {
            const QVariantMap map = m_chosenModel->index(row, 0).data().toMap();
            if (map.value(QStringLiteral("userUniId")).toString() == userUniId
                && !map.value(QStringLiteral("alreadyExisting")).toBool()) {
                removeChosenRow(row);
                break;
            }
        }
        const std::unique_ptr<CWQModelContact> contact(CWQContactDB::getContactByUniId(uPlatId, userUniId));
        if (contact) {
            m_contactStates.insert(QString::number(contact->id), false);
            // No break here: each row showing this contact is unticked, not just the first.
            for (int row = 0; row < m_contactModel->rowCount(); ++row) {
                const SelecterContactItem* item = m_contactModel->item(row);
                if (item && item->itemType == SelecterContactItem::Contact && item->contact.id == contact->id)
                    m_contactModel->setData(m_contactModel->index(row, 0), false, Qt::CheckStateRole);
            }
        }
        updateSelectedCount();
        return;
    }
    int chosen = -1;
    for (int row = 0; row < m_chosenModel->rowCount() && chosen < 0; ++row) {
        const QVariantMap map = m_chosenModel->index(row, 0).data().toMap();
        if (map.value(QStringLiteral("structId")).toULongLong() == structId
            && !map.value(QStringLiteral("alreadyExisting")).toBool())
            chosen = row;
    }
    if (chosen < 0)
        return;
    // With an empty list the map is empty and structID reads as 0. Since structId is nonzero at
    // this point, the header test then fails as it should.
    const QVariantMap first
        = m_orgModel->rowCount() > 0 ? m_orgModel->index(0, 0).data().toMap() : QVariantMap();
    const bool headerShowsIt = first.value(QStringLiteral("structID")).toULongLong() == structId
        && first.value(QStringLiteral("memberID")).toULongLong() == 0;
    if (structId == m_currentStructId && headerShowsIt) {
        if (first.value(QStringLiteral("isChecked")).toBool()) {
            QVariantMap changed = first;
            changed.insert(QStringLiteral("isChecked"), false);
            // The header is unticked before the toggle, which is why forceUncheck is passed: a
            // plain toggle would read the fresh false and tick the department again.
            replaceOrgRow(0, changed);
            toggleCurrentStruct(true);
        } else {
            removeChosenRow(chosen);
            storeState(structId, false, false);
        }
        // The id is the open department's, but row 0 is not its header, as when search results are
        // showing or its data is still awaited.
        tvOrganizationSelect->selectRow(0);
    } else if (structId == m_currentStructId) {
        const int before = m_chosenModel->rowCount();
        const QVariantMap record = stateOf(structId);
        if (record.value(kReally).toBool() || record.value(kVisually).toBool())
            setStructChecked(false, false, structId);
        qCDebug(lcGroups) << "index.row()" << chosen;
        // An unchanged count is taken to mean that setStructChecked removed nothing, so the row
        // found earlier is removed by its index. Without the comparison a second, unrelated row
        // could be lost.
        if (m_chosenModel->rowCount() == before)
            removeChosenRow(chosen);
        tvOrganizationSelect->selectRow(0);
    } else {
        // Some other node: its row is unticked if it happens to be visible. The index in chosen
        // stays valid, since just the organisation list changes before the removal.
        for (int row = 0; row < m_orgModel->rowCount(); ++row) {
            QVariantMap map = m_orgModel->index(row, 0).data().toMap();
            if (map.value(QStringLiteral("structID")).toULongLong() == structId) {
                map.insert(QStringLiteral("isChecked"), false);
                replaceOrgRow(row, map);
                break;
            }
        }
        storeState(structId, false, false);
        qCDebug(lcGroups) << "index.row()" << chosen;
        removeChosenRow(chosen);
    }
    updateSelectedCount();
}

// Toggles a contact, keeping the chosen list, the stored contact state and the visible tick in
// step. Rows that are not contacts are ignored.
void CWQConvGroupCreateDialog::on_tvContactSelect_clicked(QModelIndex index)
{
    if (!index.isValid())
        return;
    const SelecterContactItem* item = m_contactModel->item(index.row());
    if (!item || item->itemType != SelecterContactItem::Contact)
        return;
    const bool state = m_contactModel->index(index.row(), 0).data(CWQSelecterContactModel::CheckRole).toInt()
        != Qt::Checked;
    const std::unique_ptr<CWQModelContact> stored(
        CWQContactDB::getContactByUniId(platId(), item->contact.userUniId));
    // A contact gone from the table since the page was filled is taken as the page shows it.
    const CWQModelContact& contact = stored ? *stored : item->contact;
    if (state) {
        addSelecterContact(contact, false);
    } else {
        // Only the rows the user chose go; people already present stay.
        for (int row = m_chosenModel->rowCount() - 1; row >= 0; --row) {
            // Matching type 2 as well as the userUniId keeps the row of the same person if they
            // were also chosen through the organisation tree, where the type is 0.
            const QVariantMap map = m_chosenModel->index(row, 0).data().toMap();
            if (map.value(QStringLiteral("type")).toInt() == 2
                && map.value(QStringLiteral("userUniId")).toString() == contact.userUniId
                && !map.value(QStringLiteral("alreadyExisting")).toBool())
                removeChosenRow(row);
        }
    }
    m_contactStates.insert(QString::number(item->contact.id), state);
    m_contactModel->setData(m_contactModel->index(index.row(), 0), state, Qt::CheckStateRole);
    updateSelectedCount();
}

// Sends the text to whichever page is showing. Contacts are reloaded with it directly; for the
// organisation, an empty text returns to the user's own department and any other text starts a
// member search.
void CWQConvGroupCreateDialog::onMemberSearch(QString text)
{
    text = text.trimmed();
    if (!m_orgPageShown) {
        m_contactSearchText = text;
        loadContactPage(text);
        return;
    }
    m_orgSearchText = text;
    if (text.isEmpty()) {
        showOrgStruct(0, false);
        return;
    }
    // Settles the visual flags before the search, because showSearchResults reads its ticks from
    // them. If row 0 is really checked, the other rows become visually checked as well; otherwise
    // each keeps a tick only if it was chosen by itself.
    bool reference = false;
    for (int row = 0; row < m_orgModel->rowCount(); ++row) {
        const quint64 id
            = m_orgModel->index(row, 0).data().toMap().value(QStringLiteral("structID")).toULongLong();
        const QString key = QString::number(id);
        if (row == 0) {
            reference = stateOf(id).value(kReally).toBool();
            continue;
        }
        const bool really = m_structStates.contains(key) && stateOf(id).value(kReally).toBool();
        storeState(id, really || reference, really);
    }
    if (CWQModuleReqOrg* org = CWQGroupServices::instance()->org())
        org->searchOrgMember(platId(), text, 1);
}

// Replaces the list with the people found. There is no department header in this mode, so row 0 is
// a person like the rest, and parentID holds the node's real parent, where showOrgStruct writes 0
// for people.
void CWQConvGroupCreateDialog::showSearchResults(const QVariantList& members)
{
    m_orgModel->clear();
    const quint64 uPlatId = platId();
    for (const QVariant& value : members) {
        CKLModelOrgMember member;
        member.fromMap(value.toMap());
        const std::unique_ptr<CKLModelOrgStruct> node(
            CKLOrganizaionDB::GetOrgStructByMemberID(uPlatId, qint64(member.memberId)));
        // A member without a node in the local tree cannot be placed or checked: left out.
        if (!node)
            continue;
        const quint64 id = quint64(node->id);
        if (!m_structStates.contains(QString::number(id)))
            storeState(id, false, false);
        m_orgModel->insertItems(m_orgModel->rowCount(),
            { QVariantMap { { QStringLiteral("name"), member.name }, { QStringLiteral("structID"), id },
                { QStringLiteral("parentID"), quint64(node->parentId) },
                { QStringLiteral("memberID"), quint64(member.memberId) },
                { QStringLiteral("photoResId"), member.photoResId },
                { QStringLiteral("registered"), int(member.registered) },
                { QStringLiteral("isChecked"), stateOf(id).value(kVisually).toBool() } } });
    }
    // Judged by the rows added, not by the hits received, so the label also appears when each hit
    // was left out. showOrgStruct hides it again.
    lblOrgNoResult->setVisible(m_orgModel->rowCount() == 0);
}
