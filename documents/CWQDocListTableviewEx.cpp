/*
 * Sets up the picker's table as a plain list without headers or frame, and lays a loading
 * animation over it. The owner sets a model and then calls refreshView, which resets the model and
 * measures the rows; stopLoading removes the animation once the query is answered.
 */
#include "documents/CWQDocListTableviewEx.h"

#include "documents/CWQDocListDelegateEx.h"
#include "documents/CWQDocListModelEx.h"
#include "shell/widgets/CWQAnimate.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMovie>

CWQDocListTableviewEx::CWQDocListTableviewEx(QWidget* parent)
    : QTableView(parent)
{
    setStyleSheet(
        QStringLiteral("QTableView{gridline-color:rgb(215,215,215);background-color:rgb(221,223,235);"
                       "color:black;}QTableView::item:selected{background-color:rgb(117,138,164);"
                       "color:rgb(255,255,255);}"));
    m_delegate = new CWQDocListDelegateEx(this);
    setItemDelegate(m_delegate);
    m_loadingAnimation = new CWQAnimate(this);
    // A layout on the view itself keeps the animation centred when the view changes size.
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_loadingAnimation, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    m_loadingAnimation->show();
}

CWQDocListTableviewEx::~CWQDocListTableviewEx() = default;

void CWQDocListTableviewEx::refreshView()
{
    // A different model or none is not reset, but the settings below are applied all the same.
    if (auto* documents = qobject_cast<CWQDocListModelEx*>(model()))
        documents->refreshModel();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setContentsMargins(0, 0, 0, 0);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);
    setFrameShape(QFrame::NoFrame);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    resizeColumnsToContents();
    // Heights are measured for the rows present now, so refreshView is needed again after rows are
    // loaded.
    resizeRowsToContents();
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void CWQDocListTableviewEx::stopLoading()
{
    // Hiding the widget alone would not stop the movie from running.
    m_loadingAnimation->movie()->stop();
    m_loadingAnimation->hide();
}
