#include "shell/widgets/CWQMenuNoShadow.h"

#include "shell/widgets/CWQWidgetStyle.h"

CWQMenuNoShadow::CWQMenuNoShadow(QWidget* parent)
    : QMenu(parent)
{
    setStyleSheet(
        QStringLiteral("QMenu {border: 0px solid transparent; margin:0px;background-color: transparent;}"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    CWQWidgetStyle::setTranslucentWhenComposited(this);
}

CWQMenuNoShadow::~CWQMenuNoShadow() = default;

CWQMenuNoShadow* CWQMenuNoShadow::createTransient(QWidget* parent)
{
    auto* menu = new CWQMenuNoShadow(parent);
    // Deferred, so the triggered action and exec()'s result stay valid meanwhile.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    return menu;
}
