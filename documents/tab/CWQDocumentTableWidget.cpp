/*
 * Creates the parts of the left column, fits the search box to its height and puts new uploads
 * into the documents list. The parts get no parent here, so the destructor deletes them one by
 * one.
 */
#include "documents/tab/CWQDocumentTableWidget.h"

#include "contacts/CWQSearchBox.h"
#include "core/CWQSettingsGlobal.h"
#include "documents/tab/CWQComDocumentTableview.h"
#include "documents/tab/CWQDocListLook.h"
#include "documents/tab/CWQDocListState.h"
#include "documents/tab/CWQDocNavView.h"
#include "documents/tab/CWQDocmentModel.h"
#include "documents/tab/CWQDocmentTableView.h"
#include "records/CWQModelResourceInfo.h"
#include "shell/widgets/CWQButtonResImage.h"

#include <QLabel>
#include <QLineEdit>

CWQDocumentTableWidget::CWQDocumentTableWidget()
{
    CWQDocListLook::initResources();
    // The views read the shared list state, so it is reset before the first of them is made.
    CWQDocListState::reset();
    documentView = new CWQDocmentTableView;
    searchBox = new CWQSearchBox;
    navView = new CWQDocNavView;
    const QString placeholder = tr("Search self Document");
    if (!placeholder.isEmpty())
        searchBox->edit()->setPlaceholderText(placeholder);
    const int h = scaledPixels(40);
    if (h > 0) {
        // Centres parts designed for a height of 30 in the taller box. At scale 1 the offset is
        // (40 - 30) * 0.5 = 5 px, and the clear button moves by 5 - 2 = 3 px.
        const int off = int((h - 30 * g_uiScale) * 0.5);
        searchBox->setFixedHeight(h);
        searchBox->setFixedWidth(scaledPixels(250));
        for (const char* name : { "m_lbe_searchbox", "m_lbe_search_ico", "m_edit_searchbox" }) {
            // The parts are found by object name, and one that is not found is skipped.
            if (auto* part = searchBox->findChild<QWidget*>(QLatin1String(name)))
                part->move(part->x(), part->y() + off);
        }
        QWidget* close = searchBox->clearButton();
        close->move(close->x(), close->y() + int(off - 2 * g_uiScale));
    }
}

CWQDocumentTableWidget::~CWQDocumentTableWidget()
{
    CWQDocListState::reset();
    delete documentView;
    // Still null if the department list was never asked for, which delete accepts.
    delete departmentView;
    delete searchBox;
    delete navView;
}

void CWQDocumentTableWidget::addUploadingDocument(CWQModelResourceInfo* upload, const QString& showSize)
{
    if (!upload)
        return;
    if (CWQDocmentModel* model = documentView->documentModel()) {
        model->addUploadingDocument(upload->resourceId, upload->fileName, upload->mimeType, showSize);
        documentView->refreshView();
    }
    // From here the list owns the record and the view frees it, so the caller must not delete it.
    documentView->pendingUploads.append(upload);
}

void CWQDocumentTableWidget::createDepartmentView()
{
    departmentView = new CWQComDocumentTableview;
}
