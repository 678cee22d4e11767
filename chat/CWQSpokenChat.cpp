/*
 * Runs the page of a public account, whose menu bar is built from a map describing its buttons.
 * loadMenu takes that map from the JSON text kept in the conversation record or asks the server,
 * whose answer reaches buildMenu through onNotifyRefresh. actionOf reduces an entry to a type, a
 * data string and a flag, and both plain buttons and sub-menu choices end in onBtnClicked, which
 * acts on the type. Work-app accounts are the exception: their buttons only show a notice. The
 * login name that click events carry is looked up separately from the menu.
 */
#include "chat/CWQSpokenChat.h"

#include "chat/CWQChatListServices.h"
#include "chat/CWQGongHaoButton.h"
#include "chat/MsgHtml.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "records/ConversationRecords.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQLabel.h"

#include <QHBoxLayout>
#include <QJsonDocument>
#include <QMenu>
#include <QUrl>

CWQSpokenChat::CWQSpokenChat(CWQModelChatItem* record)
{
    QHBoxLayout* bar
        = buildPaneForm(QStringLiteral("CWQSpokenChat"), record, QStringLiteral(":/images/chat_gonghao.png"));
    spokenChatToolWidget = new QWidget(personalPhoto->parentWidget());
    spokenChatToolWidget->setObjectName(QStringLiteral("spokenChatToolWidget"));
    auto* buttons = new QHBoxLayout(spokenChatToolWidget);
    buttons->setSpacing(scaledPixels(8));
    buttons->setContentsMargins(0, scaledPixels(10), 0, scaledPixels(10));
    bar->addWidget(spokenChatToolWidget);

    // loadMenu needs the account id and the tool widget, and its queries are answered through
    // onNotifyRefresh, so the id, the widget and the connection all come before it.
    accountId = record->dialogId;
    connect(
        CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this, &CWQSpokenChat::onNotifyRefresh);
    loadMenu();
}

void CWQSpokenChat::enterChat(bool restoreDraft)
{
    CWQBaseChat::enterChat(restoreDraft);
    showHeader(getChatItem()->name, restoreDraft);
}

void CWQSpokenChat::loadMenu()
{
    CWQChatListServices* services = CWQChatListServices::instance();
    const quint64 uPlatId = services->currentUPlatId();
    if (!paneRecord->menuJson.isEmpty())
        // A text that does not parse gives an empty bar, and the server is not asked again.
        buildMenu(QJsonDocument::fromJson(paneRecord->menuJson.toUtf8()).toVariant().toMap());
    else
        services->queryGongHaoAccountUI(uPlatId, accountId);

    // The login name is taken from what the services already know; otherwise a query is sent and
    // onNotifyRefresh fills it in.
    bool found = false;
    const QString loginName = services->spokespersonLoginName(uPlatId, accountId, &found);
    if (found)
        accountLoginName = loginName;
    else
        services->querySpokespersonByUserUniIds(
            uPlatId, QStringList { accountId }, CWQChatListServices::workAppDialogs().contains(accountId));
}

// Expects a map "menu" holding a list "button". A missing level reads as empty, so the old buttons
// go and the bar stays empty.
void CWQSpokenChat::buildMenu(const QVariantMap& definition)
{
    clearMenu();
    const QVariantList entries
        = definition.value(QStringLiteral("menu")).toMap().value(QStringLiteral("button")).toList();
    for (const QVariant& entry : entries)
        addMenuButton(entry.toMap());
}

void CWQSpokenChat::clearMenu()
{
    // An update may come while a button's menu runs its loop inside the button's press: the
    // buttons leave the bar now and go later; the open menu closes and reports nothing.
    const auto buttons = spokenChatToolWidget->findChildren<CWQGongHaoButton*>();
    for (CWQGongHaoButton* button : buttons) {
        spokenChatToolWidget->layout()->removeWidget(button);
        // The button outlives this call, and its press handler emits clicked once the menu's loop
        // has ended; without the disconnect that late signal would still reach the page.
        button->disconnect(this);
        if (QMenu* menu = button->menu()) {
            menu->disconnect(this);
            menu->hide();
        }
        button->hide();
        button->deleteLater();
    }
}

// The type decides which key holds the data: "key" for click, "url" for view. For other types,
// such as input, the data is cleared. A missing flag counts as 0.
void CWQSpokenChat::actionOf(const QVariantMap& entry, QString* type, QString* data, int* flag)
{
    *type = entry.value(QStringLiteral("type")).toString();
    if (*type == QLatin1String("click"))
        *data = entry.value(QStringLiteral("key")).toString();
    else if (*type == QLatin1String("view"))
        *data = entry.value(QStringLiteral("url")).toString();
    else
        data->clear();
    *flag = entry.value(QStringLiteral("flag"), 0).toInt();
}

void CWQSpokenChat::addMenuButton(const QVariantMap& entry)
{
    auto* button = new CWQGongHaoButton;
    button->setText(entry.value(QStringLiteral("name")).toString());
    spokenChatToolWidget->layout()->addWidget(button);
    // For these accounts the entry's action and sub-menu are not read at all; whatever the button
    // stands for, it shows the notice.
    if (CWQChatListServices::workAppDialogs().contains(paneRecord->dialogId)) {
        connect(button, &CWQGongHaoButton::clicked, this, &CWQSpokenChat::showWait);
        return;
    }
    const QVariantList subEntries = entry.value(QStringLiteral("sub_button")).toList();
    if (!subEntries.isEmpty()) {
        // The press that opens the menu does nothing else.
        button->setButtonData(QString(), entry.value(QStringLiteral("name")).toString(), 0);
        // setMenu does not take ownership, so the button is made the menu's parent and the two are
        // deleted together. Each action carries its whole entry for onMenuTriggered to read.
        auto* menu = new QMenu(button);
        for (const QVariant& sub : subEntries) {
            const QVariantMap subEntry = sub.toMap();
            menu->addAction(subEntry.value(QStringLiteral("name")).toString())->setData(subEntry);
        }
        connect(menu, &QMenu::triggered, this, &CWQSpokenChat::onMenuTriggered);
        button->setMenu(menu);
    } else {
        QString type, data;
        int flag = 0;
        actionOf(entry, &type, &data, &flag);
        button->setButtonData(type, data, flag);
    }
    connect(button, &CWQGongHaoButton::clicked, this, &CWQSpokenChat::onBtnClicked);
}

void CWQSpokenChat::onMenuTriggered(QAction* action)
{
    QString type, data;
    int flag = 0;
    actionOf(action->data().toMap(), &type, &data, &flag);
    onBtnClicked(type, data, flag);
}

void CWQSpokenChat::openView(CWQChatListServices* services, const QString& address, int flag)
{
    // A menu entry is the account's own text: it follows the rule of the page's web links.
    const quint64 uPlatId = services->currentUPlatId();
    // An entry with flag 1 asks for 100. The answer is 100 for the platform's own server, 0 for
    // another web address, and -1 for a refused one, which is not opened.
    const int allowed = MsgHtml::allowedOpenFlag(uPlatId, QUrl(address), flag * 100);
    if (allowed >= 0)
        services->openWebPage(uPlatId, allowed, address);
}

// An unknown or empty type matches no branch and does nothing; buttons with a sub-menu rely on
// this, as they report an empty type when pressed.
void CWQSpokenChat::onBtnClicked(const QString& sType, const QString& sData, int flag)
{
    CWQChatListServices* services = CWQChatListServices::instance();
    if (sType == QLatin1String("click"))
        services->sendGongHaoAccountClickEvent(services->currentUPlatId(), accountLoginName,
            CWQSettingsGlobal::instance()->getLoginMobile(), sData);
    else if (sType == QLatin1String("view"))
        openView(services, sData, flag);
    else if (sType == QLatin1String("input"))
        services->openFeedback();
}

void CWQSpokenChat::showWait()
{
    CWQChatListServices::instance()->showMessageBox(tr("PC is developing, please wait..."));
}

// Menu answers name their account in statDesc, so a page ignores those meant for other accounts.
// Failed or empty answers leave the present menu and login name as they are.
void CWQSpokenChat::onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode,
    const QString& statDesc, const QVariantMap& retData)
{
    if (uPlatId != CWQChatListServices::instance()->currentUPlatId() || statCode != 0 || retData.isEmpty())
        return;
    if (type == WQNR::NOTIFY_REFRESH_QUERY_PUBLIC_ACCOUNT_UI) {
        if (statDesc == paneRecord->dialogId)
            buildMenu(retData);
    } else if (type == WQNR::NOTIFY_REFRESH_QUERY_SPOKESPERSON_BYUSERUNIIDS) {
        const QVariantList ids = retData.value(QStringLiteral("dialogModify")).toList();
        const QVariantList people = retData.value(QStringLiteral("spokenPerson")).toList();
        // The two lists run in parallel: if the account is the second id, its record is the second
        // person. The loop stops at the shorter list, and the first match wins.
        for (int i = 0; i < ids.size() && i < people.size(); ++i) {
            if (ids.at(i).toString() != accountId)
                continue;
            CWQModelSpokesperson person;
            person.fromMap(people.at(i).toMap());
            accountLoginName = person.loginName;
            break;
        }
    }
}
