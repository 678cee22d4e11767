#include "shell/widgets/CWQWidgetStyle.h"

#include "platform/desktop/NativeWindow.h"

#include <QFile>
#include <QGuiApplication>
#include <QWidget>

static void registerWidgetResources()
{
    Q_INIT_RESOURCE(widgets);
}

void CWQWidgetStyle::initResources()
{
    static const bool done = (registerWidgetResources(), true);
    Q_UNUSED(done);
}

QString CWQWidgetStyle::styleSheet()
{
    initResources();
    QFile file(QStringLiteral(":/widgets/widgets.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void CWQWidgetStyle::setTranslucentWhenComposited(QWidget* popup)
{
    const QString platform = QGuiApplication::platformName();
    const bool composited = platform.startsWith(QLatin1String("wayland"))
        || (platform == QLatin1String("xcb") && NativeWindow::hasCompositor());
    popup->setAttribute(Qt::WA_TranslucentBackground, composited);
}
