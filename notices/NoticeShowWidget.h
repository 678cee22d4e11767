#pragma once

#include "notices/NoticeShowItem.h"

#include "chat/MsgShowWidgetBase.h"

#include <QHash>
#include <QList>
#include <QUrl>

class CWQModelNoticeEntity;

// The html page of the notice conversation: one tab of the notice list, and the base of
// the detail, answers and member pages. Builds notice items from the compiled-in
// templates (every value escaped for its place), adds, replaces, moves and removes them by
// notice id, plays voice clips in place, opens web links and hands every other custom://
// link to its owner.
class NoticeShowWidget : public MsgShowWidgetBase {
    Q_OBJECT

public:
    explicit NoticeShowWidget(QWidget* parent = nullptr);

    QUrl getIndexUrl() override;
    // The owner's set-up: no page history, the index page loading (signalWebkitInitFinished
    // follows), the append count reset.
    void startLoading();

    virtual QString buildItemHtml(NoticeShowItem& item);
    // The attachment's resource map and the head icon id, before an item is drawn; may ask
    // for a download.
    void prepareItemResources(NoticeShowItem& item);

    // Positions: 0 the top, 1 the end, any other value before the item of anchor.
    void appendItems(QList<NoticeShowItem>& items);
    void insertItem(int position, const QString& anchor, NoticeShowItem& item);
    void replaceItem(const QString& noticeUniId, NoticeShowItem& item);
    void moveItem(int position, const QString& anchor, const QString& noticeUniId);
    void removeItem(const QString& noticeUniId);

    static QString noticeImageUrl(const QString& name);
    // A template of ":/notice/html/notice/", read once per process.
    static const QString& templateText(const QString& fileName);
    static const QString& noticeItemTemplate();
    static const QString& listVoiceTemplate();
    static const QString& bubbleVoiceTemplate();
    static const QString& sureItemTemplate();
    // Replaces each @name@ of the template whose name the table holds, in one pass: a value
    // is never searched for tokens in turn. Values must already be escaped for their place.
    static QString fillTokens(const QString& html, const QHash<QString, QString>& values);
    // The voice clip of an item or a detail page (template and link direction); asks for the
    // clip when it is not on disk yet.
    QString fillVoiceHtml(const QString& html, const QString& resId, int direction);
    // The creator's department (without the company) and position, escaped.
    static QString positionHtml(const QString& branchPath, const QString& company, const QString& position);
    // A record text as html: escaped, links and faces, no template tokens.
    static QString textHtml(const QString& text);

signals:
    void signalNeedMoreHistoryMsg(int);
    void signalCheckDisplayResId(QString resId, QString msgId);
    void signalClickedLink(QUrl url);

public slots:
    void slotHandleWheelEventBottom();
    void slotHandleWheelEventTop();
    void slotClickedLink(const QUrl& url);
    void on_messageView_signalSingleClickedForImage(
        const QString& strResId, const QVariant& resList, const QVariant& urlList);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Parses html into the body: before the element named by anchorId (at the end when it
    // is missing), or in place of it.
    void placeHtml(const QString& html, const QString& anchorId, bool replace);
    static QString rootId(const QString& noticeUniId);

private:
    static void fillBottomBar(const CWQModelNoticeEntity& e, QHash<QString, QString>& values);
};
