/*
 * Shows a conversation's pictures as a grid and opens a viewer on click. The pager delivers
 * messages of kind "image"; cellsOf splits each into its pictures, and every cell goes into the
 * model and, as a resource id, into m_resIdList. The two must be changed together, so that row n
 * of the grid and entry n of the list stay the same picture. The viewer is a separate widget,
 * created on demand and tracked by m_pictureShowDialog.
 */
#include "groups/CWQGroupImageDialog.h"

#include "groups/CWQGroupDocumentDialog.h"
#include "groups/CWQGroupMediaPager.h"
#include "groups/CWQGroupServices.h"

#include "contacts/CWQColTableModel.h"
#include "core/CWQSettingsGlobal.h"
#include "records/CWQModelUserMessage.h"
#include "shell/widgets/CWQImagePictureWidget.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QListView>
#include <QScrollBar>

QSize CWQGroupImageItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(scaledPixels(93), scaledPixels(93));
}

QWidget* CWQGroupImageItemDelegate::createItemWidget(const QModelIndex& index) const
{
    const QString resId
        = index.isValid() ? index.data().toMap().value(QStringLiteral("resourceId")).toString() : QString();
    if (resId.isEmpty())
        return nullptr;
    auto* thumbnail = new CWQImagePictureWidget;
    thumbnail->setResId(resId);
    return thumbnail;
}

QVariantList CWQGroupImageDialog::cellsOf(const CWQModelUserMessage& message)
{
    // Without extra content the message counts as one picture, and its cell is made even when the
    // id is empty. Otherwise the content is read as a JSON array: three elements give three cells,
    // while text that is no array gives none.
    if (message.extraContent.isEmpty())
        return { QVariantMap { { QStringLiteral("resourceId"), message.attachmentResId } } };
    const QJsonDocument document = QJsonDocument::fromJson(message.extraContent.toUtf8());
    return document.isArray() ? document.array().toVariantList() : QVariantList();
}

CWQGroupImageDialog::CWQGroupImageDialog(const QString& dialogId, QWidget* parent)
    : CWQMovedDialog(parent)
    , m_dialogId(dialogId)
{
    tVGroupImage = buildGroupMediaFrame(this, tr("Group Picture"), QStringLiteral("CWQGroupImageDialogBg"),
        QStringLiteral("tVGroupImage"), QStringLiteral("btnGroupImageCancel"), 10.5);
    tVGroupImage->setViewMode(QListView::IconMode);
    // Qt's icon mode lets items be dragged by default; Static pins them to the grid.
    tVGroupImage->setMovement(QListView::Static);
    tVGroupImage->setSelectionMode(QAbstractItemView::SingleSelection);
    tVGroupImage->setSelectionBehavior(QAbstractItemView::SelectItems);
    tVGroupImage->setStyleSheet(
        QStringLiteral("QListView {selection-background-color:white;background-color:white;"
                       "border: 1px solid #c7cbd2;padding:")
        + QString::number(24 * g_uiScale, 'g', 6) + QStringLiteral("px;}"));
    m_model = new CWQColTableModel(tVGroupImage);
    tVGroupImage->setModel(m_model);
    tVGroupImage->setItemDelegate(new CWQGroupImageItemDelegate(tVGroupImage));
    connect(tVGroupImage, &QListView::clicked, this, &CWQGroupImageDialog::onChooseItemIndex);
    connect(tVGroupImage->verticalScrollBar(), &QScrollBar::valueChanged, this,
        &CWQGroupImageDialog::onScrollBarMove);
    m_pager = new CWQGroupMediaPager(dialogId, QStringLiteral("image"), this);
    m_pager->showNewer = [this](CWQGroupMediaPager::Page& page) {
        // Messages and their cells both run backwards because each goes in at the front: for
        // messages [a, b] and [c] the inserts are c, b, a, and the grid then starts a, b, c.
        for (auto it = page.rbegin(); it != page.rend(); ++it) {
            const QVariantList cells = cellsOf(**it);
            for (auto cell = cells.crbegin(); cell != cells.crend(); ++cell) {
                m_model->insertItems(0, { *cell });
                m_resIdList.prepend(cell->toMap().value(QStringLiteral("resourceId")).toString());
            }
        }
    };
    m_pager->showOlder = [this](CWQGroupMediaPager::Page& page) {
        for (const auto& message : page)
            for (const QVariant& cell : cellsOf(*message)) {
                m_model->insertItems(m_model->rowCount(), { cell });
                m_resIdList.append(cell.toMap().value(QStringLiteral("resourceId")).toString());
            }
    };
    m_pager->start();
}

CWQGroupImageDialog::~CWQGroupImageDialog()
{
    // The viewer is not given this dialog as its parent here, so it is deleted by hand; if it is
    // already gone, the pointer is null and delete does nothing.
    delete m_pictureShowDialog.data();
}

void CWQGroupImageDialog::onScrollBarMove(int value)
{
    QScrollBar* bar = tVGroupImage->verticalScrollBar();
    m_pager->onScrollBarMove(value, bar->minimum(), bar->maximum());
}

void CWQGroupImageDialog::onChooseItemIndex(const QModelIndex& index)
{
    if (!index.isValid() || index.row() >= m_model->rowCount())
        return;
    const QString resId = index.data().toMap().value(QStringLiteral("resourceId")).toString();
    // A cell without a picture has nothing to show; the viewer would settle on the first
    // other empty id, and browsing would stop on every one of them.
    if (resId.isEmpty())
        return;
    if (!m_pictureShowDialog) {
        // Works on a copy: empty ids are dropped for browsing, while m_resIdList keeps them to
        // stay in step with the rows.
        QStringList pictures = m_resIdList;
        pictures.removeAll(QString());
        QWidget* viewer = CWQGroupServices::instance()->createPictureViewer(pictures, resId);
        if (!viewer)
            return;
        // Closing the viewer destroys it, which sets the QPointer to null, so the next click
        // builds a new one with the pictures loaded by then.
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        m_pictureShowDialog = viewer;
    }
    m_pictureShowDialog->showNormal();
    m_pictureShowDialog->raise();
}

void CWQGroupImageDialog::onCloseDialog()
{
    close();
}

void CWQGroupImageDialog::closePictureShowDialog()
{
    m_pictureShowDialog = nullptr;
}
