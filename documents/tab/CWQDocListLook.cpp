/*
 * Styles table views and paints row text, with pixel lengths multiplied by g_uiScale, while font
 * sizes are given in points and not multiplied.
 */
#include "documents/tab/CWQDocListLook.h"

#include "core/CWQGlobal.h"
#include "core/CWQSettingsGlobal.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>
#include <QTextOption>

// Q_INIT_RESOURCE must be expanded outside any namespace, hence this plain global function.
static void initTabResources()
{
    Q_INIT_RESOURCE(documentstab);
}

void CWQDocListLook::initResources()
{
    // The comma expression registers the resources and yields true; as the initialiser of a static
    // local it runs once, however often this is called.
    static const bool done = (initTabResources(), true);
    Q_UNUSED(done);
}

void CWQDocListLook::apply(QTableView* view, bool fixedWidth)
{
    view->setStyleSheet(QStringLiteral(
        "QTableView{gridline-color:rgb(221,223,235);background-color:rgb(221,223,235);color:black;}"
        "QTableView::item:selected{background-color:rgb(117,138,164);color:rgb(255,255,255);}"));
    applySettings(view, fixedWidth);
}

void CWQDocListLook::applySettings(QTableView* view, bool fixedWidth)
{
    view->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    if (fixedWidth)
        view->setFixedWidth(sc(250));
    view->setContentsMargins(0, 0, 0, 0);
    view->horizontalHeader()->setStretchLastSection(true);
    view->horizontalHeader()->setHighlightSections(false);
    view->setFrameShape(QFrame::NoFrame);
    if (fixedWidth)
        view->setColumnWidth(0, sc(250));
    view->verticalHeader()->hide();
    view->horizontalHeader()->hide();
    view->resizeColumnsToContents();
    view->resizeRowsToContents();
    view->setMouseTracking(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
}

int CWQDocListLook::sc(double pixels)
{
    return int(g_uiScale * pixels);
}

// Truncating after the sum matters for negative offsets: at scale 1.25, at(10, -3) is int(6.25) =
// 6, while 10 + sc(-3) would be 7.
int CWQDocListLook::at(int x, double pixels)
{
    return int(x + g_uiScale * pixels);
}

// Leaves its font and pen set on the painter, so a caller that draws more must set its own again.
// The elision is measured with the same font that draws; an elideWidth of 0 or less passes the
// text whole.
void CWQDocListLook::drawText(QPainter* painter, const QRect& rect, const QString& text, double points,
    const QColor& colour, int elideWidth)
{
    QFont font;
    font.setPointSizeF(points);
    painter->setFont(font);
    painter->setPen(colour);
    const QString shown
        = elideWidth > 0 ? QFontMetrics(font).elidedText(text, Qt::ElideRight, elideWidth) : text;
    painter->drawText(rect, shown, QTextOption(Qt::AlignLeft));
}

void CWQDocListLook::drawName(QPainter* painter, const QRect& rect, const QString& name, double points,
    const QColor& colour, int elideWidth)
{
    drawText(painter, rect, CWQGlobal::displayName(name), points, colour, elideWidth);
}
