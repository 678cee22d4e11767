#pragma once

class QWidget;

// The style rules of the settings, update and work-bench windows, set on each such top-level
// window (and the work-bench tab), from where they reach every child.
namespace CWQSettingsStyle {

void apply(QWidget* window);

} // namespace CWQSettingsStyle
