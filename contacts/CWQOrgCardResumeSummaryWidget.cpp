/*
 * Shows or edits the sign, resume, photos and summary of a card, in one widget whose fixed height
 * is computed from its contents. setCardInfo() is the entry point: it clears the old state, fills
 * each section for view or edit mode, and adds up the heights they return. In view mode the photo
 * model holds a sliding window over m_photoIds, moved by the previous and next buttons. In edit
 * mode it holds the full photo list, usually led by an add cell, and m_photoIds stays empty. Edits
 * are read back through the getters.
 */
#include "contacts/CWQOrgCardResumeSummaryWidget.h"

#include "contacts/CWQCardStyle.h"
#include "contacts/CWQOrgCardPhotoItemDelegate.h"
#include "contacts/CWQOrgCardResumeWidget.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "documents/CWQPictureShowDialog.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqResource.h"
#include "records/CWQModelCard.h"
#include "records/CWQModelResourceInfo.h"
#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQLabel.h"
#include "shell/widgets/CWQMessageBoxDialog.h"
#include "shell/widgets/CWQPhotoWithClose.h"
#include "shell/widgets/CWQWidgetServices.h"

#include <QAbstractTextDocumentLayout>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
// Makes a read-only editor look like plain text on the card: no border and no background of its
// own.
const QString kViewStyle = QStringLiteral(
    "QTextEdit{background-color:transparent;color:#000;border:none;padding-top: 0px;margin:0px;}");

QFrame* line(const char* name, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Plain);
    frame->setMaximumHeight(1);
    return frame;
}

QTextEdit* editor(const char* name, QWidget* parent)
{
    auto* edit = new QTextEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setFont(CWQCardStyle::font(9));
    // Pasted text loses its formatting, so the length limit and the getters deal with plain text
    // alone.
    edit->setAcceptRichText(false);
    edit->setContentsMargins(0, 0, 0, 0);
    // Without the default document margin, the height measured by fitToDocument() is that of the
    // text itself.
    edit->document()->setDocumentMargin(0);
    edit->setAlignment(Qt::AlignTop);
    edit->setLineWrapMode(QTextEdit::WidgetWidth);
    edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return edit;
}

// Text that is not a JSON object gives an empty map and no error, so the callers then see neither
// summary nor photos.
QVariantMap parseSummary(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap();
}
} // namespace

CWQOrgCardResumeSummaryWidget::CWQOrgCardResumeSummaryWidget()
{
    buildForm();
    setMaximumWidth(scaledPixels(390));
    setMinimumHeight(scaledPixels(200));
    setObjectName(QStringLiteral("CWQOrgCardResumeSummaryWidgetBg"));
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyResource, this,
        &CWQOrgCardResumeSummaryWidget::onNotifyResource);
}

CWQOrgCardResumeSummaryWidget::~CWQOrgCardResumeSummaryWidget()
{
    // The viewer is a window without a parent, so nothing else would delete it along with this
    // widget. Deleting null is harmless if none is open.
    delete m_viewer.data();
}

// Builds the form from top to bottom: sign, resume, photo strip, summary. The object names matter
// beyond styling, since the automatic slot connection at the end finds its senders by them.
void CWQOrgCardResumeSummaryWidget::buildForm()
{
    resize(scaledPixels(444), scaledPixels(392));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* main = new QVBoxLayout(this);
    main->setSpacing(0);
    main->setContentsMargins(0, 0, 0, 0);

    auto* signWidget = new QWidget(this);
    signWidget->setObjectName(QStringLiteral("orgCardSignWidget"));
    auto* signRow = new QHBoxLayout(signWidget);
    signRow->setSpacing(6);
    signRow->setContentsMargins(0, 0, scaledPixels(10), 0);
    auto* captionColumn = new QVBoxLayout;
    captionColumn->setSpacing(0);
    lblStrTxtSign = new QLabel(tr("Sign"), signWidget);
    lblStrTxtSign->setObjectName(QStringLiteral("lblStrTxtSign"));
    lblStrTxtSign->setFont(CWQCardStyle::font(9));
    lblStrTxtSign->setFixedHeight(scaledPixels(20));
    lblStrTxtSign->setAlignment(Qt::AlignTop);
    captionColumn->addWidget(lblStrTxtSign);
    // The stretch holds the caption at the top while the sign editor beside it grows.
    captionColumn->addStretch();
    teTxtSign = editor("teTxtSign", signWidget);
    teTxtSign->setFixedWidth(scaledPixels(345));
    teTxtSign->setMinimumHeight(scaledPixels(25));
    teTxtSign->setMaximumHeight(scaledPixels(90));
    signRow->addLayout(captionColumn);
    signRow->addWidget(teTxtSign);
    main->addWidget(signWidget);
    main->addSpacing(scaledPixels(20));

    auto* resumeTitle = new QHBoxLayout;
    resumeTitle->setSpacing(0);
    lblStrResume = new QLabel(tr("Resume"), this);
    lblStrResume->setObjectName(QStringLiteral("lblStrResume"));
    lblStrResume->setFont(CWQCardStyle::font(9));
    lblStrResume->setFixedHeight(scaledPixels(30));
    btnOrgCradShowDetail = new QPushButton(tr("Detail"), this);
    btnOrgCradShowDetail->setObjectName(QStringLiteral("btnOrgCradShowDetail"));
    btnOrgCradShowDetail->setCheckable(true);
    btnOrgCradShowDetail->hide();
    resumeTitle->addWidget(lblStrResume);
    resumeTitle->addStretch();
    resumeTitle->addWidget(btnOrgCradShowDetail);
    main->addLayout(resumeTitle);
    main->addWidget(line("hlineOrgCardResume", this));
    orgCardResumeWidget = new CWQOrgCardResumeWidget(this);
    orgCardResumeWidget->setObjectName(QStringLiteral("orgCardResumeWidget"));
    orgCardResumeWidget->setMinimumSize(scaledPixels(390), scaledPixels(60));
    main->addWidget(orgCardResumeWidget);
    main->addSpacing(scaledPixels(20));

    auto* summaryTitle = new QHBoxLayout;
    summaryTitle->setSpacing(0);
    lblStrSummary = new QLabel(tr("Summary"), this);
    lblStrSummary->setObjectName(QStringLiteral("lblStrSummary"));
    lblStrSummary->setFont(CWQCardStyle::font(9));
    lblStrSummary->setFixedHeight(scaledPixels(30));
    summaryTitle->addWidget(lblStrSummary);
    summaryTitle->addStretch();
    main->addLayout(summaryTitle);
    main->addWidget(line("hlineOrgCard", this));

    horizontalLayout_3 = new QHBoxLayout;
    horizontalLayout_3->setSpacing(6);
    horizontalLayout_3->setContentsMargins(scaledPixels(6), 0, scaledPixels(10), 0);
    btnPrevPhoto = new QPushButton(this);
    btnPrevPhoto->setObjectName(QStringLiteral("btnPrevPhoto"));
    btnPrevPhoto->setFixedSize(scaledPixels(12), scaledPixels(24));
    btnNextPhoto = new QPushButton(this);
    btnNextPhoto->setObjectName(QStringLiteral("btnNextPhoto"));
    btnNextPhoto->setFixedSize(scaledPixels(12), scaledPixels(24));
    listViewOrgCardPhoto = new QListView(this);
    listViewOrgCardPhoto->setObjectName(QStringLiteral("listViewOrgCardPhoto"));
    listViewOrgCardPhoto->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    listViewOrgCardPhoto->setFixedHeight(scaledPixels(50));
    listViewOrgCardPhoto->setFrameShape(QFrame::NoFrame);
    listViewOrgCardPhoto->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listViewOrgCardPhoto->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listViewOrgCardPhoto->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listViewOrgCardPhoto->setViewMode(QListView::IconMode);
    listViewOrgCardPhoto->setResizeMode(QListView::Adjust);
    // Icon mode lets the user drag items about by default; static movement keeps the photos in
    // model order.
    listViewOrgCardPhoto->setMovement(QListView::Static);
    listViewOrgCardPhoto->setSelectionMode(QAbstractItemView::NoSelection);
    horizontalLayout_3->addStretch();
    horizontalLayout_3->addWidget(btnPrevPhoto);
    horizontalLayout_3->addWidget(listViewOrgCardPhoto);
    horizontalLayout_3->addWidget(btnNextPhoto);
    horizontalLayout_3->addStretch();
    main->addLayout(horizontalLayout_3);

    lblSummary = new CWQLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setFont(CWQCardStyle::font(9));
    lblSummary->setTextFormat(Qt::PlainText);
    // This pins both height limits to 60; the next line raises the upper one, leaving a range of
    // 60 to 120.
    lblSummary->setFixedHeight(scaledPixels(60));
    lblSummary->setMaximumHeight(scaledPixels(120));
    lblSummary->setMinimumHeight(scaledPixels(60));
    lblSummary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblSummary->setWordWrap(true);
    lblSummary->m_elideMode = Qt::ElideRight;
    lblSummary->m_wrapMode = 3;
    lblSummary->m_lineLimit = 25;
    lblSummary->m_limitSet = true;
    main->addWidget(lblSummary);
    // The label above and this editor share the place below the photos: the label carries the
    // notice that there is no summary, the editor carries real text in both modes.
    teSummary = editor("teSummary", this);
    teSummary->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    teSummary->setFixedWidth(scaledPixels(380));
    teSummary->setMinimumHeight(scaledPixels(25));
    teSummary->setMaximumHeight(scaledPixels(60));
    main->addWidget(teSummary);
    main->addStretch();

    // The list view is the parent of the model and deletes it.
    m_model = new CWQCardPhotoModel(listViewOrgCardPhoto);
    listViewOrgCardPhoto->setModel(m_model);
    m_delegate = new CWQOrgCardPhotoItemDelegate(listViewOrgCardPhoto);
    listViewOrgCardPhoto->setItemDelegate(m_delegate);
    connect(m_delegate, &CWQOrgCardPhotoItemDelegate::clickedCardPhoto, this,
        &CWQOrgCardResumeSummaryWidget::onClickedCardPhoto);
    connect(m_delegate, &CWQOrgCardPhotoItemDelegate::clickedAddPhoto, this,
        &CWQOrgCardResumeSummaryWidget::onClickedAddPhoto);
    connect(m_delegate, &CWQOrgCardPhotoItemDelegate::clickedClosePhoto, this,
        &CWQOrgCardResumeSummaryWidget::onClickedClosePhoto);
    connect(m_delegate, &CWQOrgCardPhotoItemDelegate::clickedChangePhoto, this,
        &CWQOrgCardResumeSummaryWidget::onClickedChangePhoto);
    // Connects slots named on_object_signal, here the two photo buttons and both textChanged
    // handlers. It has to run after the children exist and have their names; renaming an object
    // would silently cut its slot off.
    QMetaObject::connectSlotsByName(this);
}

// Computes the height at which the text needs no vertical scrolling. The document is first wrapped
// to the viewport width, or to the widget width while the viewport has none, because the height
// depends on the wrapping. A document of 34 with a frame of 1 gives 36; a minimum of 50 would
// raise that to 50.
int CWQOrgCardResumeSummaryWidget::fitToDocument(QTextEdit* edit, int minimum)
{
    edit->document()->setTextWidth(edit->viewport()->width() > 0 ? edit->viewport()->width() : edit->width());
    const int height = int(edit->document()->size().height()) + 2 * edit->frameWidth();
    return qMax(height, minimum);
}

// Resets the widget to the given card; a null card is treated as one with empty fields. It can be
// called again at any time, since rows, ids, window position and texts are cleared before filling.
void CWQOrgCardResumeSummaryWidget::setCardInfo(const CWQModelCard* card, bool editMode)
{
    m_career = card ? card->careerList : QString();
    m_education = card ? card->educationList : QString();
    m_summary = card ? card->summary : QString();
    m_sign = card ? card->sign : QString();
    m_model->clear();
    m_photoIds.clear();
    // The window position must go back together with the ids, as it is an index into them.
    m_firstShown = 0;
    lblSummary->setText(QString());
    teSummary->clear();
    teTxtSign->clear();
    if (!editMode) {
        teTxtSign->setStyleSheet(kViewStyle);
        teTxtSign->setReadOnly(true);
        teTxtSign->setPlaceholderText(tr("No Sign"));
        teTxtSign->setPlainText(m_sign);
        // In view mode the sign box shrinks or grows to its text, with 25 as the least; in edit
        // mode it has a fixed 90 to type in.
        teTxtSign->setFixedHeight(fitToDocument(teTxtSign, scaledPixels(25)));
    } else {
        teTxtSign->setPlaceholderText(QString());
        teTxtSign->setReadOnly(false);
        teTxtSign->setPlainText(m_sign);
        teTxtSign->setFixedHeight(scaledPixels(90));
    }
    // The 20 is the gap that buildForm() puts below the sign. The sections then return their own
    // heights, and a fixed 100 is added at the end.
    int total = teTxtSign->height() + scaledPixels(20);
    total += orgCardResumeWidget->setResumeData(m_career, m_education, editMode);
    total += editMode ? setCardEditData(m_summary) : setCardData(m_summary);
    // This has the last word on the height: setCardEditData() may have set one through
    // adjustPhotoStripHeight() while the total was still incomplete.
    setFixedHeight(total + scaledPixels(100));
}

void CWQOrgCardResumeSummaryWidget::showNoSummary()
{
    lblSummary->show();
    lblSummary->setText(tr("No Summary"));
    lblSummary->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblSummary->setFont(CWQCardStyle::font(9));
    lblSummary->setObjectName(QStringLiteral("lblNoResume"));
}

// Fills photos and summary for viewing and returns the height they take. The cases are: no data or
// neither part present gives the notice and 60; photos alone give the strip; text gives the
// editor, with the strip above it if there are photos. With scaling at 1, two photos and a text
// height of 30 give 20 + (56 + 20) + 30 = 126.
int CWQOrgCardResumeSummaryWidget::setCardData(const QString& summaryText)
{
    lblSummary->show();
    teSummary->hide();
    // Set before the photo area is computed below, which reads this height back.
    listViewOrgCardPhoto->setFixedHeight(scaledPixels(56));
    if (summaryText.isEmpty()) {
        btnPrevPhoto->hide();
        btnNextPhoto->hide();
        listViewOrgCardPhoto->hide();
        showNoSummary();
        return scaledPixels(60);
    }
    const QVariantMap object = parseSummary(summaryText);
    const QString summary = object.value(QStringLiteral("summary")).toString();
    const QVariantList photos = object.value(QStringLiteral("cardPhotosList")).toList();
    int photoArea = 0;
    if (!photos.isEmpty()) {
        horizontalLayout_3->setContentsMargins(0, scaledPixels(20), scaledPixels(15), scaledPixels(20));
        photoArea = listViewOrgCardPhoto->height() + scaledPixels(20);
        // Rows are made for the first kShownPhotos photos, but each id is kept, so that paging and
        // the picture viewer can reach the rest.
        for (int i = 0; i < photos.size(); ++i) {
            const QString id = photos.at(i).toMap().value(QStringLiteral("resourceId")).toString();
            if (i < kShownPhotos)
                m_model->insertItems(i, { CWQOrgCardPhotoItemDelegate::viewedPhoto(id) });
            m_photoIds.append(id);
        }
        const bool paged = photos.size() > kShownPhotos;
        btnPrevPhoto->setVisible(paged);
        btnNextPhoto->setVisible(paged);
        // The width is cut to whole cells of 56 plus 3 to spare, so that neighbours do not show in
        // part: three photos give 56 * 3 + 3 = 171.
        listViewOrgCardPhoto->setFixedWidth(
            scaledPixels(56) * (paged ? kShownPhotos : photos.size()) + scaledPixels(3));
        listViewOrgCardPhoto->show();
        // Right after filling the window starts at the first photo: only "next" can move it.
        updatePhotoNavButtons();
    } else {
        btnPrevPhoto->hide();
        btnNextPhoto->hide();
        listViewOrgCardPhoto->hide();
    }
    if (!summary.isEmpty()) {
        lblSummary->hide();
        teSummary->show();
        teSummary->setStyleSheet(kViewStyle);
        teSummary->setReadOnly(true);
        teSummary->setPlainText(summary);
        const int h = fitToDocument(teSummary, 0);
        // Setting a fixed height also replaces the upper limit of 60 from buildForm(), so a long
        // summary is shown in full.
        teSummary->setFixedHeight(qMax(h, scaledPixels(25)));
        return scaledPixels(20) + photoArea + h;
    }
    // Photos without text: the notice is hidden and the editor stays hidden from above, leaving
    // the strip alone.
    if (!photos.isEmpty()) {
        lblSummary->hide();
        return scaledPixels(20) + photoArea;
    }
    showNoSummary();
    return scaledPixels(60);
}

// Fills photos and summary for editing and returns their height. There is no paging here: each
// photo gets a row, and the strip wraps to a second line when needed.
int CWQOrgCardResumeSummaryWidget::setCardEditData(const QString& summaryText)
{
    btnPrevPhoto->hide();
    btnNextPhoto->hide();
    listViewOrgCardPhoto->show();
    listViewOrgCardPhoto->setFixedWidth(scaledPixels(56) * kShownPhotos + scaledPixels(3));
    lblSummary->hide();
    teSummary->show();
    teSummary->setReadOnly(false);
    const QVariantMap object = parseSummary(summaryText);
    horizontalLayout_3->setContentsMargins(0, scaledPixels(20), 0, scaledPixels(20));
    const QVariantList photos = object.value(QStringLiteral("cardPhotosList")).toList();
    for (int i = 0; i < photos.size(); ++i)
        m_model->insertItems(i,
            { CWQOrgCardPhotoItemDelegate::photoItem(
                photos.at(i).toMap().value(QStringLiteral("resourceId")).toString(), false, true) });
    // The add cell goes in last, at row 0, and moves the photos up by one. A card that already has
    // kMaxPhotos gets none.
    if (photos.size() < kMaxPhotos)
        m_model->insertItems(0, { CWQOrgCardPhotoItemDelegate::photoItem(QString(), true, false) });
    // Needs the final row count, so it follows the inserts; the return value below reads the new
    // strip height.
    adjustPhotoStripHeight();
    const QString summary = object.value(QStringLiteral("summary")).toString();
    if (!summary.isEmpty())
        teSummary->setPlainText(summary);
    // The 40 stands for the margins of 20 above and below the strip. With one line of photos and
    // an editor limit of 60 this gives 56 + 60 + 40 + 20 = 176.
    return listViewOrgCardPhoto->height() + teSummary->maximumHeight() + scaledPixels(40) + scaledPixels(20);
}

// Gives the strip one line of cells, or two once there are more than kShownPhotos rows, the add
// cell included. The rest of the widget keeps its height: at 400 with a strip of 56 the rest is
// 344, so a second line makes the strip 112 and the widget 456.
void CWQOrgCardResumeSummaryWidget::adjustPhotoStripHeight()
{
    // Must be measured before the strip changes, or the difference would be lost.
    const int rest = height() - listViewOrgCardPhoto->height();
    listViewOrgCardPhoto->setFixedHeight(scaledPixels(56) * (m_model->rowCount() > kShownPhotos ? 2 : 1));
    setFixedHeight(rest + listViewOrgCardPhoto->height());
    resize(width(), height());
}

// The last valid window start is the number of ids minus kShownPhotos. With a window of 6 and 8
// photos, "next" is enabled at 0 and 1 and disabled at 2. With exactly 6 photos both buttons are
// disabled.
void CWQOrgCardResumeSummaryWidget::updatePhotoNavButtons()
{
    if (m_photoIds.size() < kShownPhotos)
        return;
    btnPrevPhoto->setEnabled(m_firstShown != 0);
    btnNextPhoto->setEnabled(m_firstShown != m_photoIds.size() - kShownPhotos);
}

// Moves the window one photo on: the first row goes and the photo just after the window is added
// at the end. With a window of 6 at start 0, photos 0 to 5 are shown, photo 6 comes in, and the
// start becomes 1.
void CWQOrgCardResumeSummaryWidget::on_btnNextPhoto_clicked()
{
    // Keeps the lookup below within m_photoIds; in edit mode, where the ids are empty, it returns
    // here as well.
    if (m_firstShown >= m_photoIds.size() - kShownPhotos)
        return;
    m_model->removeRows(0, 1);
    m_model->insertItems(kShownPhotos - 1,
        { CWQOrgCardPhotoItemDelegate::viewedPhoto(m_photoIds.at(m_firstShown + kShownPhotos)) });
    // Raised after the insert, because the index of the incoming photo is counted from the old
    // start.
    ++m_firstShown;
    updatePhotoNavButtons();
}

void CWQOrgCardResumeSummaryWidget::on_btnPrevPhoto_clicked()
{
    if (m_firstShown <= 0)
        return;
    // Lowered first, unlike in the "next" slot: the new start is itself the index of the photo
    // that comes in at row 0.
    --m_firstShown;
    m_model->removeRows(kShownPhotos - 1, 1);
    m_model->insertItems(0, { CWQOrgCardPhotoItemDelegate::viewedPhoto(m_photoIds.at(m_firstShown)) });
    updatePhotoNavButtons();
}

void CWQOrgCardResumeSummaryWidget::onClickedCardPhoto(QString resId)
{
    if (!m_viewer) {
        auto* viewer = new CWQPictureShowDialog;
        // The viewer gets the complete id list, so it is not bound to the photos in the visible
        // window.
        viewer->setResIDList(resId, m_photoIds);
        m_viewer = viewer;
        // Closing the viewer deletes it; the pointer is then null and the next click makes a new
        // one.
        m_viewer->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_viewer, &QObject::destroyed, this, &CWQOrgCardResumeSummaryWidget::closePictureShowDialog);
    }
    m_viewer->showNormal();
    m_viewer->raise();
}

void CWQOrgCardResumeSummaryWidget::closePictureShowDialog()
{
    m_viewer = nullptr;
}

void CWQOrgCardResumeSummaryWidget::onClickedAddPhoto()
{
    // The add cell counts as a row too, hence the plus one.
    if (m_model->rowCount() >= kMaxPhotos + 1)
        return;
    CWQWidgetServices::instance()->getOpenFilePath(this, 1, this, [this](const QString& file) {
        CWQModelResourceInfo info;
        CWQBuilder::instance()->module<CWQModuleReqResource>()->postResource(
            CWQBuilder::instance()->getCurrentUPlatId(), file, QString(), false, info);
        // The upload finishes later; this id is how onNotifyResource() recognises its result. The
        // photo gets no row until then.
        m_pendingUploadId = info.resourceId;
    });
}

void CWQOrgCardResumeSummaryWidget::onNotifyResource(
    qulonglong uPlatId, QString resID, int statCode, QVariantMap)
{
    // Resource notifications come for other transfers as well, so all but the awaited upload on
    // the current platform are ignored. The test for an empty id matters because the pending id is
    // empty when nothing is awaited.
    if (uPlatId != CWQBuilder::instance()->getCurrentUPlatId() || resID.isEmpty()
        || resID != m_pendingUploadId)
        return;
    if (statCode != 0) {
        CWQMessageBoxDialog* box = CWQAsk::makeBox(this, tr("Failed to upload?"));
        box->setTitle(tr("Hint"));
        CWQAsk::open(box, this, {});
        return;
    }
    m_pendingUploadId.clear();
    // Row 1 is directly behind the add cell, so the newest photo comes first.
    m_model->insertItems(1, { CWQOrgCardPhotoItemDelegate::photoItem(resID, false, true) });
    // When the strip is full, the add cell at row 0 gives way. If kMaxPhotos were 10, the add cell
    // and 9 photos plus the new one make 11 rows, and removing row 0 leaves 10 photos.
    if (m_model->rowCount() > kMaxPhotos)
        m_model->removeRows(0, 1);
    adjustPhotoStripHeight();
}

// Finds the current row of a cell widget by comparing it with the widget of each index; -1 for
// null or for a cell that is no longer in the list.
int CWQOrgCardResumeSummaryWidget::rowOfCell(QWidget* cell) const
{
    if (!cell)
        return -1;
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (listViewOrgCardPhoto->indexWidget(m_model->index(row)) == cell)
            return row;
    return -1;
}

void CWQOrgCardResumeSummaryWidget::onClickedClosePhoto(CWQPhotoWithClose* cell)
{
    const int row = rowOfCell(cell);
    if (row < 0)
        return;
    qDebug() << "index row:" << row;
    // The view lets go of the cell along with its row, so the cell pointer must not be used after
    // this.
    m_model->removeRows(row, 1);
    // A full strip has no add cell, and the removal has just made room, so it comes back. This
    // also covers an empty model, where item(0) is an empty map and reads as no add cell.
    if (!m_model->item(0).value(QStringLiteral("isAddBtn")).toBool())
        m_model->insertItems(0, { CWQOrgCardPhotoItemDelegate::photoItem(QString(), true, false) });
    adjustPhotoStripHeight();
}

void CWQOrgCardResumeSummaryWidget::onClickedChangePhoto(QString resId, QString, CWQPhotoWithClose* cell)
{
    const int row = rowOfCell(cell);
    if (row < 0)
        return;
    qDebug() << "index row:" << row;
    // Removing and inserting at the same row makes the delegate build a cell for the new id and
    // keeps the order. The row count ends as it began, so neither the strip height nor the add
    // cell needs attention.
    m_model->removeRows(row, 1);
    m_model->insertItems(row, { CWQOrgCardPhotoItemDelegate::photoItem(resId, false, true) });
}

// Cuts text over the limit at the place of input and not at the end, so typing into a full text
// does not push out its tail. With a limit of 5, "abXYcde" with the cursor after "XY" has an
// excess of 2, loses those two and becomes "abcde", the cursor at 2. Length is counted in UTF-16
// units, as QString does.
void CWQOrgCardResumeSummaryWidget::limitText(QTextEdit* edit, int limit)
{
    // setPlainText() below fires textChanged again, which leads back here; the flag stops that
    // nested call.
    if (m_limiting)
        return;
    const QString text = edit->toPlainText();
    if (text.size() <= limit)
        return;
    const int excess = text.size() - limit;
    QTextCursor cursor = edit->textCursor();
    // The characters just typed or pasted stand before the cursor; a text set by the
    // program leaves the cursor at its start, and then the tail goes.
    int end = cursor.position();
    if (end < excess)
        end = text.size();
    const int start = end - excess;
    m_limiting = true;
    edit->setPlainText(text.left(start) + text.mid(end));
    // The cursor is fetched anew because setPlainText() has moved it to the start; it is then put
    // back where the cut was made.
    cursor = edit->textCursor();
    cursor.setPosition(start);
    edit->setTextCursor(cursor);
    m_limiting = false;
}

void CWQOrgCardResumeSummaryWidget::on_teTxtSign_textChanged()
{
    limitText(teTxtSign, kSignLimit);
}

void CWQOrgCardResumeSummaryWidget::on_teSummary_textChanged()
{
    limitText(teSummary, kSummaryLimit);
}

// Replaces the sign shown in view style without reloading the card. An unchanged sign returns
// early, which spares the layout work.
void CWQOrgCardResumeSummaryWidget::updateSign(const QString& sign)
{
    if (sign == m_sign)
        return;
    m_sign = sign;
    const int old = teTxtSign->height();
    teTxtSign->clear();
    teTxtSign->setPlaceholderText(sign.isEmpty() ? tr("No Sign") : QString());
    teTxtSign->setPlainText(sign);
    teTxtSign->setFixedHeight(fitToDocument(teTxtSign, scaledPixels(25)));
    // Just the difference is applied, so the other sections need not be measured again: a sign
    // growing from 25 to 50 makes the widget 25 taller.
    setFixedHeight(height() + teTxtSign->height() - old);
    resize(width(), height());
}

QString CWQOrgCardResumeSummaryWidget::checkResumeInput() const
{
    return orgCardResumeWidget->checkInput();
}

QString CWQOrgCardResumeSummaryWidget::getSign() const
{
    return teTxtSign->toPlainText();
}

// Returns the bare text of the editor, not the JSON form that setCardInfo() takes; the photos come
// separately from getCardPhotoList().
QString CWQOrgCardResumeSummaryWidget::getSummary() const
{
    return teSummary->toPlainText();
}

// Returns the row maps as they are, with the id under "resId" and not under "resourceId" as in the
// stored summary. It is meant for edit mode, since in view mode the model holds no more than the
// visible window.
QVariantList CWQOrgCardResumeSummaryWidget::getCardPhotoList() const
{
    QVariantList photos;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QVariantMap item = m_model->item(row);
        // The add cell is not a photo. It can stand at row 0 alone, and in a full strip that row
        // is a photo and is kept.
        if (row == 0 && item.value(QStringLiteral("isAddBtn")).toBool())
            continue;
        photos.append(item);
    }
    return photos;
}
