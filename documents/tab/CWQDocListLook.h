#pragma once

#include <QColor>
#include <QRect>
#include <QString>

class QPainter;
class QTableView;

// The look the two document lists share: their style sheet and view settings, and the
// text drawing and scaled offsets of their hand-painted rows.
namespace CWQDocListLook {
inline const QColor kSelected { 117, 138, 164 };
inline const QColor kSecondary { 158, 167, 175 };

// The tab's compiled-in pictures; idempotent.
void initResources();
// The style sheet and the view settings; a fixed width of 250 px (scaled) when asked.
void apply(QTableView* view, bool fixedWidth);
void applySettings(QTableView* view, bool fixedWidth);
// n pixels times the UI scale, truncated; x + n scaled, summed in floating point and truncated.
int sc(double pixels);
int at(int x, double pixels);
// Left-aligned text in a default font of that size, elided at the right to elideWidth when given.
void drawText(QPainter* painter, const QRect& rect, const QString& text, double points, const QColor& colour,
    int elideWidth = 0);
// The same for a name from the server or another user (a file, a folder), in its display form.
void drawName(QPainter* painter, const QRect& rect, const QString& name, double points, const QColor& colour,
    int elideWidth = 0);
} // namespace CWQDocListLook
