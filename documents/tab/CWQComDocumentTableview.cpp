/*
 * Shows the library in one table view that switches between a loading animation, a failure text
 * and the rows. showFolders() and showFiles() pass an answer to the model, refresh the look and
 * then end the loading state. The model is set on the view in showFolders(), so folders come
 * before files. The mouse handler relies on the shared library level to tell a folder from a file.
 */
#include "documents/tab/CWQComDocumentTableview.h"

#include "documents/tab/CWQComDocmentDelegate.h"
#include "documents/tab/CWQComDocumentModel.h"
#include "documents/tab/CWQDocListLook.h"
#include "documents/tab/CWQDocListState.h"
#include "documents/tab/CWQDocumentsTabModules.h"
#include "modules/CWQModuleReqLibBase.h"
#include "shell/widgets/CWQAnimate.h"
#include "shell/widgets/CWQAsk.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QMovie>

CWQComDocumentTableview::CWQComDocumentTableview()
{
    m_loadingAnimation = new CWQAnimate;
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_loadingAnimation, 0, Qt::AlignCenter);
    // The library's own words are plain text.
    m_failureLabel.setTextFormat(Qt::PlainText);
    m_failureLabel.setWordWrap(true);
    m_failureLabel.setAlignment(Qt::AlignCenter);
    m_failureLabel.setStyleSheet(QStringLiteral("color:rgb(158,167,175);"));
    m_failureLabel.hide();
    // The label is a member and, through the layout, also a child of the view. As a member it is
    // destroyed first, which takes it off the child list before the base class deletes the
    // children.
    layout->addWidget(&m_failureLabel);
    m_delegate = new CWQComDocmentDelegate(this);
    m_model = new CWQComDocumentModel;
    CWQDocListLook::apply(this, true);
    showLoading();
}

CWQComDocumentTableview::~CWQComDocumentTableview()
{
    // The view lets go of the model before it is deleted; the model was created without a parent,
    // so it is freed here.
    setModel(nullptr);
    delete m_delegate;
    delete m_model;
}

void CWQComDocumentTableview::showLoading()
{
    m_failed = false;
    m_failureLabel.hide();
    m_loadingAnimation->show();
    if (m_loadingAnimation->movie())
        m_loadingAnimation->movie()->start();
}

void CWQComDocumentTableview::stopLoading()
{
    if (m_loadingAnimation->movie())
        m_loadingAnimation->movie()->stop();
    m_loadingAnimation->hide();
    m_failed = false;
    m_failureLabel.hide();
}

void CWQComDocumentTableview::showFailure(const QString& reason)
{
    // stopLoading() hides the label and clears m_failed, so it has to run before both are set.
    stopLoading();
    QString text = tr("The department library could not be loaded.");
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    m_failureLabel.setText(text);
    m_failureLabel.show();
    m_failed = true;
}

void CWQComDocumentTableview::showFolders(const QVariantMap& answer)
{
    m_model->appendFolders(CWQComDocumentModel::cellsOf(answer));
    if (model() != m_model) {
        setModel(m_model);
        setItemDelegate(m_delegate);
    }
    refreshView();
    stopLoading();
}

void CWQComDocumentTableview::showFiles(const QVariantMap& answer, const CWQLibFolderItem* folder)
{
    m_model->setFiles(CWQComDocumentModel::cellsOf(answer), folder);
    refreshView();
    stopLoading();
}

void CWQComDocumentTableview::refreshView()
{
    m_model->refreshModel();
    CWQDocListLook::applySettings(this, true);
}

void CWQComDocumentTableview::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    const bool files = CWQDocListState::libraryLevel == CWQDocListState::FolderFiles;
    if (files && event->button() == Qt::RightButton) {
        // Row 0 is the back row, which stands for no document; row 3 is files().at(3), the third
        // file.
        if (!index.isValid() || index.row() == 0 || index.row() >= m_model->files().size())
            return;
        // The id is copied, since the record may be freed while the menu is open.
        m_menuFileId = m_model->files().at(index.row())->id;
        auto* menu = new QMenu; // not the view's child: the view may go while the menu is up
        connect(menu->addAction(tr("Delete document")), &QAction::triggered, this,
            &CWQComDocumentTableview::onRemoveContact);
        CWQAsk::popup(menu, event->globalPos());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // With a column 240 wide, a press on the back row counts up to x = 120; beyond that it is
    // dropped before the base class sees it.
    if (files) {
        // The back row answers only on its arrow's half.
        if (index.isValid() && index.row() == 0 && event->pos().x() > columnWidth(0) / 2)
            return;
        if (index.isValid())
            setCurrentIndex(index);
    } else if (index.isValid()) {
        emit clicked(index);
        // Opening a folder resets the rows: the row is looked up again.
        const QModelIndex now = m_model->index(index.row(), 0);
        // Pressing folder row 7 may leave only 4 rows; then nothing is made current.
        if (now.isValid() && now.row() < m_model->rowCount())
            setCurrentIndex(now);
    }
    QTableView::mousePressEvent(event);
}

void CWQComDocumentTableview::onRemoveContact()
{
    // A shared file is gone for the whole department: the removal is confirmed first.
    const QString fileId = QString::number(m_menuFileId);
    // The id is captured by value, so a later change of m_menuFileId cannot alter which file goes.
    // The library is looked up only when the removal runs, and without one nothing is removed.
    CWQAsk::question(nullptr, tr("Delete this document from the department library?"), this, [fileId] {
        if (auto* library = CWQDocumentsTabModules::library())
            library->removeFile(CWQDocumentsTabModules::platId(), fileId);
    });
}
