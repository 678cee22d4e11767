#pragma once

#include "notices/NoticeShowWidget.h"

// What the answers page and the confirmation page share: a count line written by script
// (the count and its word, e.g. "12人回答") and a run of items added in one script.
class NoticePeopleShowWidget : public NoticeShowWidget {
    Q_OBJECT

public:
    using NoticeShowWidget::NoticeShowWidget;

    // The first element of the class shows the decimal count followed at once by the word.
    void writeCount(const QString& className, qint64 count, const QString& word);
    // The run's html at the end of the body; one fragment through the list path, or a
    // single one when it is one item and the page allows it.
    void appendRun(const QString& html, int items, bool singleAllowed);
    // The body's text and the count line's, as a reader sees them.
    QString bodyText() const;
    QString countText() const;
    // The index page loaded without history; returns once it has loaded.
    void setUpPage();
    // The owner's paging step: the loading picture or the "more" link, the has-more flag, and
    // the wheel paging re-armed while more may come.
    void showPaging(bool loading, bool more);
    // A finished download of an id the owner waited for: the page's pictures of it follow.
    void completeResource(const QString& resId, const QVariantMap& mapData);
};
