#pragma once

#include "shell/widgets/CWQWidget.h"

class QLabel;

// The QR code of QR sign-in with a small logo over its middle; a left click inside the
// widget reports logoClicked, which asks for a fresh code.
class CWQQRCodeWidget : public CWQWidget {
    Q_OBJECT

public:
    explicit CWQQRCodeWidget(QWidget* parent = nullptr);
    ~CWQQRCodeWidget() override;

    // An empty or unencodable text changes nothing.
    void setQRCode(const QString& text);

    QLabel* codeLabel() const { return m_codeLabel; }
    QLabel* logoLabel() const { return m_logoLabel; }

signals:
    void logoClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* m_codeLabel;
    QLabel* m_logoLabel;
    int m_codeSize;
    int m_logoSize;
};
