/*
 * Binds a chat page to one conversation row and passes the list's operations on to the message
 * pane below its top bar. buildPaneForm has to run first: it creates the bar and the pane and
 * stores the record, and showHeader fills the widgets it made. Pages without a pane take the same
 * calls and answer with neutral results. Once retired, a page lives on a copy of its row and
 * reports no row to callers.
 */
#include "chat/CWQBaseChat.h"

#include "chat/CWQChatDetailView.h"

#include "core/CWQGlobal.h"
#include "core/CWQSettingsGlobal.h"
#include "records/ConversationRecords.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

CWQBaseChat::CWQBaseChat(QWidget* parent)
    : CWQStackBaseWidget(parent)
{
}

CWQBaseChat::~CWQBaseChat() = default;

int CWQBaseChat::getDialogType()
{
    // Asked through the virtual getChatItem, so a page that keeps its row elsewhere is answered
    // for correctly, and a retired page gives kNoDialogType.
    CWQModelChatItem* record = getChatItem();
    return record ? int(record->dialogType) : kNoDialogType;
}

CWQModelChatItem* CWQBaseChat::getChatItem()
{
    // After retire the copy stays in paneRecord for the page's own use, but callers get null.
    return pane && !m_ownRecord ? paneRecord : nullptr;
}

void CWQBaseChat::retire()
{
    // Read before m_ownRecord is set, since getChatItem answers null from then on. That null also
    // makes a second call return here.
    CWQModelChatItem* record = getChatItem();
    if (!record)
        return;
    // The list's row must still be alive here, as it is copied from; the copy lives as long as the
    // page.
    m_ownRecord = std::make_unique<CWQModelChatItem>(*record);
    adoptRecord(m_ownRecord.get());
}

void CWQBaseChat::adoptRecord(CWQModelChatItem* record)
{
    paneRecord = record;
    // The pane holds a pointer to the row as well and has to move to the copy with the page.
    // setChatItem would not do, because it loads the message view again.
    if (auto* detail = qobject_cast<CWQChatDetailView*>(pane))
        detail->keepChatItem(record);
}

void CWQBaseChat::enterChat(bool restoreDraft)
{
    auto* detail = qobject_cast<CWQChatDetailView*>(pane);
    if (detail && restoreDraft)
        detail->restoreDraft();
    else if (detail)
        detail->focusInputAt(-1);
}

bool CWQBaseChat::leaveChat(quint64 uPlatId, bool quit, bool markRead)
{
    auto* detail = qobject_cast<CWQChatDetailView*>(pane);
    // Without a message pane there is no draft to change, so the answer is false.
    return detail && detail->leaveChat(uPlatId, quit, markRead);
}

void CWQBaseChat::addCapturedPicture(const QString& path)
{
    if (auto* detail = qobject_cast<CWQChatDetailView*>(pane))
        detail->addPendingAttachments({ qMakePair(path, 0) });
}

QHBoxLayout* CWQBaseChat::buildPaneForm(
    const QString& objectName, CWQModelChatItem* record, const QString& defaultPicture)
{
    // A name the page has already set is kept.
    if (this->objectName().isEmpty())
        setObjectName(objectName);
    resize(scaledPixels(472), scaledPixels(401));
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    auto* chatTopBg = new QWidget(this);
    chatTopBg->setObjectName(QStringLiteral("chatTopBg"));
    chatTopBg->setAttribute(Qt::WA_StyledBackground);
    // The rules select by object name, so they depend on the names given to the bar and to the
    // label below.
    chatTopBg->setStyleSheet(QStringLiteral("#chatTopBg{background:#f3f3f3;border-bottom:1px solid #e6e9f1;}"
                                            "#personalName{color:#476294;}"));
    chatTopBg->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The height of 60 is the photo's 40 plus the margin of 10 above and below.
    chatTopBg->setMinimumSize(0, scaledPixels(60));
    auto* bar = new QHBoxLayout(chatTopBg);
    bar->setSpacing(scaledPixels(10));
    const int margin = scaledPixels(10);
    bar->setContentsMargins(margin, margin, margin, margin);

    personalPhoto = new CWQButtonResImage(chatTopBg);
    personalPhoto->setObjectName(QStringLiteral("personalPhoto"));
    personalPhoto->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    personalPhoto->setFixedSize(scaledPixels(40), scaledPixels(40));
    personalPhoto->m_defaultPicture = defaultPicture;
    personalPhoto->setOption(CWQButtonImage::OptDirectDefault, true);
    bar->addWidget(personalPhoto);

    personalName = new CWQLabel(chatTopBg);
    personalName->setObjectName(QStringLiteral("personalName"));
    // Names are other people's text: never mark-up.
    personalName->setTextFormat(Qt::PlainText);
    QFont font = personalName->font();
    font.setPointSizeF(9.75);
    personalName->setFont(font);
    // The name takes the spare width, which pushes whatever the caller adds to the bar to the
    // right edge.
    bar->addWidget(personalName, 1);

    verticalLayout->addWidget(chatTopBg);

    // The message pane with its input: the conversation's messages are shown and sent there.
    auto* chatDetailView = new CWQChatDetailView(this);
    chatDetailView->setObjectName(QStringLiteral("chatDetailView"));
    verticalLayout->addWidget(chatDetailView, 1);
    pane = chatDetailView;
    paneRecord = record;
    // Without a record the pane is built but loads nothing. With one, setChatItem only starts
    // loading the page; the messages are fetched once the web view reports that it is ready.
    if (record)
        chatDetailView->setChatItem(record);
    return bar;
}

void CWQBaseChat::showHeader(const QString& name, bool restoreDraft)
{
    CWQLabel::showName(
        personalName, name, CWQGlobal::accountNumber(paneRecord ? paneRecord->dialogId : QString()));
    // The picture is set in both cases; only the immediate repaint is left out while a draft is
    // restored.
    if (personalPhoto->setResId(paneRecord->headerResId, QStringLiteral("_96")) && !restoreDraft)
        personalPhoto->repaint();
}

// It builds no pane, so the inherited operations find nothing to act on and the dialog type is
// kNoDialogType.
CWQNoChat::CWQNoChat()
{
    setObjectName(QStringLiteral("CWQNoChat"));
    resize(scaledPixels(400), scaledPixels(300));
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // it do so.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#CWQNoChat{background:#f3f3f3;}"));
    auto* horizontalLayout = new QHBoxLayout(this);
    auto* imgNochat = new QLabel(this);
    imgNochat->setObjectName(QStringLiteral("imgNochat"));
    imgNochat->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    imgNochat->setFixedSize(scaledPixels(160), scaledPixels(198));
    horizontalLayout->addWidget(imgNochat);
}
