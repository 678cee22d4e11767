/*
 * Shows a conversation's files as a list of cards, and also holds the frame builder shared with
 * the picture dialog. The pager fetches messages of kind "doc" and hands them over in pages;
 * fileRow turns each message into a map, the map goes into the model, and the delegate reads the
 * same keys back to fill a card. Scrolling is passed on to the pager, whose callbacks insert newer
 * rows at the top and older ones at the bottom.
 */
#include "groups/CWQGroupDocumentDialog.h"

#include "groups/CWQGroupFrame.h"
#include "groups/CWQGroupMediaPager.h"
#include "groups/CWQGroupServices.h"

#include "contacts/CWQColTableModel.h"
#include "core/CWQSettingsGlobal.h"
#include "documents/CWQDocumentFileWidget.h"
#include "records/CWQModelUserMessage.h"
#include "shell/widgets/CWQLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The keys must match those read in createItemWidget: a misspelt one reads back there as an empty
// string or 0, without any error.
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
    // The name survives the call below, since setupGroupFrame reads it first and restores it once
    // the form has been moved in.
    dialog->m_frameWidget->setObjectName(background);
    auto* vlMain = setupGroupFrame(dialog);
    vlMain->setContentsMargins(0, 0, 0, scaledPixels(10));
    vlMain->setSpacing(0);
    vlMain->addSpacing(scaledPixels(36));
    auto* hlTableView = new QHBoxLayout;
    // Unscaled, the gaps of 20 on both sides and the list's minimum of 532 add up to the dialog's
    // fixed 572, so there is no slack sideways.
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
    // With per-pixel scrolling the bar's value and range count pixels, not rows, and those are the
    // numbers both dialogs pass to the pager.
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

QSize CWQGroupDocumentItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(scaledPixels(512), scaledPixels(60));
}

QWidget* CWQGroupDocumentItemDelegate::createItemWidget(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    const QVariantMap row = index.data().toMap();
    // A row without a resource id gets no card, so onChooseItemIndex has to cope with rows that
    // have no widget.
    if (row.value(QStringLiteral("attachmentResId")).toString().isEmpty())
        return nullptr;
    // Created without a parent, so the caller has to take it over.
    auto* card = new CWQDocumentFileWidget;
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
    // The page is walked backwards because each insert goes to row 0: for a page A, B, C the
    // inserts run C, B, A and the list then starts A, B, C.
    m_pager->showNewer = [this](CWQGroupMediaPager::Page& page) {
        for (auto it = page.rbegin(); it != page.rend(); ++it)
            m_model->insertItems(0, { fileRow(**it) });
    };
    m_pager->showOlder = [this](CWQGroupMediaPager::Page& page) {
        for (const auto& message : page)
            m_model->insertItems(m_model->rowCount(), { fileRow(*message) });
    };
    // Started last, so that both callbacks are in place for whatever page comes first.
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
    // Finds the file name label on a row's card; null for a row without a card.
    const auto nameOf = [this](const QModelIndex& at) {
        auto* card = qobject_cast<CWQDocumentFileWidget*>(tVGroupDocument->indexWidget(at));
        return card ? static_cast<QLabel*>(card->nameLabel()) : nullptr;
    };
    // The old row is reset before the new one is coloured, so clicking the same row twice leaves
    // it highlighted.
    if (m_chosenIndex.isValid())
        if (QLabel* label = nameOf(m_chosenIndex))
            label->setStyleSheet(QStringLiteral("color:#373A3D;"));
    if (QLabel* label = nameOf(index))
        label->setStyleSheet(QStringLiteral("color:#476294;"));
    // Held as a persistent index, so newer files inserted above move it along: row 2 becomes row 5
    // after three inserts at the top.
    m_chosenIndex = index;
}

void CWQGroupDocumentDialog::onCloseDialog()
{
    close();
}
