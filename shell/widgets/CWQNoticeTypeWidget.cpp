/*
 * Shows one activity type as a badge with an icon and a translated name, both looked up in a fixed
 * table. The constructor builds the two labels empty, and setType fills or clears them, ending in
 * fitWidth either way so that the width follows the text. widestWidth runs the same path on
 * temporary badges, so a new table row is measured without further work.
 */
#include "shell/widgets/CWQNoticeTypeWidget.h"

#include "core/CWQSettingsGlobal.h"
#include "shell/widgets/CWQWidgetStyle.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>

namespace {

struct TypeLook {
    int type;
    const char* icon;
    const char* text;
    const char* colour;
};

// The names are only marked for translation here; setType translates them under the same context
// string, so the two must stay equal. The type numbers are not contiguous (4 is followed by 9), so
// rows are found by comparing the number, not by index.
const TypeLook kTypes[] = {
    { 1, ":/images/icon_notice.png", QT_TRANSLATE_NOOP("CWQNoticeTypeWidget", "Notice"), "#FF9700" },
    { 2, ":/images/icon_activity.png", QT_TRANSLATE_NOOP("CWQNoticeTypeWidget", "Activity"), "#F4504D" },
    { 3, ":/images/icon_vote.png", QT_TRANSLATE_NOOP("CWQNoticeTypeWidget", "Vote"), "#61BF47" },
    { 4, ":/images/icon_investigation.png", QT_TRANSLATE_NOOP("CWQNoticeTypeWidget", "Survey"), "#5691F0" },
    { 9, ":/images/location_report.png", QT_TRANSLATE_NOOP("CWQNoticeTypeWidget", "Location report"),
        "#4469a6" },
};

} // namespace

CWQNoticeTypeWidget::CWQNoticeTypeWidget(QWidget* parent)
    : CWQWidget(parent)
{
    // The icons are this library's pictures.
    CWQWidgetStyle::initResources();
    setFixedSize(scaledPixels(73), scaledPixels(40));
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(scaledPixels(6));
    layout->setContentsMargins(scaledPixels(10), 0, scaledPixels(10), 0);
    layout->setAlignment(Qt::AlignVCenter);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(scaledPixels(13), scaledPixels(15));
    m_text = new QLabel(this);
    QFont font = m_text->font();
    font.setPointSize(12);
    m_text->setFont(font);
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    layout->addWidget(m_text, 0, Qt::AlignVCenter);
}

void CWQNoticeTypeWidget::setType(int type)
{
    for (const TypeLook& look : kTypes) {
        if (look.type != type)
            continue;
        m_text->setText(QCoreApplication::translate("CWQNoticeTypeWidget", look.text));
        // Type 3, for example, gives "color:#61BF47; border-image: url(:/images/icon_vote.png);".
        m_icon->setStyleSheet(QStringLiteral("color:%1; border-image: url(%2);")
                                  .arg(QLatin1String(look.colour), QLatin1String(look.icon)));
        fitWidth();
        return;
    }
    // No row matched: both labels are emptied so that a badge used before does not keep its former
    // type.
    m_text->clear();
    m_icon->setStyleSheet(QString());
    fitWidth();
}

void CWQNoticeTypeWidget::fitWidth()
{
    // 73 pixels hold two Chinese characters; a longer name widens the badge instead of
    // being cut off.
    setFixedWidth(qMax(scaledPixels(73), layout()->sizeHint().width()));
}

// Each badge is measured without being shown, since setting a fixed width resizes the widget at
// once. The result depends on the current translation and is never below 73 scaled pixels.
int CWQNoticeTypeWidget::widestWidth()
{
    int widest = 0;
    for (const TypeLook& look : kTypes) {
        CWQNoticeTypeWidget badge;
        badge.setType(look.type);
        widest = qMax(widest, badge.width());
    }
    return widest;
}
