#pragma once

#include "chat/MsgShowItem.h"

#include <QSharedPointer>

class CWQModelNoticDetail;
class CWQModelNoticeReply;

// A notice as the pages share it: the list, the detail page and the conversation page
// each hold a handle, so no page frees a record another still shows.
using NoticeHandle = QSharedPointer<CWQModelNoticDetail>;

// One notice or reply on its way to a notice page's html builders. The resource map of
// the notice's attachment goes in extra, the page flags ("isList") in extraMap.
struct NoticeShowItem : MsgShowItemBase {
    NoticeHandle notice;
    // The reply shown (detail page), not owned; null for the notice itself.
    const CWQModelNoticeReply* reply = nullptr;
};

class CWQModelNoticeTopic;
// A question as the detail page and the answers page share it.
using NoticeTopicHandle = QSharedPointer<CWQModelNoticeTopic>;
