/*
 * Shows one read-only row of a career and education list, either as a section header or as an
 * entry with three caption and value lines. The constructor builds the widgets for both forms and
 * fixes the height from the row kind; setItemData() then fills in the texts, shows one form and
 * hides the other. Since setItemData() leaves the height alone, both calls need a kind of the same
 * form. The text getters read back from the labels, which are the sole store of the data.
 */
#include "contacts/CWQOrgCardResumeItemWidget.h"

#include "contacts/CWQCardStyle.h"
#include "contacts/CWQEditCardResumeItemWidget.h"
#include "core/CWQSettingsGlobal.h"
#include "shell/widgets/CWQLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

CWQOrgCardResumeItemWidget::CWQOrgCardResumeItemWidget(int rowKind, QWidget* parent)
    : CWQWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CWQCardResumeItemWidget"));
    vlMain = new QVBoxLayout(this);
    vlMain->setObjectName(QStringLiteral("vlMain"));
    // Adds one caption and value line to vlMain, so vlMain must exist before the first call.
    // Values are set to plain text, which keeps markup typed into a name or position from being
    // rendered.
    const auto line = [this](QLabel* caption, QLabel* value) {
        auto* box = new QHBoxLayout;
        box->setSpacing(10);
        caption->setFont(CWQCardStyle::font(9));
        value->setFont(CWQCardStyle::font(9));
        value->setTextFormat(Qt::PlainText);
        box->addWidget(caption);
        box->addWidget(value);
        // The stretch takes up the spare width, so caption and value stay together at the left.
        box->addStretch();
        vlMain->addLayout(box);
    };
    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    title->setContentsMargins(0, 0, 0, 0);
    lblImgTitle = new QLabel(this);
    lblImgTitle->setObjectName(QStringLiteral("lblImgTitle"));
    lblImgTitle->setFixedSize(scaledPixels(16), scaledPixels(13));
    lblImgTitle->setScaledContents(true);
    lblTxtTitle = new QLabel(tr("Career"), this);
    lblTxtTitle->setObjectName(QStringLiteral("lblTxtTitle"));
    lblTxtTitle->setFont(CWQCardStyle::font(10.5));
    title->addWidget(lblImgTitle);
    title->addWidget(lblTxtTitle);
    title->addStretch();
    vlMain->addLayout(title);
    lblTxtName = new QLabel(tr("Name"), this);
    lblTxtName->setObjectName(QStringLiteral("lblTxtName"));
    lblTxtNameVal = new CWQLabel(this);
    lblTxtNameVal->setObjectName(QStringLiteral("lblTxtNameVal"));
    line(lblTxtName, lblTxtNameVal);
    lblTxtPosition = new QLabel(tr("Postion"), this);
    lblTxtPosition->setObjectName(QStringLiteral("lblTxtPosition"));
    lblTxtPositionVal = new CWQLabel(this);
    lblTxtPositionVal->setObjectName(QStringLiteral("lblTxtPositionVal"));
    lblTxtPositionVal->setMaximumHeight(scaledPixels(360));
    line(lblTxtPosition, lblTxtPositionVal);
    lblTxtTime = new QLabel(tr("Time"), this);
    lblTxtTime->setObjectName(QStringLiteral("lblTxtTime"));
    lblTxtTimeVal = new QLabel(this);
    lblTxtTimeVal->setObjectName(QStringLiteral("lblTxtTimeVal"));
    lblTxtTimeVal->setMaximumHeight(scaledPixels(360));
    line(lblTxtTime, lblTxtTimeVal);
    vlMain->addStretch();

    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    vlMain->setContentsMargins(0, scaledPixels(20), 0, 0);
    // Name and position may be long, so they are capped in width and elided on the right; the time
    // label has no such limit.
    for (CWQLabel* value : { lblTxtNameVal, lblTxtPositionVal }) {
        value->setMaximumWidth(scaledPixels(330));
        value->m_elideMode = Qt::ElideRight;
        value->m_newTextOnly = true;
    }
    // Headers get 40 in height and entries 80. After the top margin of 20 this leaves 20 for the
    // title, or 60 for the three lines of an entry.
    const bool header = rowKind == CWQEditCardResumeItemWidget::EducationHeader
        || rowKind == CWQEditCardResumeItemWidget::CareerHeader;
    vlMain->setSpacing(header ? 0 : scaledPixels(2));
    setFixedHeight(scaledPixels(header ? 40 : 80));
    setFixedWidth(scaledPixels(390));
}

CWQOrgCardResumeItemWidget::~CWQOrgCardResumeItemWidget() = default;

// Switches the row to the form its kind asks for. For a header the name, position and time
// arguments are ignored, and the value labels keep whatever text they had while hidden.
void CWQOrgCardResumeItemWidget::setItemData(
    int rowKind, const QString& name, const QString& position, const QString& time)
{
    // The six widgets that belong to an entry; the two forms show or hide them together.
    QList<QWidget*> details { lblTxtName, lblTxtNameVal, lblTxtPosition, lblTxtPositionVal, lblTxtTime,
        lblTxtTimeVal };
    const auto header = [&](const QString& title, const QString& image) {
        lblTxtTitle->setText(title);
        lblImgTitle->setPixmap(CWQCardStyle::picture(image));
        lblImgTitle->show();
        lblTxtTitle->show();
        for (QWidget* w : details)
            w->hide();
    };
    // The captions depend on the kind, the values come from the arguments. The title text is not
    // changed, so titleText() on an entry still gives the earlier title, at first the one set by
    // the constructor.
    const auto entry = [&](const QString& nameCaption, const QString& positionCaption) {
        lblTxtName->setText(nameCaption);
        lblTxtPosition->setText(positionCaption);
        lblTxtNameVal->setText(name);
        lblTxtPositionVal->setText(position);
        lblTxtTimeVal->setText(time);
        for (QWidget* w : details)
            w->show();
        lblImgTitle->hide();
        lblTxtTitle->hide();
    };
    switch (rowKind) {
    case CWQEditCardResumeItemWidget::EducationHeader:
        header(tr("Education"), QStringLiteral(":/images/vokcard_icon_edu.png"));
        break;
    case CWQEditCardResumeItemWidget::CareerHeader:
        header(tr("Career"), QStringLiteral(":/images/vokcard_icon_job.png"));
        break;
    case CWQEditCardResumeItemWidget::Education:
        entry(tr("School"), tr("Class"));
        break;
    case CWQEditCardResumeItemWidget::Career:
        entry(tr("Company"), tr("Position"));
        break;
    // An unknown kind changes neither texts nor visibility.
    default:
        break;
    }
}

// Asks for the full text of the label because the displayed text may be elided; positionText()
// does the same.
QString CWQOrgCardResumeItemWidget::nameText() const
{
    return lblTxtNameVal->fullText();
}

QString CWQOrgCardResumeItemWidget::positionText() const
{
    return lblTxtPositionVal->fullText();
}

// The time sits in a plain QLabel without eliding, so its text() is already complete.
QString CWQOrgCardResumeItemWidget::timeText() const
{
    return lblTxtTimeVal->text();
}

QString CWQOrgCardResumeItemWidget::titleText() const
{
    return lblTxtTitle->text();
}
