#pragma once

#include <QLabel>

// The square that shows a sign-in QR code: a placeholder until the first code, then the
// code with the logo over its middle. A left click inside asks for a new code.
class CWQQrCodeView : public QLabel {
    Q_OBJECT

public:
    explicit CWQQrCodeView(QWidget* parent = nullptr);

    // Draws the code at the widget's side; an empty or undrawable text changes nothing.
    void setQRCode(const QString& text);
    bool hasCode() const { return m_hasCode; }

signals:
    void logoClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* m_centreLogo;
    bool m_hasCode = false;
};
