/*
 * Lays out a search field and turns typing, Return and the clear button into the search signal.
 * The two onSearch slots consult searchMode and either call startSearch or leave the work to the
 * other slot. startSearch is the one place that emits, and it also brings the clear button in line
 * with the text. The children sit at fixed coordinates, so a box of another size is adjusted by
 * hand in setBoxSize.
 */
#include "contacts/CWQSearchBox.h"
#include "contacts/CWQContactsResources.h"

#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "shell/widgets/CWQButtonResImage.h"

#include <QLabel>
#include <QLineEdit>

namespace {

QRect scaledRect(int x, int y, int w, int h)
{
    return QRect(scaledPixels(x), scaledPixels(y), scaledPixels(w), scaledPixels(h));
}

} // namespace

void Ui::CWQSearchBox::setupUi(QWidget* box)
{
    if (box->objectName().isEmpty())
        box->setObjectName(QStringLiteral("CWQSearchBox"));
    // This 250 by 30 is the base that setBoxSize calculates from, so a change here must be
    // repeated there.
    box->resize(scaledPixels(250), scaledPixels(30));
    box->setMaximumHeight(scaledPixels(30));
    QFont font = box->font();
    font.setPointSizeF(10.5);
    box->setFont(font);
    box->setFocusPolicy(Qt::StrongFocus);

    m_lbe_searchbox = new QLabel(box);
    m_lbe_searchbox->setObjectName(QStringLiteral("m_lbe_searchbox"));
    m_lbe_searchbox->setGeometry(scaledRect(10, 1, 230, 30));
    // Qt also holds later setGeometry calls to this maximum, so the white background stops
    // widening at 500, which is 270 of extra width before scaling.
    m_lbe_searchbox->setMaximumSize(scaledPixels(500), scaledPixels(30));
    m_lbe_search_ico = new QLabel(box);
    m_lbe_search_ico->setObjectName(QStringLiteral("m_lbe_search_ico"));
    m_lbe_search_ico->setGeometry(scaledRect(20, 10, 16, 16));
    m_lbe_search_ico->setMaximumSize(scaledPixels(16), scaledPixels(16));
    m_btn_close = new CWQButtonResImage(box);
    m_btn_close->setObjectName(QStringLiteral("m_btn_close"));
    m_btn_close->setGeometry(scaledRect(220, 13, 12, 12));
    m_edit_searchbox = new QLineEdit(box);
    m_edit_searchbox->setObjectName(QStringLiteral("m_edit_searchbox"));
    // The text begins at 36, where the icon ends (20 + 16), and stops at 216, just short of the
    // button at 220.
    m_edit_searchbox->setGeometry(scaledRect(36, 3, 180, 28));
}

CWQSearchBox::CWQSearchBox(QWidget* parent)
    : CWQWidget(parent)
    , ui(new Ui::CWQSearchBox)
{
    CWQContactsResources::init();
    ui->setupUi(this);
    ui->m_edit_searchbox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ui->m_edit_searchbox->setFrame(false);

    ui->m_lbe_search_ico->setPixmap(
        CWQUtil::getPixmap(QStringLiteral(":/images/icon-search.png"), true, 0, 0, false));
    ui->m_lbe_search_ico->setFixedSize(scaledPixels(16), scaledPixels(16));
    ui->m_lbe_search_ico->setStyleSheet(
        QStringLiteral("background-color:rgb(255, 255, 255); border:none solid #fff;"));

    ui->m_btn_close->setStyleSheet(
        QStringLiteral("border:none solid #fff;background-color:rgb(255, 255, 255);"));
    ui->m_btn_close->hide();
    // Inside a dialog a default button would react to Return, which here belongs to the field's
    // returnPressed.
    ui->m_btn_close->setDefault(false);
    ui->m_btn_close->setAutoDefault(false);
    ui->m_btn_close->setFixedSize(scaledPixels(12), scaledPixels(12));
    const QPixmap close
        = CWQUtil::getPixmap(QStringLiteral(":/images/btn_round_close_normal.png"), true, 0, 0, false);
    if (!close.isNull()) {
        ui->m_btn_close->setImage(close);
        ui->m_btn_close->update();
    }

    // The corner radius follows the interface scale: a scale of 1.5 gives 4.5px.
    ui->m_lbe_searchbox->setStyleSheet(QStringLiteral("background-color:rgb(255, 255, 255);border-radius:")
        + QString::number(3 * g_uiScale, 'g', 6) + QStringLiteral("px; border:none solid #fff;"));
    ui->m_edit_searchbox->setPlaceholderText(tr("Search members"));

    // onSearch is overloaded, so the casts choose the version that matches each signal's
    // arguments.
    connect(ui->m_edit_searchbox, &QLineEdit::textChanged, this,
        static_cast<void (CWQSearchBox::*)(const QString&)>(&CWQSearchBox::onSearch));
    connect(ui->m_edit_searchbox, &QLineEdit::returnPressed, this,
        static_cast<void (CWQSearchBox::*)()>(&CWQSearchBox::onSearch));
    connect(ui->m_btn_close, &QPushButton::clicked, this, &CWQSearchBox::onClose);
}

CWQSearchBox::~CWQSearchBox()
{
    // Frees just the form object; the child widgets belong to this box and go with it.
    delete ui;
}

// In mode 1 typing merely shows or hides the clear button; in other modes each change searches at
// once.
void CWQSearchBox::onSearch(const QString& text)
{
    if (searchMode == 1)
        ui->m_btn_close->setVisible(!text.isEmpty());
    else
        startSearch();
}

// In mode 0 the text change has already searched, so Return adds nothing.
void CWQSearchBox::onSearch()
{
    if (searchMode != 0)
        startSearch();
}

void CWQSearchBox::startSearch()
{
    const QString text = ui->m_edit_searchbox->text();
    ui->m_btn_close->setVisible(!text.isEmpty());
    emit search(text);
}

void CWQSearchBox::onClose()
{
    if (ui->m_edit_searchbox->text().isEmpty())
        return;
    // Clearing fires textChanged, so mode 0 has emitted the empty search by the time this returns.
    // In mode 1 that signal just hides the button, hence the explicit startSearch below.
    ui->m_edit_searchbox->clear();
    if (searchMode == 1)
        startSearch();
}

bool CWQSearchBox::getSearchText(QString& text) const
{
    // The caller's string is overwritten even when the result is false.
    text = ui->m_edit_searchbox->text();
    return !text.isEmpty();
}

void CWQSearchBox::setBoxSize(int height, int extraWidth)
{
    if (height <= 0 && extraWidth == 0)
        return;
    // Half of the added height moves the content down: with no scaling, a height of 50 gives 10,
    // and the background goes from y 1 to 11. The shift is added to the children's present
    // positions, which must still be those from setupUi for the content to end up centred.
    const int dy = (height - scaledPixels(30)) / 2;
    setFixedHeight(height);
    setFixedWidth(scaledPixels(250) + extraWidth);
    for (QWidget* grown :
        { static_cast<QWidget*>(ui->m_lbe_searchbox), static_cast<QWidget*>(ui->m_edit_searchbox) }) {
        const QRect r = grown->geometry();
        grown->setGeometry(r.x(), r.y() + dy, r.width() + extraWidth, r.height());
    }
    ui->m_btn_close->move(ui->m_btn_close->x() + extraWidth, ui->m_btn_close->y() + dy - scaledPixels(2));
    ui->m_lbe_search_ico->move(ui->m_lbe_search_ico->x(), ui->m_lbe_search_ico->y() + dy);
}
