/*
 * Runs the modal document picker: it shows the stored list, asks the server for its own, and hands
 * the chosen record to the caller. The constructor fills the model, attaches the view and sends
 * the query; the answer comes back through CWQNotifyCenter to onNotifyRefresh, which sets
 * m_listAnswered. That flag and the model's isChoosable together decide whether OK is enabled and
 * whether a choice is accepted.
 */
#include "documents/CWQDocListDialogEx.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "documents/CWQDocListModelEx.h"
#include "documents/CWQDocListTableviewEx.h"
#include "documents/CWQDocumentResources.h"
#include "documents/CWQMyDocuments.h"
#include "documents/CWQViewerStyle.h"
#include "shell/widgets/CWQWidget.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The picker's form: an empty vertical layout that the frame takes over.
struct DocListForm {
    void setupUi(QDialog* owner)
    {
        if (owner->objectName().isEmpty())
            owner->setObjectName(QStringLiteral("CWQDocListDialogEx"));
        auto* layout = new QVBoxLayout(owner);
        layout->setObjectName(QStringLiteral("vlMain"));
        layout->setSpacing(0);
        layout->setContentsMargins(0, 0, 0, 0);
    }
};

} // namespace

CWQDocListDialogEx::CWQDocListDialogEx(QWidget* parent)
    : CWQMovedDialog(parent)
{
    CWQViewerStyle::apply(this);
    DocListForm form;
    QBoxLayout* vlMain = setupFrameForm(&form);
    m_frameWidget->setObjectName(QStringLiteral("CWQDocListSelectDialogExBg"));
    setFixedSize(scaledPixels(288), scaledPixels(500));
    m_lblTitle->setText(tr("My Document"));
    m_lblTitle->show();
    m_btnMax->hide();
    m_btnMin->hide();
    m_btnClose->show();

    m_tableView = new CWQDocListTableviewEx(m_frameWidget);
    m_model = new CWQDocListModelEx(this);
    // Pending uploads are skipped when there are some, and otherwise there are none to show, so no
    // pending row appears in this first list. Loading still examines them and may ask for their
    // documents to be created.
    const quint64 uPlatId = CWQDocumentResources::instance()->currentPlatId();
    // The first list holds documents only when there are unfinished uploads, as before.
    m_model->loadDocuments(!CWQMyDocuments::instance()->pendingEntries(uPlatId).isEmpty());
    // The model must be set before refreshView, which resets and measures whatever model the view
    // has at that moment.
    m_tableView->setModel(m_model);
    m_tableView->refreshView();
    // refreshView makes the horizontal policy Fixed, so it has to be widened again after each
    // call.
    m_tableView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    vlMain->insertWidget(vlMain->indexOf(m_lblTitle) + 1, m_tableView);
    initButtonBar();
    m_btnOK->setEnabled(false);

    connect(m_tableView, &QAbstractItemView::clicked, this, &CWQDocListDialogEx::onClicked);
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        &CWQDocListDialogEx::onNotifyRefresh);
    // Sent last, when the slot is connected and the widgets exist, so even an immediate answer
    // would be handled.
    CWQMyDocuments::instance()->queryDocuments(uPlatId);
}

CWQDocListDialogEx::~CWQDocListDialogEx() = default;

void CWQDocListDialogEx::onBtnOKClicked()
{
    // The conditions are tested again because this is a public slot and can be called without the
    // button being enabled.
    const QModelIndex current = m_tableView->currentIndex();
    if (!m_listAnswered || !m_model->isChoosable(current))
        return;
    m_selectedDocument = m_model->documentAt(current.row());
    accept();
}

void CWQDocListDialogEx::onClicked(const QModelIndex& index)
{
    m_btnOK->setEnabled(m_listAnswered && m_model->isChoosable(index));
}

void CWQDocListDialogEx::updateOkButton()
{
    // Works from the current index, since a row may have been clicked before the answer came, when
    // onClicked had to leave OK disabled.
    m_btnOK->setEnabled(m_listAnswered && m_model->isChoosable(m_tableView->currentIndex()));
}

void CWQDocListDialogEx::onNotifyRefresh(
    qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, QString, QVariantMap)
{
    if (type != WQNR::NOTIFY_REFRESH_DOC_QUERY
        || uPlatId != CWQDocumentResources::instance()->currentPlatId())
        return;
    m_tableView->stopLoading();
    // A failed query leaves the stored list, whose documents can still be sent.
    m_listAnswered = true;
    // Only an empty list is read again, this time with pending uploads included. A list with rows
    // keeps its records, so a selectedDocument pointer cannot be freed from here.
    if (statCode == 0 && m_model->rowCount() == 0) {
        m_model->loadDocuments(false);
        m_tableView->refreshView();
        m_tableView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    updateOkButton();
}
