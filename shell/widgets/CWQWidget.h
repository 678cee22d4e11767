#pragma once

#include <QWidget>

// The page base of every form: lets the style sheet paint its background, borders
// and pictures, which a plain QWidget subclass would not.
class CWQWidget : public QWidget {
    Q_OBJECT

public:
    explicit CWQWidget(QWidget* parent = nullptr);
    ~CWQWidget() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
