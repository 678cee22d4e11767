#pragma once

#include <QLabel>

class QMovie;

// The spinning "loading" picture; it runs while shown.
class CWQAnimate : public QLabel {
    Q_OBJECT

public:
    explicit CWQAnimate(QWidget* parent = nullptr);
    ~CWQAnimate() override;

    QMovie* movie() const { return m_movie; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QMovie* m_movie;
};
