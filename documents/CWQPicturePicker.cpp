/*
 * Shows the picked pictures of one chat pane as a grid of thumbnails and sends the user's changes
 * back to that pane. The host keeps the list: updateLayout reads it and adds what is missing,
 * while removing a thumbnail or closing the strip first writes a new list through
 * setPickedPictures and then redraws or empties the grid. m_shownCount is both the number of
 * thumbnails in the grid and the next free cell, and m_thumbnails follows the host's order.
 * resetLayout also forgets the owner, so callers keep it in a local or set it again.
 */
#include "documents/CWQPicturePicker.h"

#include "core/CWQSettingsGlobal.h"
#include "documents/CWQPictureShowDialog.h"
#include "documents/CWQViewerStyle.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQButtonRoundClose.h"
#include "shell/widgets/CWQImageWithClose.h"

#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

CWQPicturePicker::CWQPicturePicker(QWidget* parent)
    : CWQWidget(parent)
{
    setObjectName(QStringLiteral("CWQPicturePicker"));
    CWQViewerStyle::apply(this);
    setFixedSize(scaledPixels(280), scaledPixels(281));
    auto* close = new CWQButtonRoundClose(this);
    close->move(scaledPixels(280) - scaledPixels(20) - close->width(), scaledPixels(19));
    connect(close, &QPushButton::clicked, this, &CWQPicturePicker::onBtnClose_clicked);
    m_panelLayout = new QVBoxLayout(this);
    // At scale 1 the margins leave 280 - 38 - 32 = 210 pixels across and 281 - 36 - 35 = 210 down,
    // three cells of 70 each way.
    m_panelLayout->setContentsMargins(scaledPixels(38), scaledPixels(36), scaledPixels(32), scaledPixels(35));
    m_panelLayout->setSpacing(0);
    // The stretch stays last: updateLayout inserts the grid at index 0, above it.
    m_panelLayout->addStretch(0);
}

CWQPicturePicker::~CWQPicturePicker()
{
    resetLayout();
    clearImages();
}

void CWQPicturePicker::setOwner(CWQPicturePickerHost* owner)
{
    // Otherwise the end of the former pane would empty a strip that now shows another pane's
    // pictures.
    if (m_ownerObject)
        disconnect(m_ownerObject, &QObject::destroyed, this, nullptr);
    m_owner = owner;
    m_ownerObject = owner ? owner->hostObject() : nullptr;
    if (m_ownerObject)
        connect(m_ownerObject, &QObject::destroyed, this, &CWQPicturePicker::ownerDestroyed);
}

void CWQPicturePicker::ownerDestroyed()
{
    // The host is already partly destroyed when this signal comes, so its pointer is dropped
    // before anything could call it.
    m_owner = nullptr;
    resetLayout();
    clearImages();
    hide();
}

void CWQPicturePicker::updateLayout(CWQPicturePickerHost* owner)
{
    if (owner != this->owner()) {
        resetLayout();
        clearImages();
        setOwner(owner);
    }
    const QList<CWQPicturePickerHost::Picture> pictures
        = owner ? owner->pickedPictures() : QList<CWQPicturePickerHost::Picture>();
    const int n = pictures.size();
    // Only the count is compared, not the entries. An empty list goes on, since the add button
    // still has to be placed.
    if (n != 0 && n == m_shownCount) {
        show();
        return;
    }
    if (!m_grid) {
        m_grid = new QGridLayout;
        m_grid->setSpacing(0);
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_panelLayout->insertLayout(0, m_grid);
    }
    // The next picture takes the add button's cell: with 4 shown it goes to row 1, column 1.
    // Deleting what takeAt returns removes the layout item, not the button.
    if (m_shownCount > 0 && m_addButton && m_addButton->isVisible() && m_shownCount < n) {
        CWQImageWithClose* thumb = buildThumbnail(m_shownCount, pictures.at(m_shownCount));
        const int at = m_grid->indexOf(m_addButton);
        if (at >= 0)
            delete m_grid->takeAt(at);
        m_grid->addWidget(thumb, m_shownCount / 3, m_shownCount % 3, Qt::AlignLeft | Qt::AlignTop);
        ++m_shownCount;
    }
    if (m_addButton) {
        const int at = m_grid->indexOf(m_addButton);
        if (at >= 0)
            delete m_grid->takeAt(at);
        // Changing its parent hides the button, hence the show() once it is placed again; with
        // nine pictures or more it stays out.
        m_addButton->setParent(nullptr);
    }
    for (int i = m_shownCount; i < n; ++i) {
        m_grid->addWidget(buildThumbnail(i, pictures.at(i)), i / 3, i % 3, Qt::AlignLeft | Qt::AlignTop);
        ++m_shownCount;
    }
    if (m_shownCount >= 9) {
        show();
        return;
    }
    if (!m_addButton) {
        m_addButton = new QPushButton;
        m_addButton->setObjectName(QStringLiteral("btnAddPicture"));
        m_addButton->setFixedSize(scaledPixels(64), scaledPixels(64));
        connect(m_addButton, &QPushButton::clicked, this, &CWQPicturePicker::onBtnAdd_clicked);
    }
    if (!m_addButton->parent())
        m_addButton->setParent(this);
    m_grid->addWidget(m_addButton, m_shownCount / 3, m_shownCount % 3, Qt::AlignCenter);
    m_addButton->show();
    m_grid->setColumnMinimumWidth(m_shownCount % 3, scaledPixels(70));
    m_grid->setRowMinimumHeight(m_shownCount / 3, scaledPixels(70));
    // Reserving the empty columns keeps one or two pictures at the left instead of spread over the
    // panel.
    if (m_shownCount < 3) {
        m_grid->setColumnMinimumWidth(1, scaledPixels(70));
        m_grid->setColumnMinimumWidth(2, scaledPixels(70));
    }
    show();
}

// A new thumbnail is appended, so thumbnails have to be built in list order for positions in
// m_thumbnails and in the host's list to agree.
CWQImageWithClose* CWQPicturePicker::buildThumbnail(int index, const CWQPicturePickerHost::Picture& picture)
{
    CWQImageWithClose* thumb = index < m_thumbnails.size() ? m_thumbnails.at(index) : nullptr;
    if (!thumb) {
        thumb = new CWQImageWithClose;
        m_thumbnails.append(thumb);
        connect(thumb, &CWQImageWithClose::btnClosePressed, this, &CWQPicturePicker::onImage_closed);
        connect(thumb->getImageButton(), &QPushButton::clicked, this, &CWQPicturePicker::onImage_review);
    }
    CWQButtonResImage* image = thumb->getImageButton();
    const QString& source = picture.first;
    // The flag is tested first. Unflagged text is told apart by its scheme, in upper or lower
    // case, and what has neither scheme is taken as a local file.
    if (picture.second != 0) {
        image->setResId(source, QStringLiteral("_96"));
    } else if (source.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || source.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        image->setOption(CWQButtonImage::OptUrl, true);
        image->setResId(source, QString());
    } else {
        image->setOption(CWQButtonImage::OptUrl, false);
        image->setLocalImage(source);
    }
    return thumb;
}

void CWQPicturePicker::resetLayout()
{
    // Only the layout items are deleted here; the thumbnails they held stay alive until
    // clearImages.
    if (m_grid) {
        while (QLayoutItem* item = m_grid->takeAt(0))
            delete item;
        delete m_grid;
        m_grid = nullptr;
    }
    for (int i = 0; i < m_shownCount && i < m_thumbnails.size(); ++i)
        m_thumbnails.at(i)->getImageButton()->clearImage();
    m_shownCount = 0;
    setOwner(nullptr);
}

void CWQPicturePicker::clearImages()
{
    for (CWQImageWithClose* thumb : qAsConst(m_thumbnails)) {
        thumb->getImageButton()->clearImage();
        // Deleted at once, so a thumbnail whose signal is being handled must have left the vector
        // before this runs.
        delete thumb;
    }
    m_thumbnails.clear();
}

void CWQPicturePicker::onBtnAdd_clicked()
{
    if (CWQPicturePickerHost* host = owner())
        host->selectPicture();
}

void CWQPicturePicker::onBtnClose_clicked()
{
    if (CWQPicturePickerHost* host = owner()) {
        host->setPickedPictures({});
        resetLayout();
        clearImages();
    }
    close();
}

void CWQPicturePicker::onImage_closed(CWQImageWithClose* image)
{
    CWQPicturePickerHost* owner = this->owner();
    if (!image || !owner || !m_grid)
        return;
    const int at = m_grid->indexOf(image);
    if (at < 0)
        return;
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    m_grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
    // Has to be worked out before the item is taken from the grid. Row 1, column 0 is picture 3.
    const int index = row * 3 + column;
    // Taken out first because clearImages deletes what the vector holds, and this thumbnail is
    // still emitting its signal; deleteLater frees it afterwards.
    m_thumbnails.removeOne(image);
    QList<CWQPicturePickerHost::Picture> pictures = owner->pickedPictures();
    if (index < pictures.size())
        pictures.removeAt(index);
    delete m_grid->takeAt(at);
    image->deleteLater();
    image->hide();
    --m_shownCount;
    owner->setPickedPictures(pictures);
    if (pictures.isEmpty()) {
        // Nothing left to send: the strip goes as its close button takes it, not left open with
        // only its add button over the input.
        resetLayout();
        clearImages();
        hide();
        return;
    }
    // The list and m_shownCount agree again, so updateLayout would only show the strip and leave
    // the gap. With the owner cleared it sees a new one and rebuilds the grid.
    setOwner(nullptr);
    updateLayout(owner);
}

void CWQPicturePicker::onImage_review()
{
    auto* button = qobject_cast<CWQButtonResImage*>(sender());
    CWQPicturePickerHost* owner = this->owner();
    if (!button || !owner)
        return;
    auto* viewer = qobject_cast<CWQPictureShowDialog*>(CWQDeamonWidget::instance()->getPictureShowDialog());
    if (!viewer)
        return;
    const QList<CWQPicturePickerHost::Picture> pictures = owner->pickedPictures();
    QStringList sources;
    for (const CWQPicturePickerHost::Picture& picture : pictures)
        sources << picture.first;
    // The clicked thumbnail's own entry: its button shows a size variant of a server
    // resource, which is not the id the list holds.
    QString current;
    for (int i = 0; i < m_thumbnails.size() && i < sources.size(); ++i) {
        if (m_thumbnails.at(i)->getImageButton() == button)
            current = sources.at(i);
    }
    // Without a match the button's own id is used, and a button without an id opens the default
    // picture.
    if (current.isEmpty())
        current
            = button->resId().isEmpty() ? QStringLiteral(":/images/photo_default_60.png") : button->resId();
    viewer->setResIDList(current, sources);
}
