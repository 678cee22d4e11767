// The member picker's count line against the granted capacity, its confirmation per mode
// and the server's replies to its own requests.
#include "groups/CWQConvGroupCreateDialog.h"

#include "groups/CWQAudioConManagerWidget.h"
#include "groups/CWQGroupNoticeHooks.h"
#include "groups/CWQGroupServices.h"
#include "groups/CWQGroupWindows.h"

#include "contacts/CWQColTableModel.h"
#include "core/CWQNotifyCenter.h"
#include "modules/CWQModuleReqAudio.h"
#include "modules/CWQModuleReqConvGroup.h"
#include "modules/CWQModuleReqOrg.h"
#include "records/CKLModelOrg.h"
#include "records/CWQModelAudioCon.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableView>

namespace {

const int kGroupModeFree = 3;

// Compares position by position, so [5, 7] and [7, 5] count as different. Ids are compared as
// text, which lets a numeric id from a reply match the string form that updateSelectedCount
// stores.
bool sameIds(const QVariantList& a, const QVariantList& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a.at(i).toString() != b.at(i).toString())
            return false;
    return true;
}

// In the chosen rows, type 1 marks a department; a row without a type reads as 0 and is treated as
// a person. This numbering is separate from the type 2 that departmentEntry writes for the
// requests.
bool isDepartment(const QVariantMap& row)
{
    return row.value(QStringLiteral("type")).toInt() == 1;
}

} // namespace

// Returns copies in list order, so a caller can keep working on the result while the model
// changes. Repeated and already existing entries are still in it; each caller filters as it needs.
QVariantList CWQConvGroupCreateDialog::chosenRows() const
{
    QVariantList rows;
    for (int row = 0; row < m_chosenModel->rowCount(); ++row)
        rows.append(m_chosenModel->index(row, 0).data());
    return rows;
}

// The id is sent as decimal text. Two rows of one department give equal maps as long as their
// names agree, and createGroup relies on that equality to drop repeats.
QVariantMap CWQConvGroupCreateDialog::departmentEntry(const QVariantMap& row) const
{
    return { { QStringLiteral("groupId"),
                 QString::number(row.value(QStringLiteral("structId")).toULongLong()) },
        { QStringLiteral("name"), row.value(QStringLiteral("name")).toString() },
        { QStringLiteral("type"), 2 },
        { QStringLiteral("orgId"), CWQGroupServices::instance()->currentOrgId() },
        { QStringLiteral("orgType"), 0 } };
}

// Persons are counted here, but the size of departments has to come from the server. When the set
// of departments changes, the function stops after sending the query, and the reply handler in
// onNotifyRefresh finishes the job through updateCountLabel. With unchanged departments the last
// known size is used again.
void CWQConvGroupCreateDialog::updateSelectedCount()
{
    // A person or department that stands twice in the list is counted once.
    QSet<QString> persons;
    QVariantList structIds;
    for (const QVariant& value : chosenRows()) {
        const QVariantMap row = value.toMap();
        if (isDepartment(row)) {
            const QString id = QString::number(row.value(QStringLiteral("structId")).toULongLong());
            if (!structIds.contains(id))
                structIds.append(id);
        } else if (!row.value(QStringLiteral("alreadyExisting")).toBool()) {
            // People already there are left out because updateCountLabel adds existingCount
            // itself; counting them here would count them twice.
            persons.insert(row.value(QStringLiteral("userUniId")).toString());
        }
    }
    m_chosenPersonCount = persons.size();
    // The comparison must come before the new list is stored. The stored list then serves as the
    // key for the reply: a count whose ids differ from m_countedStructIds is ignored.
    const bool same = sameIds(structIds, m_countedStructIds);
    m_countedStructIds = structIds;
    if (!same && !structIds.isEmpty()) {
        CWQGroupServices* services = CWQGroupServices::instance();
        if (CWQModuleReqOrg* org = services->org()) {
            // Until the count comes back the total is not known: nothing may be confirmed.
            m_structCountKnown = false;
            btnCreateGroup->setEnabled(false);
            org->countVisibleOrgMemberMobiles(services->currentPlatId(), structIds);
            return;
        }
    }
    // Removing the last department needs no query. A late count for the former departments no
    // longer matches the empty list, so it cannot bring the old number back.
    if (structIds.isEmpty()) {
        m_chosenStructMemberCount = 0;
        m_structCountKnown = true;
    }
    updateCountLabel(m_chosenStructMemberCount + m_chosenPersonCount);
}

// The argument holds only the newly chosen people, without the existing ones. With capacity 50 and
// existingCount 48, two chosen give "50" and an enabled button, while three give 51 and disable
// it. Zero chosen also disables it.
void CWQConvGroupCreateDialog::updateCountLabel(int chosen)
{
    lblGroupCreateChooseCount->setText(tr("max member count:") + QString::number(m_capacity)
        + tr(",  already count:") + QString::number(existingCount + chosen));
    // Covers a granted capacity of 0 as well as the field's initial -1.
    if (m_capacity < 1) {
        // Once for the set-up: the picker closes when the box does.
        if (!m_noAuthorityShown) {
            // Set before the box opens, so that another count update while it is showing does not
            // put up a second one.
            m_noAuthorityShown = true;
            tell(tr("No authority"), [this] { close(); });
        }
        btnCreateGroup->setEnabled(false);
        return;
    }
    // The test of m_waitingFor keeps a count update that arrives during a request from enabling
    // the button and letting the same request go out twice.
    btnCreateGroup->setEnabled(
        m_structCountKnown && chosen >= 1 && existingCount + chosen <= m_capacity && m_waitingFor == 0);
}

// Joins the names in list order and cuts the last one that fits. With a one-character separator,
// names of 20 and 15 characters give 20 + 1 + 9 = 30. The limit holds for separators of up to two
// characters, since one is still appended at length 28.
QString CWQConvGroupCreateDialog::automaticName(const QVariantList& rows, const QString& separator)
{
    QString name;
    for (int i = 0; i < rows.size(); ++i) {
        const QString part = rows.at(i).toMap().value(QStringLiteral("name")).toString();
        if (name.size() < 30)
            name += part.left(qMin(part.size(), 30 - name.size()));
        // At length 29 or more no separator is added, so the name does not end in one merely
        // because the space ran out.
        if (name.size() < 29 && i != rows.size() - 1)
            name += separator;
    }
    return name;
}

// Has to be called before the request is sent. Should the answer arrive while the request call is
// still running, onNotifyRefresh would otherwise find no matching wait and drop it.
void CWQConvGroupCreateDialog::waitFor(int replyCode)
{
    m_waitingFor = replyCode;
}

// The wait is cleared first because updateCountLabel keeps the confirming button disabled as long
// as m_waitingFor is set.
void CWQConvGroupCreateDialog::endWait()
{
    m_waitingFor = 0;
    enableControls();
}

// Sorts the chosen rows into persons, plain user ids and departments, then acts by mode. The
// controls are locked at the start; a matching reply unlocks them through endWait, and so does
// declining a question, while other paths end by closing the picker.
void CWQConvGroupCreateDialog::on_btnCreateGroup_clicked()
{
    lockControls();
    CWQGroupServices* services = CWQGroupServices::instance();
    const quint64 uPlatId = services->currentPlatId();
    const QVariantList rows = chosenRows();
    QStringList userIds;
    QVariantList departments;
    QVariantList persons;
    QSet<QString> seen;
    for (const QVariant& value : rows) {
        const QVariantMap row = value.toMap();
        // Repeated choices go to the server once.
        const QString key = isDepartment(row)
            ? QStringLiteral("s") + QString::number(row.value(QStringLiteral("structId")).toULongLong())
            : QStringLiteral("u") + row.value(QStringLiteral("userUniId")).toString();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        if (isDepartment(row)) {
            departments.append(departmentEntry(row));
            continue;
        }
        // Who is there already is listed to be seen, never sent again.
        const QString userUniId = row.value(QStringLiteral("userUniId")).toString();
        // The id list is consulted as well as the flag, so a row that lacks the flag is still left
        // out when its id belongs to an existing member.
        if (row.value(QStringLiteral("alreadyExisting")).toBool() || m_existingIds.contains(userUniId))
            continue;
        userIds.append(userUniId);
        persons.append(QVariantMap { { QStringLiteral("name"), row.value(QStringLiteral("name")) },
            { QStringLiteral("userUniId"), row.value(QStringLiteral("userUniId")) },
            { QStringLiteral("phoneNumber"), row.value(QStringLiteral("phoneNumber")) } });
    }
    switch (m_mode) {
    case CWQGroupWindows::PickAddToGroup:
        if (CWQModuleReqConvGroup* module = services->convGroup()) {
            waitFor(WQNR::NOTIFY_REFRESH_CONVGROUP_ADDMEMBER);
            module->addMembersNew(uPlatId, m_dialogId, userIds, departments);
        }
        break;
    case CWQGroupWindows::PickNotice: {
        if (rows.isEmpty()) {
            tell(
                tr("Please select items."),
                [this] {
                    for (QWidget* widget : std::initializer_list<QWidget*> {
                             btnCreateGroup, tvContactSelect, tvOrganizationSelect, tvSelectedMember })
                        widget->setEnabled(true);
                },
                tr("Hint"));
            break;
        }
        // Built from the rows rather than from persons, because the composer also gets the people
        // marked as already existing, together with their type.
        QVariantList members;
        for (const QVariant& value : rows) {
            const QVariantMap row = value.toMap();
            if (!isDepartment(row))
                members.append(
                    QVariantMap { { QStringLiteral("userUniId"), row.value(QStringLiteral("userUniId")) },
                        { QStringLiteral("type"), row.value(QStringLiteral("type")) } });
        }
        hide();
        // The composer from an earlier confirmation is passed in and may be returned again, so
        // going back to the picker and confirming once more can update the same window.
        QWidget* composer = CWQGroupNoticeHooks::instance().openNoticeComposer(
            m_noticeComposer, members, departments, m_chosenStructMemberCount + m_chosenPersonCount);
        // Connect only for a composer not seen before; a second connection to the same one would
        // run closeNoticeEditorDialog twice when it is destroyed.
        if (composer && composer != m_noticeComposer) {
            m_noticeComposer = composer;
            connect(composer, &QObject::destroyed, this, &CWQConvGroupCreateDialog::closeNoticeEditorDialog);
        }
        // Without a composer the picker stays, so the choice is not lost.
        if (!composer)
            show();
        enableControls();
        break;
    }
    case CWQGroupWindows::PickConference: {
        const QString title
            = leCreateGroupName->text().isEmpty() ? tr("Vokara Audio Conference") : leCreateGroupName->text();
        // The current user takes part in the conference without having been chosen, and is
        // identified by id alone.
        persons.append(QVariantMap { { QStringLiteral("userUniId"), services->currentUserUniId() } });
        if (CWQModuleReqAudio* module = services->audio()) {
            waitFor(WQNR::NOTIFY_REFRESH_CREATE_AUDIO_CON);
            module->createAudioCon(uPlatId, title, m_payAccount, persons, departments);
        }
        break;
    }
    case CWQGroupWindows::PickConferenceMembers: {
        const qint64 conId = m_extraData.value(QStringLiteral("conId")).toLongLong();
        // Happens when every chosen row was there already: nothing is left to invite, so the
        // picker closes without a request.
        if (persons.isEmpty() && departments.isEmpty()) {
            close();
            break;
        }
        if (CWQModuleReqAudio* module = services->audio()) {
            waitFor(WQNR::NOTIFY_REFRESH_INVITE_AUDIO_CON_MEMBER);
            module->inviteAudioConMember(uPlatId, conId, persons, departments, 0);
        }
        break;
    }
    // These modes do not use the lists collected above. createGroup builds its own, because a new
    // group also needs the people marked as already existing.
    case CWQGroupWindows::PickCreateGroup:
    case CWQGroupWindows::PickForward:
        confirmCreateGroup();
        break;
    default:
        break;
    }
}

// One distinct person does not make a group: that case leads to the direct conversation, or to
// forwarding to that person. A department or a second distinct person makes it a group. Rows A, A
// count as one person; rows A, B or a single department count as several.
void CWQConvGroupCreateDialog::confirmCreateGroup()
{
    CWQGroupServices* services = CWQGroupServices::instance();
    const quint64 uPlatId = services->currentPlatId();
    const QVariantList rows = chosenRows();
    QSet<QString> ids;
    bool several = false;
    for (const QVariant& value : rows) {
        const QVariantMap row = value.toMap();
        ids.insert(isDepartment(row) ? QString() : row.value(QStringLiteral("userUniId")).toString());
        if (isDepartment(row) || ids.size() >= 2) {
            several = true;
            break;
        }
    }
    if (!several && !rows.isEmpty()) {
        const QVariantMap row = rows.first().toMap();
        const QString userUniId = row.value(QStringLiteral("userUniId")).toString();
        // A direct conversation uses the person's own id as dialogId and dialogType 2, whereas a
        // newly created group is forwarded to with its new id and dialogType 0.
        if (m_mode == CWQGroupWindows::PickCreateGroup)
            CWQNotifyCenter::instance()->wqNotifyRefresh(uPlatId, WQNR::NOTIFY_SHOW_DIALOG_DETAIL, 0,
                userUniId,
                { { QStringLiteral("dialogId"), userUniId }, { QStringLiteral("dialogType"), 2 },
                    { QStringLiteral("name"), row.value(QStringLiteral("name")) },
                    { QStringLiteral("resId"), row.value(QStringLiteral("photoResId")) },
                    { QStringLiteral("isVerified"), false } });
        // Without extra data there is no message to forward, so the work is done once the
        // conversation has been announced.
        if (m_extraData.isEmpty()) {
            close();
            return;
        }
        // The picker closes itself (deleteLater) on some answers, which may come meanwhile.
        ask(
            tr("Hint"), tr("Sure to send to:") + row.value(QStringLiteral("name")).toString(),
            [this, row, userUniId, uPlatId] {
                // Only the target fields are replaced; whatever else m_extraData carries goes on
                // to the receiver of the notification unchanged.
                m_extraData.insert(QStringLiteral("name"), row.value(QStringLiteral("name")));
                m_extraData.insert(QStringLiteral("resId"), row.value(QStringLiteral("photoResId")));
                m_extraData.insert(QStringLiteral("dialogId"), userUniId);
                m_extraData.insert(QStringLiteral("dialogType"), 2);
                CWQNotifyCenter::instance()->wqNotifyRefresh(
                    uPlatId, WQNR::NOTIFY_FORWARD_MSG, 0, QString(), m_extraData);
                close();
            },
            [this] { enableControls(); });
        return;
    }
    // Forwarding to several people first creates a group, so the user is asked before anything is
    // sent. Plain creation goes ahead without a question.
    if (m_mode == CWQGroupWindows::PickForward) {
        ask(
            tr("Hint"), tr("Sure to send to"), [this] { createGroup(); }, [this] { enableControls(); });
        return;
    }
    createGroup();
}

// Collects its members afresh from the rows, sends the request and leaves the rest to the
// NOTIFY_REFRESH_CONVGROUP_CREATE reply, which closes the picker or shows the error.
void CWQConvGroupCreateDialog::createGroup()
{
    CWQGroupServices* services = CWQGroupServices::instance();
    const quint64 uPlatId = services->currentPlatId();
    const QVariantList rows = chosenRows();
    // A typed name wins; the automatic one is made from all rows, departments included.
    const QString name
        = leCreateGroupName->text().isEmpty() ? automaticName(rows, tr(",")) : leCreateGroupName->text();
    QStringList userIds;
    QVariantList departments;
    QSet<QString> seen;
    for (const QVariant& value : rows) {
        const QVariantMap row = value.toMap();
        if (isDepartment(row)) {
            const QVariantMap entry = departmentEntry(row);
            // The whole entry is compared, name included, not just the id.
            if (!departments.contains(entry))
                departments.append(entry);
            continue;
        }
        const QString id = row.value(QStringLiteral("userUniId")).toString();
        if (!seen.contains(id))
            userIds.append(id);
        seen.insert(id);
    }
    const QString self = services->currentUserUniId();
    // The creator must be a member too, and is added at the end unless already among the chosen
    // people.
    if (!seen.contains(self))
        userIds.append(self);
    if (CWQModuleReqConvGroup* module = services->convGroup()) {
        waitFor(WQNR::NOTIFY_REFRESH_CONVGROUP_CREATE);
        module->createConvgroupNew(uPlatId, name, kGroupModeFree, m_payAccount, userIds, departments);
    }
}

// The round number is copied when the question is asked and compared when the answer comes. If a
// box opened in round 4 is answered after a new set-up has made it round 5, nothing runs, so an
// old answer cannot close or alter the new selection. An empty answer stays an empty function.
std::function<void()> CWQConvGroupCreateDialog::inThisRound(std::function<void()> answer)
{
    if (!answer)
        return {};
    return [this, round = m_round, answer = std::move(answer)] {
        if (round == m_round)
            answer();
    };
}

void CWQConvGroupCreateDialog::tell(const QString& text, std::function<void()> closed, const QString& title)
{
    CWQGroupServices::instance()->messageBox(title, text, false, this, inThisRound(std::move(closed)));
}

void CWQConvGroupCreateDialog::ask(const QString& title, const QString& text, std::function<void()> confirmed,
    std::function<void()> cancelled)
{
    CWQGroupServices::instance()->messageBox(
        title, text, true, this, inThisRound(std::move(confirmed)), inThisRound(std::move(cancelled)));
}

// The question is picked by using m_mode as the index, so the order of the texts must follow the
// mode numbers: entry 2 asks about adding members, entry 4 about the notice. Any mode outside 1 to
// 6 asks with an empty text. Declining leaves everything as it is.
void CWQConvGroupCreateDialog::onBtnCloseClicked()
{
    static const char* const questions[] = { "", QT_TR_NOOP("Are you sure to cancel creating group?"),
        QT_TR_NOOP("Are you sure to cancel add member?"), QT_TR_NOOP("Are you sure to cancel forward msg?"),
        QT_TR_NOOP("Are you sure to cancel creating notice?"),
        QT_TR_NOOP("Are you sure to cancel creating conference?"),
        QT_TR_NOOP("Are you sure to cancel add member?") };
    const QString question = m_mode > 0 && m_mode <= 6 ? tr(questions[m_mode]) : QString();
    ask(QString(), question,
        [this] {
            // The composer is dealt with before the mode goes idle. If it is visible it survives
            // and stays connected, and its later destruction finds the mode already changed.
            if (m_mode == CWQGroupWindows::PickNotice) {
                deleteHiddenNoticeComposer();
                m_mode = CWQGroupWindows::PickIdle;
            }
            close();
        },
        {});
}

void CWQConvGroupCreateDialog::closeNoticeEditorDialog()
{
    m_noticeComposer = nullptr;
    // A picker that meanwhile serves another purpose keeps it.
    if (m_mode == CWQGroupWindows::PickNotice)
        m_mode = CWQGroupWindows::PickIdle;
}

// The connection is cut while the pointer still names the sender. If it remained, destroying the
// old composer during a later notice round would set that round to idle.
void CWQConvGroupCreateDialog::forgetNoticeComposer()
{
    if (m_noticeComposer)
        disconnect(
            m_noticeComposer, &QObject::destroyed, this, &CWQConvGroupCreateDialog::closeNoticeEditorDialog);
    m_noticeComposer = nullptr;
}

void CWQConvGroupCreateDialog::deleteHiddenNoticeComposer()
{
    // A local copy is needed because forgetNoticeComposer clears the member before the deletion is
    // scheduled. A visible composer is still in use and is left alone.
    QWidget* composer = m_noticeComposer;
    if (!composer || composer->isVisible())
        return;
    forgetNoticeComposer();
    composer->deleteLater();
}

// Fills in photo, name and registration state of an already existing member once the card arrives.
// The id leaves m_cardRequests only when a row has been completed, after which further cards for
// that person are ignored.
void CWQConvGroupCreateDialog::applyCard(const QVariantMap& retData)
{
    const QString id = retData.value(QStringLiteral("userUniId")).toString();
    const QVariantList cards = retData.value(QStringLiteral("orgMembers")).toList();
    // Only the cards this picker asked for complete its rows.
    if (!m_cardRequests.contains(id) || cards.isEmpty())
        return;
    const CKLModelOrgMember member = cards.first().value<CKLModelOrgMember>();
    const CKLModelOrgMember* card = &member;
    for (int row = 0; row < m_chosenModel->rowCount(); ++row) {
        QVariantMap map = m_chosenModel->index(row, 0).data().toMap();
        if (map.value(QStringLiteral("userUniId")).toString() != id
            || !map.value(QStringLiteral("alreadyExisting")).toBool())
            continue;
        map.insert(QStringLiteral("photoResId"), card->photoResId);
        map.insert(QStringLiteral("name"), card->name);
        map.insert(QStringLiteral("registered"), int(card->registered));
        // The row is replaced by removing it and inserting the new map at the same index, which
        // keeps its place in the list. The search ends right after, as only the first matching row
        // is completed.
        m_chosenModel->removeRows(row, 1);
        m_chosenModel->insertItems(row, { map });
        m_cardRequests.remove(id);
        return;
    }
}

// Notifications also arrive for requests made elsewhere, so each case first checks whether the
// answer concerns this picker, for example by dialog id, keyword, department list or awaited reply
// code. Replies to its own requests call endWait before looking at the status, so the controls
// come back on failure too.
void CWQConvGroupCreateDialog::onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode,
    const QString& statDesc, const QVariantMap& retData)
{
    CWQGroupServices* services = CWQGroupServices::instance();
    if (uPlatId != services->currentPlatId())
        return;
    const bool groupModes = m_mode == 1 || m_mode == 3 || m_mode == 5 || m_mode == 6;
    switch (type) {
    case WQNR::NOTIFY_REFRESH_ORG_QUERY_STRUCT_DETAIL: {
        const QVariantList ids = retData.value(QStringLiteral("listStructId")).toList();
        // Only the first id of the reply is compared with the department on display. The redraw
        // passes on its stored check state, so the refresh does not lose the tick.
        if (!ids.isEmpty() && quint64(ids.first().toLongLong()) == m_currentStructId)
            showOrgStruct(m_currentStructId,
                structState(m_currentStructId).value(QStringLiteral("visuallyChecked")).toBool());
        return;
    }
    case WQNR::NOTIFY_REFRESH_ORG_SEARCH_ORG_MEMBER:
        // Answers to an earlier keyword are dropped: after "an" has been extended to "ann", the
        // late result for "an" no longer matches the search text.
        if (retData.value(QStringLiteral("keyword")).toString() == m_orgSearchText
            && retData.value(QStringLiteral("type")).toInt() == 1
            && retData.contains(QStringLiteral("memberIdList")))
            showSearchResults(retData.value(QStringLiteral("memberIdList")).toList());
        return;
    case WQNR::NOTIFT_REFRESH_QUERT_MEMBERORGAUTHORITY: {
        const QVariantList items = retData.value(QStringLiteral("authorityItems")).toList();
        if (statCode != 0 || retData.value(QStringLiteral("dialogId")).toString() != m_dialogId
            || items.isEmpty())
            return;
        // Conferences and groups have separate limits in the same reply. If the wanted item is not
        // listed, m_capacity keeps its value.
        const QString wanted = m_mode == 5 || m_mode == 6 ? QStringLiteral("audioConCapacity")
                                                          : QStringLiteral("qunChatCapacity");
        for (const QVariant& item : items) {
            const QVariantMap map = item.toMap();
            if (map.value(QStringLiteral("itemName")).toString() == wanted) {
                m_capacity = map.value(QStringLiteral("itemValue")).toInt();
                break;
            }
        }
        updateSelectedCount();
        return;
    }
    case WQNR::NOTIFY_REFRESH_COUNT_VISIBLE_ORG_MEMBER_MOBILES:
        // Drops counts for an outdated choice. If department 12 was asked about and 15 was added
        // meanwhile, the reply for [12] does not match [12, 15] and the newer one is awaited.
        if (!sameIds(retData.value(QStringLiteral("structIdList")).toList(), m_countedStructIds))
            return;
        if (statCode != 0) {
            // The departments' size is unknown: the line shows what is known, nothing may be confirmed.
            m_structCountKnown = false;
            updateCountLabel(m_chosenPersonCount);
            return;
        }
        m_structCountKnown = true;
        m_chosenStructMemberCount = retData.value(QStringLiteral("count")).toInt();
        updateCountLabel(m_chosenPersonCount + m_chosenStructMemberCount);
        return;
    case WQNR::NOTIFY_REFRESH_CONVGROUP_ADDMEMBER:
        // Only the answer to this picker's own request, for its group, ends the wait.
        if (m_waitingFor != type || retData.value(QStringLiteral("dialogId")).toString() != m_dialogId)
            return;
        endWait();
        if (statCode != 0) {
            // The count is refreshed after the box is closed, which decides anew whether the
            // unchanged selection may be confirmed again.
            tell(statDesc, [this] { updateSelectedCount(); });
            return;
        }
        close();
        return;
    case WQNR::NOTIFY_REFRESH_QUERY_CONTACT_LIST:
        if ((m_mode == 0 || m_mode == 2 || m_mode == 4) && statCode == 0)
            loadContactPage(QString());
        return;
    case WQNR::NOTIFY_REFRESH_QUERY_PAYACCOUNT_LIST: {
        if (!groupModes)
            return;
        const QVariantList accounts = retData.value(QStringLiteral("payAccount")).toList();
        // The first account is kept for the later creation requests; an empty list clears an
        // account remembered from before.
        m_payAccount = accounts.isEmpty() ? QString() : accounts.first().toString();
        return;
    }
    case WQNR::NOTIFY_REFRESH_CONVGROUP_CREATE: {
        // Only the reply code can be checked here, since the id of the new group is first learned
        // from this reply.
        if (m_waitingFor != type)
            return;
        endWait();
        if (statCode != 0) {
            tell(statDesc, [this] { updateSelectedCount(); });
            return;
        }
        const QString dialogId = retData.value(QStringLiteral("dialogId")).toString();
        if (m_mode == CWQGroupWindows::PickCreateGroup)
            services->requestChatItem(dialogId);
        // A dialogId key in the extra data means that a message is waiting for its target. Its
        // value is overwritten with the id of the group just created before the forward is
        // announced.
        if (!m_extraData.isEmpty() && m_extraData.contains(QStringLiteral("dialogId"))) {
            m_extraData.insert(QStringLiteral("dialogId"), dialogId);
            m_extraData.insert(QStringLiteral("dialogType"), 0);
            CWQNotifyCenter::instance()->wqNotifyRefresh(
                uPlatId, WQNR::NOTIFY_FORWARD_MSG, 0, QString(), m_extraData);
        }
        close();
        return;
    }
    case WQNR::NOTIFY_REFRESH_QUERY_TARNCARDDETAIL:
        if (groupModes)
            applyCard(retData);
        return;
    case WQNR::NOTIFY_REFRESH_CREATE_AUDIO_CON: {
        if (m_waitingFor != type || retData.value(QStringLiteral("newGroup")).toInt() != 1)
            return;
        endWait();
        if (statCode != 0) {
            tell(statDesc, [this] { updateSelectedCount(); });
            return;
        }
        const QString dialogId = retData.value(QStringLiteral("dialogId")).toString();
        services->requestChatItem(dialogId);
        CWQModelAudioCon con;
        con.fromMap(retData.value(QStringLiteral("audioCon")).toMap());
        // The picker closes even when no conference window could be opened, as the conference
        // itself exists by then.
        if (CWQAudioConManagerWidget* window = CWQGroupWindows::openAudioConManagerDialog(dialogId)) {
            window->setAudioCon(&con, retData.value(QStringLiteral("qunMemberList")).toList(), true);
            window->showNormal();
            window->raise();
        }
        close();
        return;
    }
    // The conference id is compared with the one the invitation was sent for, so an answer about
    // another conference does not end the wait.
    case WQNR::NOTIFY_REFRESH_INVITE_AUDIO_CON_MEMBER:
        if (m_waitingFor != type || retData.value(QStringLiteral("opCode")).toInt() != 0
            || retData.value(QStringLiteral("conId")).toLongLong()
                != m_extraData.value(QStringLiteral("conId")).toLongLong())
            return;
        endWait();
        if (statCode != 0) {
            tell(statDesc, [this] { updateSelectedCount(); });
            return;
        }
        close();
        return;
    default:
        return;
    }
}
