#include "shell/widgets/CWQMenuNoShadow.h"

#include "shell/widgets/CWQWidgetStyle.h"

#include <QPainter>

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
    // Deferred: the chosen action's triggered() comes after aboutToHide().
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    return menu;
}

void CWQMenuNoShadow::paintEvent(QPaintEvent* event)
{
    // The style sheet draws no body; where no compositor makes the menu translucent, the
    // pixels nothing else paints would keep whatever the window held (black when new).
    if (!testAttribute(Qt::WA_TranslucentBackground))
        QPainter(this).fillRect(rect(), Qt::white);
    QMenu::paintEvent(event);
}
