/*
 * Builds a scaled 250 x 60 strip with three buttons and turns their clicks into two signals.
 * setupUi creates the buttons at their designed places; the constructor then styles them, moves
 * two of them and makes the connections. After that only the title changes, through setTitle,
 * which resizes and recentres its button.
 */
#include "documents/tab/CWQDocNavView.h"

#include "core/CWQSettingsGlobal.h"

#include <QFontMetrics>
#include <QPushButton>

namespace {

int sc(double pixels)
{
    return int(g_uiScale * pixels);
}

QString imageSheet(const QString& normal, const QString& active)
{
    return QStringLiteral("QPushButton{border-image: url(") + normal
        + QStringLiteral(");}QPushButton:hover{border-image: url(") + active
        + QStringLiteral(");}QPushButton:pressed{border-image: url(") + active + QStringLiteral(");}");
}

// Each of the four numbers is scaled and truncated separately: at scale 1.25 the title's 40, 19,
// 61, 21 become 50, 23, 76, 26. The bar is the button's parent and so deletes it.
QPushButton* button(QWidget* bar, const char* name, const QRect& designed)
{
    auto* b = new QPushButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(sc(designed.x()), sc(designed.y()), sc(designed.width()), sc(designed.height()));
    b->setText(QString());
    return b;
}

} // namespace

void Ui::CWQDocNavView::setupUi(QWidget* bar)
{
    if (bar->objectName().isEmpty())
        bar->setObjectName(QStringLiteral("CWQDocNavView"));
    bar->resize(sc(250), sc(60));
    QFont font;
    font.setPointSizeF(10.5);
    bar->setFont(font);
    bar->setAutoFillBackground(false);
    m_btn_document = button(bar, "m_btn_document", QRect(40, 19, 61, 21));
    QFont titleFont;
    titleFont.setPointSizeF(11.25);
    m_btn_document->setFont(titleFont);
    m_btn_update = button(bar, "m_btn_update", QRect(200, 20, 32, 20));
    m_btn_pre = button(bar, "m_btn_pre", QRect(10, 20, 9, 16));
    QMetaObject::connectSlotsByName(bar);
}

CWQDocNavView::CWQDocNavView()
    : form(new Ui::CWQDocNavView)
{
    form->setupUi(this);
    const QString upload = QStringLiteral(":/images/icon-mydocument-uplord.png");
    form->m_btn_update->setStyleSheet(imageSheet(upload, upload));
    form->m_btn_pre->setStyleSheet(imageSheet(
        QStringLiteral(":/images/btn_return_nor.png"), QStringLiteral(":/images/btn_return_pre.png")));
    // Overrides the designed y of 20 to centre the 16 px arrow in the 60 px bar: (60 - 16) / 2 =
    // 22 at scale 1.
    form->m_btn_pre->move(sc(10), int((g_uiScale * 60 - g_uiScale * 16) / 2));
    m_titleFont.setPointSizeF(11.25);
    form->m_btn_document->setText(tr("My Document"));
    form->m_btn_document->setStyleSheet(
        QStringLiteral("QPushButton{color:rgb(0,0,0);background-color: rgb(221,223,235);border:none;}"
                       "QPushButton:hover{color:rgb(0,0,0);background-color: rgb(221,223,235);}"
                       "QPushButton:pressed{color:rgb(0,0,0);background-color: rgb(221,223,235);}"));
    form->m_btn_document->setFont(m_titleFont);
    // Centres a nominal 60 x 20 button, giving 95, 20 at scale 1; the size from setupUi stays.
    form->m_btn_document->move(
        int((g_uiScale * 250 - g_uiScale * 60) / 2), int((g_uiScale * 60 - g_uiScale * 20) / 2));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(221, 223, 235, 255));
    setPalette(palette);
    setAutoFillBackground(true);
    connect(form->m_btn_pre, &QPushButton::clicked, this, &CWQDocNavView::onBacking);
    connect(form->m_btn_document, &QPushButton::clicked, this, &CWQDocNavView::onBacking);
    connect(form->m_btn_update, &QPushButton::clicked, this, &CWQDocNavView::onUpdating);
}

// Measures with m_titleFont, which must stay the font set on the button. At scale 1 a 100 px text
// gives a width of 108 and x = (250 - 108) / 2 = 71; a 40 px text falls back to the minimum of 61.
// The position depends on the width alone, so an unchanged width needs no move.
void CWQDocNavView::setTitle(const QString& title)
{
    QPushButton* titleButton = form->m_btn_document;
    titleButton->setText(title);
    const int width = qMax(sc(61), QFontMetrics(m_titleFont).horizontalAdvance(title) + sc(8));
    if (width == titleButton->width())
        return;
    titleButton->resize(width, titleButton->height());
    titleButton->move((sc(250) - width) / 2, titleButton->y());
}

CWQDocNavView::~CWQDocNavView()
{
    // Frees only the struct of pointers; the buttons are children of this widget and go with it.
    delete form;
}

void CWQDocNavView::onBacking()
{
    emit onBack();
}

void CWQDocNavView::onUpdating()
{
    emit onUpdate();
}
