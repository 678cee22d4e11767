#pragma once

#include "support/VkTest.h"
#include "widgets/WidgetShots.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace SettingsTest {

// Runs action while the next modal dialog is on screen, then closes that dialog; gives what the
// action saw through its own captures. Used for message boxes that a click opens.
inline void onNextModal(const std::function<void(QWidget*)>& action)
{
    QTimer::singleShot(0, [action] {
        QWidget* modal = nullptr;
        VkTest::waitUntil([&modal] { return (modal = QApplication::activeModalWidget()) != nullptr; }, 5000);
        if (modal) {
            action(modal);
            modal->close();
        }
    });
}

// Waits until the condition holds, running the deletions that closed windows left behind
// (a plain event pass does not run them).
inline bool deletedAll(const std::function<bool()>& condition)
{
    return VkTest::waitUntil([&condition] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return condition();
    });
}

template <class Object> bool deleted(const QPointer<Object>& object)
{
    return deletedAll([&object] { return object.isNull(); });
}

// The top-level widget of that class that is visible now, or null.
template <class Window> Window* visibleWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

} // namespace SettingsTest
