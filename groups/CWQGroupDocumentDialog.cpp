#include "groups/CWQGroupDocumentDialog.h"

#include "groups/CWQGroupFrame.h"
#include "groups/CWQGroupMediaPager.h"
#include "groups/CWQGroupServices.h"

#include "contacts/CWQColTableModel.h"
#include "core/CWQGlobal.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqResource.h"
#include "records/CWQModelUserMessage.h"
#include "shell/widgets/CWQLabel.h"

#include "shell/widgets/CWQWidget.h"
#include <QDateTime>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

CWQModuleReqResource* resources()
{
    return CWQBuilder::exists() ? CWQBuilder::instance()->module<CWQModuleReqResource>() : nullptr;
}

QVariantMap fileRow(const CWQModelUserMessage& message)
{
    return { { QStringLiteral("attachmentName"), message.attachmentName },
        { QStringLiteral("attachmentResId"), message.attachmentResId },
        { QStringLiteral("mimeType"), message.mimeType },
        { QStringLiteral("sendingState"), int(message.sendingState) },
        { QStringLiteral("sendTime"), quint64(message.sendTime) } };
}

} // namespace

QListView* buildGroupMediaFrame(CWQMovedDialog* dialog, const QString& title, const QString& background,
    const QString& listName, const QString& buttonName, double listPointSize)
{
    dialog->setFixedSize(scaledPixels(572), scaledPixels(502));
    dialog->m_lblTitle->setText(title);
    dialog->m_lblTitle->setVisible(true);
    dialog->m_btnMin->hide();
    dialog->m_btnMax->hide();
    dialog->m_frameWidget->setObjectName(background);
    auto* vlMain = setupGroupFrame(dialog);
    vlMain->setContentsMargins(0, 0, 0, scaledPixels(10));
    vlMain->setSpacing(0);
    vlMain->addSpacing(scaledPixels(36));
    auto* hlTableView = new QHBoxLayout;
    hlTableView->addSpacing(scaledPixels(20));
    auto* list = new QListView(dialog->m_frameWidget);
    list->setObjectName(listName);
    list->setMinimumSize(scaledPixels(532), scaledPixels(370));
    QFont font = list->font();
    font.setPointSizeF(listPointSize);
    list->setFont(font);
    list->setFocusPolicy(Qt::NoFocus);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setResizeMode(QListView::Adjust);
    hlTableView->addWidget(list);
    hlTableView->addSpacing(scaledPixels(20));
    vlMain->addLayout(hlTableView);
    vlMain->addSpacing(scaledPixels(15));
    auto* line = new QFrame(dialog->m_frameWidget);
    line->setObjectName(QStringLiteral("hlineBottom"));
    line->setFrameShape(QFrame::HLine);
    vlMain->addWidget(line);
    vlMain->addStretch(1);
    auto* hlBottom = new QHBoxLayout;
    hlBottom->addStretch(1);
    auto* close = new QPushButton(CWQGroupDocumentDialog::tr("Close"), dialog->m_frameWidget);
    close->setObjectName(buttonName);
    close->setFixedSize(scaledPixels(80), scaledPixels(25));
    QFont buttonFont = close->font();
    buttonFont.setPointSizeF(9);
    close->setFont(buttonFont);
    hlBottom->addWidget(close);
    hlBottom->addSpacing(scaledPixels(20));
    vlMain->addLayout(hlBottom);
    QObject::connect(close, &QPushButton::clicked, dialog, &QWidget::close);
    return list;
}

CWQGroupFileItemWidget::CWQGroupFileItemWidget()
{
    setFixedSize(scaledPixels(512), scaledPixels(60));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(scaledPixels(10), scaledPixels(6), scaledPixels(10), scaledPixels(6));
    auto* column = new QVBoxLayout;
    lblDocName = new QLabel(this);
    lblDocName->setObjectName(QStringLiteral("lblDocName"));
    lblDocName->setStyleSheet(QStringLiteral("color:#373A3D;"));
    column->addWidget(lblDocName);
    auto* details = new QHBoxLayout;
    lblDocSize = new QLabel(this);
    lblDocTime = new QLabel(this);
    for (QLabel* label : { lblDocSize, lblDocTime }) {
        label->setStyleSheet(QStringLiteral("color:#9EA7AF;"));
        details->addWidget(label);
    }
    details->addStretch(1);
    column->addLayout(details);
    row->addLayout(column, 1);
    btnDocAction = new QPushButton(this);
    btnDocAction->setObjectName(QStringLiteral("btnDocAction"));
    btnDocAction->setFixedSize(scaledPixels(70), scaledPixels(25));
    row->addWidget(btnDocAction);
    connect(btnDocAction, &QPushButton::clicked, this, [this] {
        CWQModuleReqResource* module = resources();
        const quint64 uPlatId = CWQGroupServices::instance()->currentPlatId();
        if (!module)
            return;
        if (module->resFileExists(uPlatId, m_resId))
            module->openResFile(uPlatId, m_resId);
        else
            module->getResource(uPlatId, m_resId, QString(), false);
    });
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyResource, this,
        &CWQGroupFileItemWidget::onNotifyResource);
}

void CWQGroupFileItemWidget::setDocumentInfo(
    const QString& attachmentName, qint64 sendTime, const QString& resId, const QString&, int)
{
    const int comma = attachmentName.lastIndexOf(QLatin1Char(','));
    lblDocName->setText(comma < 0 ? attachmentName : attachmentName.left(comma));
    lblDocSize->setText(comma < 0 ? QString() : attachmentName.mid(comma + 1));
    lblDocTime->setText(
        QDateTime::fromMSecsSinceEpoch(sendTime).toString(QStringLiteral("yyyy.MM.dd hh:mm")));
    m_resId = resId;
    showAction();
}

void CWQGroupFileItemWidget::showAction()
{
    CWQModuleReqResource* module = resources();
    const bool local
        = module && module->resFileExists(CWQGroupServices::instance()->currentPlatId(), m_resId);
    btnDocAction->setText(local ? tr("OpenDir") : tr("Download"));
}

void CWQGroupFileItemWidget::onNotifyResource(qulonglong, QString resID, int statCode, QVariantMap)
{
    if (resID == m_resId && statCode == 0)
        showAction();
}

QSize CWQGroupDocumentItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(scaledPixels(512), scaledPixels(60));
}

QWidget* CWQGroupDocumentItemDelegate::createItemWidget(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    const QVariantMap row = index.data().toMap();
    if (row.value(QStringLiteral("attachmentResId")).toString().isEmpty())
        return nullptr;
    auto* card = new CWQGroupFileItemWidget;
    card->setDocumentInfo(row.value(QStringLiteral("attachmentName")).toString(),
        row.value(QStringLiteral("sendTime")).toLongLong(),
        row.value(QStringLiteral("attachmentResId")).toString(),
        row.value(QStringLiteral("mimeType")).toString(), row.value(QStringLiteral("sendingState")).toInt());
    return card;
}

CWQGroupDocumentDialog::CWQGroupDocumentDialog(const QString& dialogId, QWidget* parent)
    : CWQMovedDialog(parent)
    , m_dialogId(dialogId)
{
    tVGroupDocument
        = buildGroupMediaFrame(this, tr("Group Document"), QStringLiteral("CWQGroupDocumentDialogBg"),
            QStringLiteral("tVGroupDocument"), QStringLiteral("btnGroupDocumentCancel"), 9);
    tVGroupDocument->setSelectionMode(QAbstractItemView::SingleSelection);
    tVGroupDocument->setSelectionBehavior(QAbstractItemView::SelectRows);
    tVGroupDocument->setStyleSheet(QStringLiteral(
        "QListView {selection-background-color:#E6E9F1;selection-color:#476294;border: 1px solid #c7cbd2;}"));
    m_model = new CWQColTableModel(tVGroupDocument);
    tVGroupDocument->setModel(m_model);
    tVGroupDocument->setItemDelegate(new CWQGroupDocumentItemDelegate(tVGroupDocument));
    connect(tVGroupDocument, &QListView::clicked, this, &CWQGroupDocumentDialog::onChooseItemIndex);
    connect(tVGroupDocument->verticalScrollBar(), &QScrollBar::valueChanged, this,
        &CWQGroupDocumentDialog::onScrollBarMove);
    m_pager = new CWQGroupMediaPager(dialogId, QStringLiteral("doc"), this);
    m_pager->showNewer = [this](CWQGroupMediaPager::Page& page) {
        for (auto it = page.rbegin(); it != page.rend(); ++it)
            m_model->insertItems(0, { fileRow(**it) });
    };
    m_pager->showOlder = [this](CWQGroupMediaPager::Page& page) {
        for (const auto& message : page)
            m_model->insertItems(m_model->rowCount(), { fileRow(*message) });
    };
    m_pager->start();
}

CWQGroupDocumentDialog::~CWQGroupDocumentDialog() = default;

void CWQGroupDocumentDialog::onScrollBarMove(int value)
{
    QScrollBar* bar = tVGroupDocument->verticalScrollBar();
    m_pager->onScrollBarMove(value, bar->minimum(), bar->maximum());
}

void CWQGroupDocumentDialog::onChooseItemIndex(const QModelIndex& index)
{
    if (!index.isValid() || index.row() >= m_model->rowCount())
        return;
    const auto nameOf = [this](const QModelIndex& at) {
        auto* card = qobject_cast<CWQGroupFileItemWidget*>(tVGroupDocument->indexWidget(at));
        return card ? card->nameLabel() : nullptr;
    };
    if (m_chosenIndex.isValid())
        if (QLabel* label = nameOf(m_chosenIndex))
            label->setStyleSheet(QStringLiteral("color:#373A3D;"));
    if (QLabel* label = nameOf(index))
        label->setStyleSheet(QStringLiteral("color:#476294;"));
    m_chosenIndex = index;
}

void CWQGroupDocumentDialog::onCloseDialog()
{
    close();
}
