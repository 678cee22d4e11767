#pragma once

#include "shell/widgets/CWQWidget.h"

// The download indicator of the picture viewer: a dark disc with a white arc growing
// clockwise from twelve o'clock and the percentage in its middle. Drawn in unscaled pixels.
class CWQRoundProgressBar : public CWQWidget {
    Q_OBJECT

public:
    explicit CWQRoundProgressBar(QWidget* parent = nullptr);

    double value() const { return m_value; }

public slots:
    void setValue(int val);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_value = 0;
};
