/*
 * Serves the common widgets' compiled-in resources and decides whether their windows may be
 * translucent. The style sheet registers the resources itself before it reads them. Both
 * translucency calls rest on one test of the display, made when they run.
 */
#include "shell/widgets/CWQWidgetStyle.h"

#include "core/CWQSettingsGlobal.h"
#include "platform/desktop/NativeWindow.h"

#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QWidget>

static void registerWidgetResources()
{
    Q_INIT_RESOURCE(widgets);
}

void CWQWidgetStyle::initResources()
{
    // The static's initialiser runs once in the program, on the first call; the comma operator
    // gives it a value to keep.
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

bool CWQWidgetStyle::isComposited()
{
    const QString platform = QGuiApplication::platformName();
    return platform.startsWith(QLatin1String("wayland"))
        || (platform == QLatin1String("xcb") && NativeWindow::hasCompositor());
}

void CWQWidgetStyle::setTranslucentWhenComposited(QWidget* popup)
{
    popup->setAttribute(Qt::WA_TranslucentBackground, isComposited());
}

bool CWQWidgetStyle::settleTranslucency(QWidget* window)
{
    if (!window->testAttribute(Qt::WA_TranslucentBackground))
        return false;
    // The pixel format is chosen when the native window is made; later it stays.
    if (window->testAttribute(Qt::WA_WState_Created) || isComposited())
        return true;
    window->setAttribute(Qt::WA_TranslucentBackground, false);
    // Asking for translucency turned the system background off as well.
    window->setAttribute(Qt::WA_NoSystemBackground, false);
    return false;
}

QIcon CWQWidgetStyle::scaledIcon(const QString& path)
{
    const QPixmap picture(path);
    if (picture.isNull() || g_uiScale <= 1.0)
        return QIcon(picture);
    // A 16 x 16 picture at scale 1.5 becomes 24 x 24. A missing picture, or a scale of 1.0 or
    // less, has already returned above.
    return QIcon(picture.scaled(
        (QSizeF(picture.size()) * g_uiScale).toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
