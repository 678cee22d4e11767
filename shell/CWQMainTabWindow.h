#pragma once

#include <QWidget>

// The main window. For now an empty frame with the title strip height that the
// native window services use; its tabs and pages come with the main-window subsystem.
class CWQMainTabWindow : public QWidget {
    Q_OBJECT

public:
    explicit CWQMainTabWindow(QWidget* parent = nullptr);

    // The caption strip's height, scaled.
    int titleHeight() const { return m_titleHeight; }
    // Escape hides the window instead of closing it (the controller's hook sets it).
    void setEscapeHides(bool hides) { m_escapeHides = hides; }
    bool escapeHides() const { return m_escapeHides; }

private:
    int m_titleHeight;
    bool m_escapeHides = false;
};
