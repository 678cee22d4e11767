#pragma once

#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs fn once on the first visible window that up() finds, polling from the event loop: it
// finds a window that blocks its caller as well as one that does not, so a test drives a
// question, menu or dialog however it opens and waits until done().
class WhenUp : public QObject {
public:
    WhenUp(std::function<QWidget*()> up, std::function<void(QWidget*)> fn)
        : m_up(std::move(up))
        , m_fn(std::move(fn))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* window = m_up();
            if (!window || !window->isVisible() || m_done)
                return;
            m_done = true;
            m_timer.stop();
            m_fn(window);
        });
        m_timer.start(20);
    }
    bool done() const { return m_done; }

private:
    std::function<QWidget*()> m_up;
    std::function<void(QWidget*)> m_fn;
    QTimer m_timer;
    bool m_done = false;
};
