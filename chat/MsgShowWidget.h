#pragma once

#include "chat/MsgShowItem.h"
#include "chat/MsgShowWidgetBase.h"
#include "chat/MsgViewServices.h"

#include <QUrl>
#include <QVector>

class QLabel;
class QTimer;
class QWebElement;
class CWQModelChatItem;

// The web view that shows one conversation's messages as html bubbles (view mode 0),
// or the favourites list (view mode 1): renders messages from the compiled-in templates,
// keeps each bubble in step with its message and handles clicks inside the page.
class MsgShowWidget : public MsgShowWidgetBase {
    Q_OBJECT

public:
    MsgShowWidget(QWidget* parent, int viewMode);

    QUrl getIndexUrl() override;
    void setOwnerPane(MsgShowOwner* pane) { ownerPane = pane; }
    int mode() const { return viewMode; }

    // Rendering.
    QString buildMsgHtml(MsgShowItem& item, const CWQModelChatItem* chat);
    void insertMsgBefore(
        quint64 beforeMsgId, MsgShowItem& item, const CWQModelChatItem* chat, bool scrollToEnd);
    void replaceMsg(MsgShowItem& item, quint64 msgId, const CWQModelChatItem* chat);
    void removeMsg(quint64 msgId);
    // Whether the message's bubble shows its send time.
    bool hasTimeLabel(quint64 msgId) const;
    void updateMsgTime(quint64 msgId, qint64 sendTime);
    // The bubble's time label, if it has one, tells that time instead; the bubble stays in place.
    void setTimeLabel(quint64 msgId, qint64 sendTime);
    void prependMsgs(QVector<MsgShowItem>& items, const CWQModelChatItem* chat);
    // Newer messages, oldest first, below the last bubble; the reader stays where he reads.
    void appendMsgs(QVector<MsgShowItem>& items, const CWQModelChatItem* chat);
    static QString getRichMediaContent(const MsgShowItem& item);

    // The page keeps at most kBubbleWindow + kBubbleSlack bubbles: past that, those at one edge
    // that the reader does not see leave it (kBubbleSlack at a time), the oldest while the end is
    // shown or newer ones come, the newest when older ones come; paging in that direction brings
    // them back. An append costs the same at the ten thousandth message as at the first, and a
    // reader paging up through a day of messages holds a page of the same size.
    static constexpr int kBubbleWindow = 150;
    static constexpr int kBubbleSlack = 50;
    using Edge = MsgShowOwner::Edge;
    void keepBubbleWindow(Edge edge);
    int bubbleCount() const;
    // The page holds its window and slack, and the reader is above the end.
    bool fullAboveTheEnd() const;
    // Newer messages than the last bubble's wait in the store from now on.
    void newestLeftThePage();
    // Whether newer messages than the last bubble's are stored: the newest left the page. The
    // bottom then pages them back (signalNeedNewerMsgs) and arrivals are not appended.
    bool moreNewer = false;

    // Templates (":/html/html/"), each read once per process.
    static QString readTemplate(const QString& fileName);
    static const QString& getTemplate(const QString& fileName);
    static const QString& getSystemMsgTemplate();
    static const QString& getNoticeTemplate(int category, int contentType, bool noHead, int direction);
    static const QString& getFavoriteTemplate();

    // Builders.
    static QString buildCommonMsgHtml(const MsgShowItem& item, bool noHead);
    static QString buildFileMsgHtml(const MsgShowItem& item, bool noHead);
    static QString buildLinkMsgHtml(const MsgShowItem& item, bool noHead);
    static QString buildLinkCacheHtml(const QVariant& preview);
    static QString buildMailMsgHtml(const MsgShowItem& item);
    static QString buildMailCacheHtml(const QVariant& mail);
    static QString buildGroupCardHtml(const MsgShowItem& item, bool noHead);
    static QString buildTarnCardHtml(const MsgShowItem& item, bool noHead);
    static QString buildPublicTextHtml(const MsgShowItem& item);
    static QString buildRichMediaHtml(const QVariantList& articles, const QVariantMap& info);
    QString buildPublicMsgHtml(const MsgShowItem& item, bool noHead);
    QString buildFavoriteHtml(MsgShowItem& item);

    // In-place refills of previews that arrive after their message.
    void updateLinkCache(const QVariant& preview, const QString& msgId);
    void updateMailCache(const QVariant& mails, const QString& msgId);
    void updateRichMediaCache(const QVariant& articles, const QString& msgId);

    // Resources of a message before it is rendered; requestType 0 chat pane, 1 favourites.
    void parseMsgResource(int requestType, MsgShowItem& item, CWQModelUserMessage* message);

    // Tip bar, favourites and send states.
    void showTopToolTip(const QString& text, const QString& mark, bool alwaysShow);
    QLabel* tipLabel() const { return tipBar; }
    void showFavorites(QList<MsgShowItem>& items);
    void updateSendState(int state, quint64 msgId, const CWQModelUserMessage* msg, const QVariant& result);

signals:
    void signalNeedMoreHistoryMsg(int);
    void signalNeedNewerMsgs();
    void signalMsgStatusTooltip(QString mark);
    void signalCheckDisplayResId(QString resId, qulonglong msgId);
    void signalClickedLink(QUrl url);

public slots:
    void slotHandleWheelEventTop();
    void slotTopToolTipWidgetText();
    void slotClickedLink(const QUrl& url);
    void on_messageView_signalSingleClickedForImage(
        const QString& strResId, const QVariant& resList, const QVariant& urlList);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // @MSGID@, @time@, @imgHeadIcon@, @headIcon@ and @name@, in that order.
    static void fillHeadTokens(QString& html, const MsgShowItem& item);
    void askNewerAtBottom();
    void openTarnCard(const QUrl& url, quint64 msgId);
    QWebElement bubble(quint64 msgId) const;
    // The html's bubble goes before the one of msgId (or at the end without it), or takes its place.
    void placeBubble(const QString& html, quint64 msgId, bool replace);
    // A picture address another person wrote: the local copy, or the placeholder while
    // the client's bounded fetch brings it; classOut gets the class the update finds.
    static QString remoteImage(const QString& url, QString* classOut);

    QLabel* tipBar = nullptr;
    QTimer* tipBarTimer = nullptr;
    MsgShowOwner* ownerPane = nullptr;
    int viewMode = 0;
};
