// The favourites half of the Document page: the favourite messages in the conversations'
// message view, their menu (forward, remove), their links and the downloads they start.
#include "documents/tab/CWQDocAndFavListDlg.h"

#include "chat/CWQForwardMsgDialog.h"
#include "chat/MsgHtml.h"
#include "chat/MsgShowWidget.h"
#include "chat/MsgShowWidgetBase.h"
#include "core/CWQCommonFile.h"
#include "core/CWQCommonText.h"
#include "core/CWQGlobal.h"
#include "core/CWQRichMediaBounds.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "core/WQ.h"
#include "documents/tab/CWQDocumentsTabModules.h"
#include "modules/CWQModuleReqFavorite.h"
#include "modules/CWQModuleReqResource.h"
#include "records/CKLModelFavorite.h"
#include "records/CWQModelUserMessage.h"
#include "records/ContactRecords.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQShellHooks.h"
#include "shell/widgets/CWQAsk.h"
#include "store/CWQFavoriteDB.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QUrlQuery>
#include <QWebHistory>
#include <QWebPage>
#include <QWebView>

#include <memory>

namespace {

// The values travel as ints in the "type" entry of each menu action's data: the context menu
// writes them and onMsg_MenuTriggered reads them back.
enum MenuAction { ForwardAction = 4, RemoveAction = 6 };

} // namespace

// Hiding is a teardown: the view and the empty page are both given up, so the next call with true
// builds a new view and loads its page from the start. Showing again while a view exists only
// hides the placeholder.
void CWQDocAndFavListDlg::showFavoritesView(bool show)
{
    if (!show) {
        removeFavoritesView();
        removeEmptyFavoritesPage();
        m_placeholderLabel.show();
        return;
    }
    if (!m_favoriteView) {
        m_favoriteView = new MsgShowWidget(nullptr, 1);
        connect(m_favoriteView, &MsgShowWidget::signalContextMenuForMsgId, this,
            &CWQDocAndFavListDlg::on_messageView_signalContextMenuForMsgId);
        connect(m_favoriteView, &MsgShowWidget::signalClickedLink, this,
            &CWQDocAndFavListDlg::slotClickedFromWebkit);
        connect(m_favoriteView, &MsgShowWidget::signalCheckDisplayResId, this,
            &CWQDocAndFavListDlg::slotCheckDisplayRes);
        connect(m_favoriteView, &MsgShowWidget::signalWebkitInitFinished, this,
            &CWQDocAndFavListDlg::slotWebkitInitFinished);
        // Loading starts after the signals are connected, so the page's ready signal finds
        // slotWebkitInitFinished, where the favourites are asked for.
        loadFavoritesPage();
        m_rightLayout.addWidget(m_favoriteView);
    }
    m_placeholderLabel.hide();
}

void CWQDocAndFavListDlg::loadFavoritesPage()
{
    // With no history entry kept, the view has no earlier page to go back to.
    m_favoriteView->view()->page()->history()->setMaximumItemCount(0);
    m_favoriteView->view()->load(m_favoriteView->getIndexUrl());
}

// The early return keeps a second label out of the layout. The favourites view is not touched
// here, so callers deal with it themselves: renderFavorites hides it, handleFavorites removes it.
void CWQDocAndFavListDlg::showEmptyFavoritesPage()
{
    if (m_emptyFavoriteLabel)
        return;
    m_emptyFavoriteLabel = new QLabel;
    m_emptyFavoriteLabel->setAlignment(Qt::AlignCenter);
    m_emptyFavoriteLabel->setPixmap(CWQUtil::getPixmap(QStringLiteral(":/images/non-favoritemessage.png"),
        true, scaledPixels(123), scaledPixels(115), false));
    m_rightLayout.addWidget(m_emptyFavoriteLabel);
}

// The pointer is cleared at once, so the handlers treat the view as gone, while deleteLater keeps
// the object alive until control returns to the event loop and lets a signal still being emitted
// by it finish.
void CWQDocAndFavListDlg::removeFavoritesView()
{
    if (!m_favoriteView)
        return;
    m_rightLayout.removeWidget(m_favoriteView);
    m_favoriteView->hide();
    m_favoriteView->deleteLater();
    m_favoriteView = nullptr;
}

void CWQDocAndFavListDlg::removeEmptyFavoritesPage()
{
    if (!m_emptyFavoriteLabel)
        return;
    m_rightLayout.removeWidget(m_emptyFavoriteLabel);
    // Deletion is deferred, and a widget taken out of a layout stays visible, so the label has to
    // be hidden explicitly.
    m_emptyFavoriteLabel->hide();
    m_emptyFavoriteLabel->deleteLater();
    m_emptyFavoriteLabel = nullptr;
}

// Asks two sources: the favourites table for what is stored already, and the module for a renewal.
// Neither gives rows back here; messages reach renderFavorites through handleFavorites. The flag
// is not looked at, so both are asked even when it is false.
void CWQDocAndFavListDlg::slotWebkitInitFinished(bool)
{
    const quint64 uPlatId = CWQDocumentsTabModules::platId();
    if (CWQFavoriteDB* table = CWQDocumentsTabModules::favoriteTable())
        CWQFavoriteDB::getFavMsgsAsync(table, uPlatId, QString());
    if (auto* module = CWQDocumentsTabModules::favorites())
        module->queryFavorite(uPlatId);
}

// Works as a chain: a created favourite leads to a query, the query's response to a read of the
// table, and the messages that come with FAV_QUERY are rendered. Without a view everything is
// dropped, which loses nothing, because a new view asks for all favourites once its page is ready.
void CWQDocAndFavListDlg::handleFavorites(WQNR::NOTIFY_TYPE type, const QVariantMap& retData)
{
    if (!m_favoriteView)
        return;
    const quint64 uPlatId = CWQDocumentsTabModules::platId();
    switch (type) {
    case WQNR::NOTIFY_REFRESH_FAV_CREATE:
        if (auto* module = CWQDocumentsTabModules::favorites())
            module->queryFavorite(uPlatId);
        break;
    case WQNR::NOTIFY_REFRESH_FAV_RESP_QUERY:
        if (CWQFavoriteDB* table = CWQDocumentsTabModules::favoriteTable())
            CWQFavoriteDB::getFavMsgsAsync(table, uPlatId, QString());
        break;
    case WQNR::NOTIFY_REFRESH_FAV_QUERY:
        renderFavorites(retData.value(QStringLiteral("msgs")).toList());
        break;
    case WQNR::NOTIFY_REFRESH_FAV_REMOVE:
        m_favoriteView->removeMsg(retData.value(QStringLiteral("favoriteId")).toULongLong());
        // An empty body means the last favourite is gone. The view is then removed, not just
        // hidden, so the next click on Favorites goes through showFavoritesView and builds it
        // anew.
        if (!m_favoriteView->hasBodyText()) {
            removeFavoritesView();
            showEmptyFavoritesPage();
        }
        break;
    case WQNR::NOTIFY_REFRESH_RESP_GETCACHE: {
        if (retData.value(QStringLiteral("type")).toInt() != 1)
            break;
        const QString msgId = retData.value(QStringLiteral("msgId")).toString();
        const QVariant cache
            = CWQRichMediaBounds::articles(retData.value(QStringLiteral("cache")).toString());
        const QString contentType = retData.value(QStringLiteral("contentType")).toString();
        // An empty content type would convert to 0 and be compared like a real one, so it is ruled
        // out first; such an answer is treated as rich media.
        if (!contentType.isEmpty() && contentType.toInt() == WQ::MESSAGE_CONTENTTYPE_MAIL)
            m_favoriteView->updateMailCache(cache, msgId);
        else
            m_favoriteView->updateRichMediaCache(cache, msgId);
        break;
    }
    case WQNR::NOTIFY_REFRESH_HTML_MICROCARD: {
        if (retData.value(QStringLiteral("type")).toInt() != 1)
            break;
        // Text that is not a JSON object gives an empty map, and the card then carries nothing but
        // the direction added below.
        QVariantMap card
            = QJsonDocument::fromJson(retData.value(QStringLiteral("microCard")).toString().toUtf8())
                  .object()
                  .toVariantMap();
        // Inserted after parsing, so it replaces any direction the card's own JSON brings.
        card.insert(QStringLiteral("direction"), 2);
        m_favoriteView->updateLinkCache(card, retData.value(QStringLiteral("msgId")).toString());
        break;
    }
    default:
        break;
    }
}

// Draws the whole list anew: the body is cleared first, or favourites already shown would appear
// twice. The caller has checked that the view exists.
void CWQDocAndFavListDlg::renderFavorites(const QVariantList& messages)
{
    m_favoriteView->clearBody();
    if (messages.isEmpty()) {
        m_placeholderLabel.hide();
        // Hidden but kept: handleFavorites ignores answers when there is no view, so a removed one
        // could not show favourites that arrive later.
        m_favoriteView->hide();
        showEmptyFavoritesPage();
        return;
    }
    removeEmptyFavoritesPage();
    m_favoriteView->show();
    QList<MsgShowItem> items;
    for (const QVariant& value : messages) {
        MsgShowItem item;
        // The view frees the copy once it has rendered it.
        item.message = new CWQModelUserMessage(value.value<CWQModelUserMessage>());
        const QVariantMap& values = item.message->extraValues;
        const QString authorResId = values.value(QStringLiteral("authorResId")).toString();
        // When this returns true the head icon is noted as pending under the message's id;
        // otherwise handleFavoriteResource would drop the news of its arrival.
        if (MsgHtml::resolveHeadIcon(
                authorResId, item, values.value(QStringLiteral("authorName")).toString()))
            slotCheckDisplayRes(item.headIconResId, item.message->id);
        m_favoriteView->parseMsgResource(1, item, item.message);
        // The list stores a copy, so the item must be complete by now: a later change to it would
        // not reach showFavorites.
        items.append(item);
    }
    m_favoriteView->showFavorites(items);
}

// The favourite is read only to decide whether Forward is offered. The actions carry its id
// instead of the record, which is freed before the menu opens.
void CWQDocAndFavListDlg::on_messageView_signalContextMenuForMsgId(const QString& msgId)
{
    if (msgId.isEmpty())
        return;
    const quint64 favId = msgId.toULongLong();
    std::unique_ptr<CKLModelFavorite> favorite(
        CWQFavoriteDB::getFavById(CWQDocumentsTabModules::platId(), favId));
    if (!favorite)
        return;
    auto* menu = new QMenu; // not the tab's child: the tab may go while the menu is up
    if (CWQGlobal::canForwardMessage(
            int(favorite->sourceCategory), int(favorite->contentType), favorite->mimeType))
        menu->addAction(tr("Forward"))
            ->setData(QVariantMap {
                { QStringLiteral("type"), int(ForwardAction) }, { QStringLiteral("favId"), favId } });
    favorite.reset();
    menu->addAction(tr("Remove from Favorites"))
        ->setData(QVariantMap {
            { QStringLiteral("type"), int(RemoveAction) }, { QStringLiteral("favId"), favId } });
    // The page is the receiver, so Qt drops the connection when the page is destroyed, and a
    // choice made after that calls nothing.
    connect(menu, &QMenu::triggered, this, &CWQDocAndFavListDlg::onMsg_MenuTriggered);
    CWQAsk::popup(menu, QCursor::pos());
}

// An action without data reads as type 0, which matches no case, so nothing happens.
void CWQDocAndFavListDlg::onMsg_MenuTriggered(QAction* action)
{
    const QVariantMap data = action->data().toMap();
    const quint64 favId = data.value(QStringLiteral("favId")).toULongLong();
    switch (data.value(QStringLiteral("type")).toInt()) {
    case ForwardAction: {
        auto* dialog = new CWQForwardMsgDialog(QString(), favId, 1, QString(), this);
        // open() returns while the dialog is still up, so the dialog frees itself when it is
        // closed.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        break;
    }
    case RemoveAction:
        // Only the request is sent here. The message leaves the view when FAV_REMOVE is answered
        // with success, and a refusal is told by onNotifyRefresh.
        if (auto* module = CWQDocumentsTabModules::favorites())
            module->removeFavorite(CWQDocumentsTabModules::platId(), favId);
        break;
    default:
        break;
    }
}

// The link's fields are its kind, the favourite's id and, for a document, the direction; the
// operation and resource id come from the query part. With fewer than three fields there would be
// no parts.at(2) to read.
void CWQDocAndFavListDlg::slotClickedFromWebkit(const QUrl& str1)
{
    const QStringList parts = MsgShowWidgetBase::customLinkFields(str1);
    if (parts.size() < 3)
        return;
    const QUrlQuery query(str1);
    const QString& kind = parts.at(0);
    if (kind == QLatin1String("document"))
        documentLink(query.queryItemValue(QStringLiteral("op"), QUrl::FullyDecoded), parts.at(1), parts.at(2),
            query.queryItemValue(QStringLiteral("resid"), QUrl::FullyDecoded));
    else if (kind == QLatin1String("tarncard"))
        showFavoriteCard(parts.at(1).toULongLong());
}

// attachmentName holds the name and the size joined by a comma. Splitting at the last one keeps
// commas inside the name: "plan, v2.pdf,12 KB" gives "plan, v2.pdf". fileName() then strips any
// directory part, so only a bare name is proposed.
void CWQDocAndFavListDlg::askSaveTarget(
    const QString& attachmentName, std::function<void(const QString&)> chosen)
{
    const QString fileName = QFileInfo(CWQCommon::leftOfLastComma(attachmentName)).fileName();
    CWQDeamonWidget::instance()->saveFile(fileName, true, false, this, std::move(chosen));
}

// step starts as the link's op and is changed when no local file serves it: "open" becomes
// "download" and "saveas" becomes "download-saveas". op itself stays as it was, which is how the
// code further down can tell a download that began as an open.
void CWQDocAndFavListDlg::documentLink(
    const QString& op, const QString& favIdText, const QString& direction, const QString& resId)
{
    const quint64 uPlatId = CWQDocumentsTabModules::platId();
    const quint64 favId = favIdText.toULongLong();
    CWQModuleReqResource* resources = CWQDocumentsTabModules::resources();
    if (!resources)
        return;
    QString step = op;
    if (step == QLatin1String("openDir")) {
        // The plain copy the user can open, not an enciphered file's stored form.
        resources->findUserCopy(uPlatId, resId, this, [this](const QString& path) {
            // The answer may come after the user has left the favourites, so the view is checked
            // at that moment and not when the request is made.
            if (!path.isEmpty())
                CWQUtil::showInFolder(path);
            else if (m_favoriteView)
                m_favoriteView->showTopToolTip(
                    tr("The file does not exist, probably was deleted or moved to elsewhere"), QString(),
                    true);
        });
        return;
    }
    if (step == QLatin1String("open")) {
        // An enciphered file opens once deciphered, for this page alone.
        const int opening = resources->openResFile(uPlatId, resId, this, [this](bool opened) {
            if (!opened && m_favoriteView)
                m_favoriteView->showTopToolTip(tr("The file could not be opened"), QString(), true);
        });
        // Nonzero means the opening is under way and its outcome comes to the callback. With 0
        // there was no file to open, so it is downloaded instead.
        if (opening != 0)
            return;
        step = QStringLiteral("download");
    }
    if (step == QLatin1String("saveas")) {
        // A stored copy needs no download: the user picks a target and the copy is saved there. An
        // empty path means the resource has to be fetched first.
        const QString local = resources->getRealResPath(uPlatId, resId);
        if (!local.isEmpty()) {
            askSaveTarget(CWQFavoriteDB::getInfo(favId).value(QStringLiteral("attachmentName")).toString(),
                [this, uPlatId, resId](const QString& target) { saveStoredAs(uPlatId, resId, target); });
            return;
        }
        step = QStringLiteral("download-saveas");
    }
    // The request goes along with the download: handleFavoriteResource looks for opType,
    // attachType and copyDestFile again in the news it receives.
    QVariantMap request { { QStringLiteral("msgId"), favIdText }, { QStringLiteral("resId"), resId },
        { QStringLiteral("direction"), direction },
        { QStringLiteral("attachType"), QStringLiteral("document") },
        { QStringLiteral("type"), QStringLiteral("document") }, { QStringLiteral("opType"), step } };
    // An open that found no file opens it once fetched.
    if (op == QLatin1String("open"))
        request.insert(QStringLiteral("openWhenDone"), true);
    const QString attachmentName
        = CWQFavoriteDB::getInfo(favId).value(QStringLiteral("attachmentName")).toString();
    // A plain download goes to the documents folder and starts at once; "download-saveas" has to
    // wait for the target from the dialog.
    if (step != QLatin1String("download-saveas")) {
        startDownload(request, QVariantMap(), attachmentName);
        return;
    }
    askSaveTarget(attachmentName, [this, request, attachmentName](const QString& target) {
        // The module writes the download straight into the chosen file; only the plain form
        // of an enciphered one is copied over it once the download ends.
        QVariantMap saving = request;
        // The captured request is const inside the lambda, so the target is added to a copy. It is
        // entered twice: in the request, for handleFavoriteResource to check, and in the options,
        // for the module to write to.
        saving.insert(QStringLiteral("copyDestFile"), target);
        startDownload(saving, { { QStringLiteral("specFilePath"), target } }, attachmentName);
    });
}

// Serves both ways of saving: documentLink calls it for a copy already stored,
// handleFavoriteResource for a download that has just ended.
void CWQDocAndFavListDlg::saveStoredAs(quint64 uPlatId, const QString& resId, const QString& target)
{
    CWQModuleReqResource* resources = CWQDocumentsTabModules::resources();
    if (!resources)
        return;
    // The user gets the file they can open: an enciphered one is deciphered first.
    resources->savePlainAs(uPlatId, resId, target, this, [this](bool saved) {
        if (!saved && m_favoriteView)
            m_favoriteView->showTopToolTip(tr("Copy file failed!"), QString(), true);
    });
}

void CWQDocAndFavListDlg::startDownload(
    const QVariantMap& request, const QVariantMap& options, const QString& attachmentName)
{
    CWQModuleReqResource* resources = CWQDocumentsTabModules::resources();
    if (!resources)
        return;
    const QString resId = request.value(QStringLiteral("resId")).toString();
    // Noted as pending before the request goes out, since handleFavoriteResource drops news of a
    // resource it does not know.
    slotCheckDisplayRes(resId, request.value(QStringLiteral("msgId")).toULongLong());
    resources->getResource(CWQDocumentsTabModules::platId(), resId,
        CWQSettingsGlobal::instance()->getDocPath(), true, options, request, true);
    // The message changes right away, before any news of the download: the request's fields are
    // shown together with the size, the part of attachmentName after the last comma.
    QVariantMap shown = request;
    shown.insert(QStringLiteral("size"), CWQCommon::rightOfLastComma(attachmentName));
    if (m_favoriteView)
        m_favoriteView->updateMsgElement(shown);
}

// The card is rebuilt from the JSON text stored with the favourite; a favourite without such text
// shows nothing.
void CWQDocAndFavListDlg::showFavoriteCard(quint64 favId)
{
    const QString extra = CWQFavoriteDB::getInfo(favId).value(QStringLiteral("extraContent")).toString();
    if (extra.isEmpty())
        return;
    CWQModelMicroCard card;
    card.fromMap(QJsonDocument::fromJson(extra.toUtf8()).object().toVariantMap());
    CWQShellHooks::instance().showContactHoverCard(card);
}

// The first call for a resource creates its entry and later ones change nothing. Otherwise a
// repeated call would reset an entry that handleFavoriteResource has already filled with the
// favourite's details.
void CWQDocAndFavListDlg::slotCheckDisplayRes(const QString& resId, qulonglong msgId)
{
    if (!m_pendingFavResources.contains(resId))
        m_pendingFavResources.insert(resId, { { QStringLiteral("favId"), msgId } });
}

// News with a local path means the file has arrived, whatever its kind. News without one is
// progress or a failure and is followed for documents only. Ids that nobody registered through
// slotCheckDisplayRes are ignored.
void CWQDocAndFavListDlg::handleFavoriteResource(
    const QString& resID, int statCode, const QVariantMap& retData)
{
    if (!m_favoriteView || !m_pendingFavResources.contains(resID))
        return;
    const QString localPath = retData.value(QStringLiteral("localPath")).toString();
    const QString attachType = retData.value(QStringLiteral("attachType")).toString();
    if (!localPath.isEmpty()) {
        // An id that contains "http" may hold characters such as an ampersand, so it is escaped
        // for the page. The pending entry stays under the unescaped id.
        const QString shownId = resID.contains(QLatin1String("http")) ? resID.toHtmlEscaped() : resID;
        QVariantMap result = retData;
        const QString target = retData.value(QStringLiteral("copyDestFile")).toString();
        const bool savedAs
            = retData.value(QStringLiteral("opType")).toString() == QLatin1String("download-saveas");
        if (savedAs && !QFileInfo::exists(target)) {
            // The chosen file did not receive the download: say so instead of "downloaded".
            m_favoriteView->showTopToolTip(tr("Save file failed!"), QString(), true);
            // Marks the result as failed. The operation stays "download-saveas" in this case; only
            // the other branch turns it into "downloaded".
            result.insert(QStringLiteral("statCode"), -1);
        } else {
            // The download wrote the resource's stored form: the user gets the plain one.
            if (savedAs)
                saveStoredAs(CWQDocumentsTabModules::platId(), resID,
                    retData.value(QStringLiteral("specFilePath"), target).toString());
            result.insert(QStringLiteral("opType"), QStringLiteral("downloaded"));
        }
        result.insert(QStringLiteral("size"),
            CWQCommon::formatFileSize(retData.value(QStringLiteral("totalSize")).toULongLong()));
        MsgShowWidgetBase::handleResourceNotify(m_favoriteView, shownId, localPath, result);
        // The resource is settled, so further news of it is ignored until it is registered again.
        m_pendingFavResources.remove(resID);
        return;
    }
    if (attachType != QLatin1String("document"))
        return;
    if (statCode != 0
        && retData.value(QStringLiteral("opType")).toString() == QLatin1String("download-saveas"))
        m_favoriteView->showTopToolTip(tr("Save file failed!"), QString(), true);
    QVariantMap entry = m_pendingFavResources.value(resID);
    // A new entry holds favId alone, which is 1 key. The first progress news adds the favourite's
    // details and the resource id and stores the result, so later news need no lookup. If no
    // details are found it stays at 2 keys and is looked up again next time.
    if (entry.size() < 3) {
        entry.insert(CWQFavoriteDB::getInfo(entry.value(QStringLiteral("favId")).toULongLong()));
        entry.insert(QStringLiteral("resId"), resID);
        m_pendingFavResources.insert(resID, entry);
    }
    const quint64 currSize = retData.value(QStringLiteral("currSize")).toULongLong();
    const quint64 totalSize = retData.value(QStringLiteral("totalSize")).toULongLong();
    QVariantMap state = retData;
    state.insert(QStringLiteral("attachType"), QStringLiteral("document"));
    state.insert(QStringLiteral("statCode"), statCode);
    state.insert(QStringLiteral("resId"), resID);
    // Stays 0 for a failure, for a finished download and for news without sizes; it is 1 only
    // while data is still coming in.
    int sendState = 0;
    if (statCode == 0 && !(currSize == 0 && totalSize == 0)) {
        if (totalSize > 0) {
            // 512 of 2048 gives 512 * 100 / 2048 = 25, stored as the text "25%" and the number 25.
            // With an unknown total of 0 the division is skipped, and the news still counts as
            // downloading once some bytes have come.
            const qint64 percent = qint64(currSize * 100 / totalSize);
            state.insert(QStringLiteral("percent"), QString::number(percent) + QLatin1Char('%'));
            state.insert(QStringLiteral("progress"), int(percent));
        }
        if (currSize == totalSize) {
            state.insert(QStringLiteral("opType"), QStringLiteral("downloaded"));
            // A download saved as the user's file is whole only once its path comes (above).
            if (retData.value(QStringLiteral("opType")).toString() != QLatin1String("download-saveas"))
                m_pendingFavResources.remove(resID);
        } else {
            state.insert(QStringLiteral("opType"), QStringLiteral("downloading"));
            sendState = 1;
        }
    }
    const quint64 favId = entry.value(QStringLiteral("favId")).toULongLong();
    // From here on the entry's values replace those copied from the news, so the page finds the
    // message by the favourite's id whatever the news carried.
    state.insert(QStringLiteral("msgId"), favId);
    state.insert(QStringLiteral("direction"), 1);
    state.insert(QStringLiteral("resId"), entry.value(QStringLiteral("resId")));
    state.insert(QStringLiteral("sendingState"), sendState);
    state.insert(QStringLiteral("type"), QStringLiteral("document"));
    // The size shown is the text stored with the favourite, not totalSize, so it is there even
    // when the news carries no sizes.
    state.insert(QStringLiteral("size"),
        CWQCommon::rightOfLastComma(entry.value(QStringLiteral("attachmentName")).toString()));
    m_favoriteView->updateSendState(sendState, favId, nullptr, state);
}
