/*
 * Splits one push button into two zones by the x position of the press: left of the arrow zone it
 * acts as an ordinary button, and from there on it opens an option menu. While the menu is open
 * the button is held down by hand, until the menu's aboutToHide releases it. The hot key text and
 * the check mark come from CWQSettingsGlobal and are read again at each opening.
 */
#include "shell/widgets/CWQButtonCapture.h"

#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "shell/widgets/CWQWidgetServices.h"
#include "shell/widgets/CWQWidgetStyle.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace {
// Where the arrow zone starts and the arrow is drawn, before scaling.
constexpr int kArrowZone = 23;
constexpr int kMenuCapture = 1;
constexpr int kMenuHideWindow = 2;
} // namespace

CWQButtonCapture::CWQButtonCapture(QWidget* parent)
    : QPushButton(parent)
{
    CWQWidgetStyle::initResources();
    setToolTip(updateToolTip());
}

CWQButtonCapture::~CWQButtonCapture() = default;

QString CWQButtonCapture::updateToolTip()
{
    return tr("Screen capture") + QLatin1Char('(')
        + CWQSettingsGlobal::instance()->getInterceptScreenShortcut() + QLatin1Char(')');
}

void CWQButtonCapture::prepareMenu()
{
    // One menu for the button's life, refreshed on every opening: building one per
    // press would leave a menu behind each time.
    if (!m_menu) {
        m_menu = new QMenu(this);
        connect(m_menu, &QMenu::aboutToHide, this, &CWQButtonCapture::on_menu_aboutToHide);
        QAction* capture = m_menu->addAction(updateToolTip());
        // The data value tells the entries apart in prepareMenu and onMenuTriggered, as the text
        // changes with the hot key.
        capture->setData(kMenuCapture);
        m_menu->addSeparator();
        QAction* hide = m_menu->addAction(tr("Hide current window when capture"));
        hide->setCheckable(true);
        hide->setChecked(CWQSettingsGlobal::instance()->isHideWhenCapture());
        hide->setData(kMenuHideWindow);
        connect(m_menu, &QMenu::triggered, this, &CWQButtonCapture::onMenuTriggered);
        return;
    }
    for (QAction* action : m_menu->actions()) {
        // A separator carries no data, so toInt() would give 0 and the else branch below would
        // treat it as the hide entry.
        if (action->isSeparator())
            continue;
        if (action->data().toInt() == kMenuCapture)
            action->setText(updateToolTip());
        else
            action->setChecked(CWQSettingsGlobal::instance()->isHideWhenCapture());
    }
}

void CWQButtonCapture::mousePressEvent(QMouseEvent* event)
{
    if (event->pos().x() < scaledPixels(kArrowZone)) {
        QPushButton::mousePressEvent(event);
        return;
    }
    // QPushButton does not get this press, so no click follows its release and the down state has
    // to be set here.
    setDown(true);
    prepareMenu();
    m_menu->popup(mapToGlobal(QPoint(0, height() + 5)));
}

void CWQButtonCapture::on_menu_aboutToHide()
{
    setDown(false);
}

void CWQButtonCapture::onMenuTriggered(QAction* action)
{
    if (action->data().toInt() == kMenuCapture) {
        CWQWidgetServices::instance()->startScreenCapture();
        return;
    }
    CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
    // Qt has already toggled the checkable action when triggered arrives, so the new state is
    // derived from the stored setting: a stored true unticks the action and saves false.
    action->setChecked(!settings->isHideWhenCapture());
    settings->setHideWhenCapture(action->isChecked());
}

void CWQButtonCapture::enterEvent(QEvent* event)
{
    QPushButton::enterEvent(event);
    update();
}

void CWQButtonCapture::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    update();
}

void CWQButtonCapture::paintEvent(QPaintEvent*)
{
    // Down wins over hover, so the pressed pictures stay while the menu is open.
    const char* state = isDown() ? "pressed" : (underMouse() ? "hover" : "normal");
    const QPixmap camera = CWQUtil::getPixmap(
        QStringLiteral(":/images/personalchat_btn_cut_%1.png").arg(QLatin1String(state)), true, 0, 0, false);
    const QPixmap arrow = CWQUtil::getPixmap(
        QStringLiteral(":/images/groupchat_btn_showmember_%1.png").arg(QLatin1String(state)), true, 0, 0,
        false);
    QPainter painter(this);
    painter.drawPixmap(QRect(0, 0, scaledPixels(18), scaledPixels(18)), camera);
    painter.drawPixmap(
        QRect(scaledPixels(kArrowZone), scaledPixels(6), scaledPixels(10), scaledPixels(5)), arrow);
}
