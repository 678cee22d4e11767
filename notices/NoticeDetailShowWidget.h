#pragma once

#include "notices/NoticeShowWidget.h"

#include "records/NoticeRecords.h"

#include <QList>

class CWQModelNoticeOption;

// One answer read back from the detail page, with what the owner checks it by.
class NoticeTopicRecordAnswser : public CWQModelNoticeTopicRecord {
public:
    // 1 choice, 0 essay.
    int type = 1;
    // The most options a choice answer may hold (1 for a single choice).
    int voteLimit = 0;
};

// The web page of one notice: the creator's header with the confirmed count, the title,
// content and attachment, the questionnaire (answer inputs while the user may answer,
// results afterwards) and the replies. Every value is escaped for its place.
class NoticeDetailShowWidget : public NoticeShowWidget {
    Q_OBJECT

public:
    explicit NoticeDetailShowWidget(QWidget* parent = nullptr);

    QUrl getIndexUrl() override;
    QString buildItemHtml(NoticeShowItem& item) override;

    void renderNoticeDetail(NoticeShowItem& item);
    void appendQuestionForm(const NoticeShowItem& item, const QList<NoticeTopicHandle>& topics);
    void replaceQuestionForm(const NoticeShowItem& item, const QList<NoticeTopicHandle>& topics);
    void updateConfirmedCount(const NoticeShowItem& item);
    void updateClosedState(const NoticeShowItem& item);
    void appendReplies(const NoticeShowItem& item, const QList<NoticeShowItem>& replies);
    void prependReplies(const NoticeShowItem& item, const QList<NoticeShowItem>& replies);
    // The user's answers as the page holds them now, one per question block in page order.
    void collectAnswers(const CWQModelNoticDetail& detail, QList<NoticeTopicRecordAnswser>& answers);

    QString buildQuestionsHtml(const CWQModelNoticeEntity& e, const QList<NoticeTopicHandle>& topics);
    QString attachmentHtml(const CWQModelNoticeEntity& e);
    QString optionMediaHtml(const CWQModelNoticeOption& option);
    static QString confirmedCountText(const CWQModelNoticeEntity& e);
    static QString elementId(const CWQModelNoticeEntity& e);

public slots:
    void slotContextMenuPosForSelected(const QPoint& pos);
    void slotCopy();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QString fileHtml(const QString& linkId, const QString& resId, const QString& fileName,
        const QString& suffix, const QString& bubbleId);
    QString replyHtml(const NoticeShowItem& reply);
    void addReplies(const NoticeShowItem& item, const QList<NoticeShowItem>& replies, bool before);
    // Runs a script with the notice element as the variable notice (nothing when it is missing).
    void runOnNotice(const CWQModelNoticeEntity& e, const QString& script, const QStringList& values);

    // The question blocks the form was last drawn with.
    QString formQuestions;
};
