#include "shell/CWQSettingsStyle.h"

#include <QFile>
#include <QWidget>

// At global scope: the resource initialiser is declared where it is called.
static void initSettingsResources()
{
    Q_INIT_RESOURCE(settings);
}

void CWQSettingsStyle::apply(QWidget* window)
{
    static const QString rules = [] {
        initSettingsResources();
        QFile file(QStringLiteral(":/shell/settings.qss"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    window->setStyleSheet(rules);
}
