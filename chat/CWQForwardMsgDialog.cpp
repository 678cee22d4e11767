/*
 * Lets the user pick where a message is forwarded, from a table of conversations with a search box
 * below. Asking and answering are apart: requestChatItems only sends a query to the chat services,
 * and the list comes back through the notification centre, where onNotifyRefresh filters it and
 * hands it to fillChatItems. Row 0 is the fixed entry for a new chat, put in once by the
 * constructor and kept through each refill. A click on it hands over to the services, while a
 * click on another row asks for confirmation and then posts the map built by payload.
 */
#include "chat/CWQForwardMsgDialog.h"

#include "chat/CWQChatPaneServices.h"
#include "core/CWQGlobal.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "records/ConversationRecords.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQLabel.h"
#include "shell/widgets/CWQTableModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Takes a double because the row text uses 11.25 points, which an integer point size cannot hold.
QFont rowFont(double points)
{
    QFont font;
    font.setPointSizeF(points);
    return font;
}
} // namespace

void Ui::CWQForwardMsgDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("CWQForwardMsgDialog"));
    // The layout sits on the dialog; the frame takes it over with the title on top.
    vlMain = new QVBoxLayout(dialog);
    vlMain->setObjectName(QStringLiteral("vlMain"));
    vlMain->setSpacing(0);
    vlMain->setContentsMargins(0, 0, 0, 0);
    tvForwardChat = new QTableView(dialog);
    tvForwardChat->setObjectName(QStringLiteral("tvForwardChat"));
    // 420 for the table and 48 for the search box leave 32 of the dialog's 500 units for the title
    // bar; change these numbers together.
    tvForwardChat->setFixedHeight(scaledPixels(420));
    tvForwardChat->setFont(rowFont(11.25));
    tvForwardChat->setFocusPolicy(Qt::NoFocus);
    tvForwardChat->setFrameShape(QFrame::NoFrame);
    tvForwardChat->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tvForwardChat->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvForwardChat->setSelectionMode(QAbstractItemView::NoSelection);
    tvForwardChat->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tvForwardChat->horizontalHeader()->setVisible(false);
    tvForwardChat->verticalHeader()->setVisible(false);
    tvForwardChat->horizontalHeader()->setHighlightSections(false);
    tvForwardChat->verticalHeader()->setHighlightSections(false);
    // The single column is as wide as the dialog, and 290 by 50 is also the fixed size of the row
    // widget and the delegate's size hint. All of them must agree, or rows are cut off or leave
    // gaps.
    tvForwardChat->horizontalHeader()->setDefaultSectionSize(scaledPixels(290));
    tvForwardChat->verticalHeader()->setDefaultSectionSize(scaledPixels(50));
    tvForwardChat->verticalHeader()->setMinimumSectionSize(scaledPixels(50));
    vlMain->addWidget(tvForwardChat);
    widgetForwardSearch = new QLineEdit(dialog);
    widgetForwardSearch->setObjectName(QStringLiteral("widgetForwardSearch"));
    widgetForwardSearch->setFixedHeight(scaledPixels(48));
    vlMain->addWidget(widgetForwardSearch);
    // Connects the table's clicked signal to on_tvForwardChat_clicked by object name, so it must
    // come after the children are made and named. Renaming the table or the slot alone stops
    // clicks without a compile error.
    QMetaObject::connectSlotsByName(dialog);
}

CWQForwardItemWidget::CWQForwardItemWidget(QWidget* parent)
    : CWQWidget(parent)
    , m_head(new CWQButtonResImage(this))
    , m_name(new CWQLabel(this))
    , m_createNew(new QLabel(tr("Create new chat"), this))
{
    setFixedSize(scaledPixels(290), scaledPixels(50));
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(scaledPixels(10));
    layout->setContentsMargins(scaledPixels(10), 0, scaledPixels(10), 0);
    m_createNew->setObjectName(QStringLiteral("lblForwardChatItemName"));
    m_createNew->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_createNew->setFont(rowFont(11.25));
    m_head->setFixedSize(scaledPixels(30), scaledPixels(30));
    m_head->setOption(CWQButtonImage::OptPassive, true);
    m_name->setObjectName(QStringLiteral("lblForwardChatItemName"));
    m_name->setTextFormat(Qt::PlainText);
    m_name->m_elideMode = Qt::ElideRight;
    // What is left of the row for the name: 290 less two margins of 10, the picture's 30 and one
    // spacing of 10 is 230.
    m_name->setMaximumWidth(scaledPixels(230));
    m_name->setFont(rowFont(11.25));
    layout->addWidget(m_createNew);
    layout->addWidget(m_head);
    layout->addWidget(m_name);
}

CWQForwardItemWidget::~CWQForwardItemWidget() = default;

// An empty dialog id marks the new-chat row. The method only hides what the row does not need and
// never shows it again, so a widget must be given one kind of row for its whole life.
void CWQForwardItemWidget::setItem(
    const QString& dialogId, int dialogType, const QString& name, const QString& headerResId)
{
    if (dialogId.isEmpty()) {
        m_head->hide();
        m_name->hide();
        return;
    }
    m_createNew->hide();
    // The name as the list and the chat header show it.
    CWQLabel::showName(m_name, name);
    m_head->m_defaultPicture = CWQGlobal::getDialogTypeIcon(dialogType);
    m_head->setResId(headerResId, QStringLiteral("_96"));
}

CWQForwardItemDelegate::~CWQForwardItemDelegate() = default;

QSize CWQForwardItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(scaledPixels(290), scaledPixels(50));
}

// Makes a fresh widget without a parent, so the caller has to take it over. An invalid index or a
// row without a record gives null.
QWidget* CWQForwardItemDelegate::createItemWidget(const QModelIndex& index) const
{
    const CWQModelChatItem* item
        = index.isValid() ? CWQTableModel::recordOf<CWQModelChatItem>(index) : nullptr;
    if (!item)
        return nullptr;
    auto* widget = new CWQForwardItemWidget;
    widget->setItem(item->dialogId, item->dialogType, item->name, item->headerResId);
    return widget;
}

CWQForwardMsgDialog::CWQForwardMsgDialog(
    const QString& srcDialogId, qulonglong msgId, int sourceType, const QString& noticeUniId, QWidget* parent)
    : CWQMovedDialog(parent)
    , msgId(msgId)
    , sourceType(sourceType)
    , srcDialogId(srcDialogId)
    , noticeUniId(noticeUniId)
{
    setupFrameForm(&m_form);
    setFixedSize(scaledPixels(290), scaledPixels(500));
    m_lblTitle->setText(tr("select"));
    m_lblTitle->show();
    m_btnMin->hide();
    m_btnMax->hide();
    m_frameWidget->setObjectName(QStringLiteral("CWQForwardMsgDialogBg"));
    m_frameWidget->raise();
    m_form.widgetForwardSearch->setPlaceholderText(tr("key words"));
    connect(
        m_form.widgetForwardSearch, &QLineEdit::textChanged, this, &CWQForwardMsgDialog::onChatItemSearch);
    m_noResult = new QLabel(tr("No result"), m_form.tvForwardChat);
    m_noResult->setObjectName(QStringLiteral("lblSearchNoResult"));
    m_noResult->setFixedWidth(scaledPixels(290));
    m_noResult->setAlignment(Qt::AlignHCenter);
    m_noResult->setFont(rowFont(12));
    // Halfway down the table, clear of row 0, which stays visible when a search finds nothing.
    m_noResult->move(0, m_form.tvForwardChat->height() / 2);
    m_noResult->hide();
    m_form.tvForwardChat->setStyleSheet(
        QStringLiteral("QTableView {background-color: #fcfcfc;gridline-color: #e8e8e8}"));
    m_model = new CWQTableModel(m_form.tvForwardChat);
    m_form.tvForwardChat->setModel(m_model);
    m_form.tvForwardChat->setItemDelegate(new CWQForwardItemDelegate(m_form.tvForwardChat));
    // Connected before the first request at the end of the constructor, so that its answer cannot
    // be missed.
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        &CWQForwardMsgDialog::onNotifyRefresh);
    auto* createNew = new CWQModelChatItem;
    createNew->dialogType = 0;
    // The model keeps a record as a plain number. The cast to CWQModelRoot comes first so that the
    // number is the address of that base, even if it differs from the address of the whole record.
    m_model->insertItem(0, quint64(reinterpret_cast<quintptr>(static_cast<CWQModelRoot*>(createNew))));
    requestChatItems(QString());
}

CWQForwardMsgDialog::~CWQForwardMsgDialog()
{
    // The label is a child of the table, which is still alive here; deleting the label takes it
    // off the table's child list, so it is not deleted twice.
    delete m_noResult;
}

// Returns nothing: the rows arrive later through onNotifyRefresh. A null key is passed on as an
// empty, non-null string.
void CWQForwardMsgDialog::requestChatItems(const QString& key)
{
    CWQChatPaneServices* services = CWQChatPaneServices::instance();
    services->getSortedChatItems(
        services->currentPlatId(), key.isNull() ? QString(QLatin1String("")) : key, true);
}

void CWQForwardMsgDialog::onChatItemSearch(const QString& text)
{
    requestChatItems(CWQUtil::getPinyin(text).toUpper());
}

// The centre reports to many listeners, so answers for another platform, failed ones and lists not
// marked forwardUsage are dropped. A missing mark reads as false. The rows already shown stay when
// an answer is dropped.
void CWQForwardMsgDialog::onNotifyRefresh(
    qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString&, const QVariantMap& retData)
{
    if (uPlatId != CWQChatPaneServices::instance()->currentPlatId() || statCode != 0
        || type != WQNR::NOTIFY_REFRESH_RESP_GETSORTEDCHATITEMS
        || !retData.value(QStringLiteral("forwardUsage")).toBool())
        return;
    fillChatItems(retData);
}

void CWQForwardMsgDialog::fillChatItems(const QVariantMap& retData)
{
    // Row 0 is spared: with 4 rows, 3 are removed from row 1 on. The test avoids a removal of zero
    // rows.
    if (m_model->rowCount() > 1)
        m_model->removeRows(1, m_model->rowCount() - 1);
    for (const CWQModelChatItem& item : CWQChatPaneServices::chatItemsOf(retData)) {
        if (item.dialogType != 0 && item.dialogType != 2)
            continue; // only group and personal conversations take a forward
        // The model holds only an address, so each row needs a heap copy that outlives this loop.
        auto* copy = new CWQModelChatItem(item);
        m_model->insertItem(
            m_model->rowCount(), quint64(reinterpret_cast<quintptr>(static_cast<CWQModelRoot*>(copy))));
    }
    // A count of 1 means that only the new-chat row is left.
    m_noResult->setVisible(m_model->rowCount() == 1);
}

QVariantMap CWQForwardMsgDialog::payload(const QString& dialogId, int dialogType) const
{
    return { { QStringLiteral("dialogId"), dialogId }, { QStringLiteral("dialogType"), dialogType },
        { QStringLiteral("msgId"), msgId }, { QStringLiteral("sourceType"), sourceType },
        { QStringLiteral("srcDialogId"), srcDialogId }, { QStringLiteral("noticeUniId"), noticeUniId } };
}

void CWQForwardMsgDialog::on_tvForwardChat_clicked(const QModelIndex& index)
{
    const CWQModelChatItem* item
        = index.isValid() ? CWQTableModel::recordOf<CWQModelChatItem>(index) : nullptr;
    if (!item)
        return;
    CWQChatPaneServices* services = CWQChatPaneServices::instance();
    if (item->dialogId.isEmpty()) {
        // Hidden first, so the dialog is off the screen while the new chat is opened. Closing
        // comes last because it may delete the dialog.
        hide();
        services->openForwardToNewChat(payload(QString(), 0));
        close();
        return;
    }
    // Taken before the question: the list may change before the answer.
    const QString dialogId = item->dialogId;
    const int dialogType = item->dialogType;
    // The handler uses the copied id and type but reads the current platform when the user
    // confirms. It posts before closing, since payload reads members of this dialog.
    services->question(
        tr("Sure to send to:") + CWQGlobal::displayName(item->name), this, [this, dialogId, dialogType] {
            CWQNotifyCenter::instance()->wqNotifyRefresh(CWQChatPaneServices::instance()->currentPlatId(),
                WQNR::NOTIFY_FORWARD_MSG, 0, QString(), payload(dialogId, dialogType));
            close();
        });
}
