#pragma once

#include "notices/NoticePeopleShowWidget.h"

// One answer to an essay question: who (or "Anonymous"), when, and the text.
struct NoticeAnswerItem : MsgShowItemBase {
    QString text;
    qint64 time = 0;
};

// The answers page's html: a title line with the number of answers, then one block per
// answer with the answerer's name, the time and the text, all escaped.
class NoticeQAShowWidget : public NoticePeopleShowWidget {
    Q_OBJECT

public:
    using NoticePeopleShowWidget::NoticePeopleShowWidget;

    QUrl getIndexUrl() override;
    void appendAnswers(const QList<NoticeAnswerItem>& items);
    static QString buildAnswerHtml(const NoticeAnswerItem& item);
    void setAnswerCount(qint64 count);
};
