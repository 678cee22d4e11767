#include "documents/CWQViewerStyle.h"

#include <QFile>
#include <QWidget>

// At global scope: the resource initialiser is declared where it is called.
static void initViewerResources()
{
    Q_INIT_RESOURCE(documents);
}

void CWQViewerStyle::apply(QWidget* window)
{
    static const QString rules = [] {
        initViewerResources();
        QFile file(QStringLiteral(":/documents/viewers.qss"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    window->setStyleSheet(rules);
}
