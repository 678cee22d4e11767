#pragma once

class QWidget;

// The style rules of the viewer windows (picture viewer, PDF viewer, picture strip, capture,
// document card and picker),
// set on each such window, from where they reach every child.
namespace CWQViewerStyle {

void apply(QWidget* window);

} // namespace CWQViewerStyle
