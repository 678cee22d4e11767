/*
 * Builds the page of a one-to-one conversation on CWQBaseChat by adding one button to the bar that
 * buildPaneForm returns. Both click handlers read the peer's id from the record at the time of the
 * click and pass it to a hook, one for the peer's card and one for the member picker.
 */
#include "chat/CWQPersonalChat.h"

#include "chat/CWQChatGroupHooks.h"

#include "core/CWQSettingsGlobal.h"
#include "records/ConversationRecords.h"
#include "shell/CWQShellHooks.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQLabel.h"

#include <QHBoxLayout>
#include <QPushButton>

CWQPersonalChat::CWQPersonalChat(CWQModelChatItem* record)
{
    QHBoxLayout* bar = buildPaneForm(
        QStringLiteral("CWQPersonalChat"), record, QStringLiteral(":/images/chat_persional.png"));
    personalName->m_elideMode = Qt::ElideRight;
    btnAddPerson = new QPushButton(personalPhoto->parentWidget());
    btnAddPerson->setObjectName(QStringLiteral("btnAddPerson"));
    btnAddPerson->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    btnAddPerson->setMinimumSize(scaledPixels(40), scaledPixels(40));
    btnAddPerson->setFlat(true);
    bar->addWidget(btnAddPerson);
    connect(personalPhoto, &QPushButton::clicked, this, &CWQPersonalChat::on_personalPhoto_clicked);
    connect(btnAddPerson, &QPushButton::clicked, this, &CWQPersonalChat::on_btnAddPerson_clicked);
}

// The card hook is optional: while it is not set, a click does nothing.
void CWQPersonalChat::on_personalPhoto_clicked()
{
    // The peer's full card in the shared card dialog; the dialog id is the peer's user id.
    if (CWQShellHooks::instance().showPersonalCard)
        CWQShellHooks::instance().showPersonalCard(getChatItem()->dialogId);
}

void CWQPersonalChat::on_btnAddPerson_clicked()
{
    // A new group with the peer already chosen.
    CWQChatGroupHooks::instance().openMemberPicker(1, { getChatItem()->dialogId }, {});
}

// The base class enters first, then the header is filled. The name is read on each entry, so a
// changed name shows the next time.
void CWQPersonalChat::enterChat(bool restoreDraft)
{
    CWQBaseChat::enterChat(restoreDraft);
    showHeader(getChatItem()->name, restoreDraft);
}
