#include "shell/widgets/CWQWidgetStyle.h"

#include <QFile>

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
