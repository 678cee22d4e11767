#pragma once

#include "support/VkTest.h"
#include "widgets/WidgetShots.h"

#include "shell/widgets/CWQMessageBoxDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace SettingsTest {

// Waits for the message box that a click or a notification opened, closes it and gives its
// text; empty when none came.
inline QString closeNextBox()
{
    CWQMessageBoxDialog* box = nullptr;
    VkTest::waitUntil(
        [&box] { return (box = qobject_cast<CWQMessageBoxDialog*>(QApplication::activeModalWidget())); },
        5000);
    if (!box)
        return QString();
    const QString text = box->messageLabel()->text();
    box->close();
    return text;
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
