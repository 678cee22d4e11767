/*
 * Fills the shell's two hooks for the sign-in code: one makes the widget and wires its click to
 * the caller's callback, the other puts a text into it.
 */
#include "documents/CWQQRCodeSubsystem.h"

#include "documents/CWQQRCodeWidget.h"
#include "shell/CWQShellHooks.h"

void CWQQRCodeSubsystem::install()
{
    CWQShellHooks& hooks = CWQShellHooks::instance();
    hooks.createQRCodeWidget = [](QWidget* parent, std::function<void()> clicked) {
        auto* widget = new CWQQRCodeWidget(parent);
        QObject::connect(widget, &CWQQRCodeWidget::logoClicked, widget, std::move(clicked));
        return widget;
    };
    hooks.showQRCode = [](QWidget* widget, const QString& code) {
        if (auto* qr = qobject_cast<CWQQRCodeWidget*>(widget))
            qr->setQRCode(code);
    };
}
