/*
 * Builds and runs one editable row of a resume list. A single form holds a title line, an entry
 * cell and an add button; the constructor sizes the row for its kind, and setItemData then fills
 * the matching part and hides the other two, so a row is ready to show only after that call.
 * Clicks and edits leave at once as signals. Date fields go through getTimeStamp, which joins year
 * and month text into one decimal value or a marker, while fillDate splits such a value back into
 * the fields.
 */
#include "contacts/CWQEditCardResumeItemWidget.h"

#include "contacts/CWQCardStyle.h"
#include "core/CWQCommonText.h"
#include "core/CWQSettingsGlobal.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Both markers travel in the same string as real dates. A real month start is a whole number of
// seconds, so its milliseconds are a multiple of 1000 and can never equal either marker.
const QString CWQEditCardResumeItemWidget::kNoDate = QStringLiteral("-1234");
const QString CWQEditCardResumeItemWidget::kInvalidDate = QStringLiteral("-1");

namespace {
// The object name is more than a label for style sheets: connectSlotsByName in buildForm finds the
// fields by it. Width is in unscaled units and is scaled here.
QLineEdit* lineEdit(const char* name, int width, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setFixedSize(scaledPixels(width), scaledPixels(26));
    edit->setFont(CWQCardStyle::font(9));
    return edit;
}
QLabel* label(const char* name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setFont(CWQCardStyle::font(9));
    return l;
}
} // namespace

CWQEditCardResumeItemWidget::CWQEditCardResumeItemWidget(int rowKind, QWidget* parent)
    : CWQWidget(parent)
    , m_kind(rowKind)
{
    // Must come before the margins below, which use vlMain.
    buildForm();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFixedWidth(scaledPixels(390));
    vlMain->setSpacing(0);
    // The heights leave room only for the part that setItemData shows for the same kind: an entry
    // needs three lines, a header or add button one.
    switch (rowKind) {
    case EducationHeader:
    case CareerHeader:
        vlMain->setContentsMargins(0, scaledPixels(20), 0, 0);
        setFixedHeight(scaledPixels(40));
        break;
    case Education:
    case Career:
        vlMain->setContentsMargins(0, scaledPixels(20), 0, 0);
        setFixedHeight(scaledPixels(110));
        break;
    case AddEducation:
    case AddCareer:
        vlMain->setContentsMargins(0, 0, 0, 0);
        setFixedHeight(scaledPixels(30));
        break;
    default:
        break;
    }
}

CWQEditCardResumeItemWidget::~CWQEditCardResumeItemWidget() = default;

void CWQEditCardResumeItemWidget::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CWQEditCardResumeItemWidget"));
    vlMain = new QVBoxLayout(this);
    vlMain->setObjectName(QStringLiteral("vlMain"));

    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    lblEditImgTitle = label("lblEditImgTitle", tr("icon"), this);
    lblEditImgTitle->setFixedSize(scaledPixels(16), scaledPixels(13));
    lblEditImgTitle->setScaledContents(true);
    lblEditTxtTitle = new QLabel(tr("TextLabel"), this);
    lblEditTxtTitle->setObjectName(QStringLiteral("lblEditTxtTitle"));
    lblEditTxtTitle->setFont(CWQCardStyle::font(12));
    title->addWidget(lblEditImgTitle);
    title->addWidget(lblEditTxtTitle);
    title->addStretch();
    vlMain->addLayout(title);

    editResumeCellWidget = new QWidget(this);
    editResumeCellWidget->setObjectName(QStringLiteral("editResumeCellWidget"));
    auto* cell = new QVBoxLayout(editResumeCellWidget);
    // The indent of 22 is the icon's width of 16 plus the title spacing of 6, so at scale 1 an
    // entry starts directly under the header's text.
    cell->setContentsMargins(scaledPixels(22), 0, 0, 0);
    auto* nameLine = new QHBoxLayout;
    lblEditTxtName = label("lblEditTxtName", tr("Name"), editResumeCellWidget);
    leEditTextNameVal = lineEdit("leEditTextNameVal", 310, editResumeCellWidget);
    btnEditRemove = new QPushButton(editResumeCellWidget);
    btnEditRemove->setObjectName(QStringLiteral("btnEditRemove"));
    btnEditRemove->setFixedSize(scaledPixels(12), scaledPixels(12));
    nameLine->addWidget(lblEditTxtName);
    nameLine->addWidget(leEditTextNameVal);
    nameLine->addWidget(btnEditRemove);
    nameLine->addStretch();
    auto* positionLine = new QHBoxLayout;
    lblEditTxtPosition = label("lblEditTxtPosition", tr("Position"), editResumeCellWidget);
    leEditTxtPositionVal = lineEdit("leEditTxtPositionVal", 310, editResumeCellWidget);
    positionLine->addWidget(lblEditTxtPosition);
    positionLine->addWidget(leEditTxtPositionVal);
    positionLine->addStretch();
    auto* timeLine = new QHBoxLayout;
    lblEditTxtTime = label("lblEditTxtTime", tr("Time"), editResumeCellWidget);
    leEditTxtYearFrom = lineEdit("leEditTxtYearFrom", 50, editResumeCellWidget);
    leEditTxtMonthFrom = lineEdit("leEditTxtMonthFrom", 50, editResumeCellWidget);
    leEditTxtYearTo = lineEdit("leEditTxtYearTo", 50, editResumeCellWidget);
    leEditTxtMonthTo = lineEdit("leEditTxtMonthTo", 50, editResumeCellWidget);
    timeLine->addWidget(lblEditTxtTime);
    timeLine->addWidget(leEditTxtYearFrom);
    timeLine->addWidget(label("lblStrYearFrom", tr("Year"), editResumeCellWidget));
    timeLine->addWidget(leEditTxtMonthFrom);
    timeLine->addWidget(label("lblStrMonthFrom", tr("Month-"), editResumeCellWidget));
    timeLine->addWidget(leEditTxtYearTo);
    timeLine->addWidget(label("lblStrYearTo", tr("Year"), editResumeCellWidget));
    timeLine->addWidget(leEditTxtMonthTo);
    timeLine->addWidget(label("lblStrMonthTo", tr("Month"), editResumeCellWidget));
    timeLine->addStretch();
    cell->addLayout(nameLine);
    cell->addLayout(positionLine);
    cell->addLayout(timeLine);
    vlMain->addWidget(editResumeCellWidget);

    horizontalLayout_5 = new QHBoxLayout;
    horizontalLayout_5->setSpacing(0);
    horizontalLayout_5->setContentsMargins(scaledPixels(57), 0, 0, 0);
    btnEditAdd = new QPushButton(tr("PushButton"), this);
    btnEditAdd->setObjectName(QStringLiteral("btnEditAdd"));
    horizontalLayout_5->addWidget(btnEditAdd);
    horizontalLayout_5->addStretch();
    vlMain->addLayout(horizontalLayout_5);
    vlMain->addStretch();
    // Ties each on_name_signal slot to the child of that name, so it has to run after all fields
    // and buttons are created and named. There are no explicit connections for them: renaming a
    // child or a slot without the other leaves the control dead, with only a runtime warning.
    QMetaObject::connectSlotsByName(this);
}

// The kind passed here picks the visible part and its captions, but changes neither m_kind nor the
// fixed height. It must therefore be the kind given to the constructor, or the signals and the
// size will belong to another kind.
void CWQEditCardResumeItemWidget::setItemData(
    int rowKind, const QString& name, const QString& position, const QString& timeFrom, const QString& timeTo)
{
    const auto header = [this](const QString& title, const QString& image) {
        lblEditTxtTitle->setText(title);
        lblEditImgTitle->setPixmap(CWQCardStyle::picture(image));
        lblEditImgTitle->show();
        lblEditTxtTitle->show();
        editResumeCellWidget->hide();
        btnEditAdd->hide();
    };
    const auto entry = [&](const QString& nameCaption, const QString& positionCaption) {
        lblEditTxtName->setText(nameCaption);
        lblEditTxtPosition->setText(positionCaption);
        // Setting a new text fires textChanged, so filling a row also sends changeItemData to
        // whoever is already connected.
        leEditTextNameVal->setText(name);
        leEditTxtPositionVal->setText(position);
        fillDate(timeFrom, leEditTxtYearFrom, leEditTxtMonthFrom);
        fillDate(timeTo, leEditTxtYearTo, leEditTxtMonthTo);
        editResumeCellWidget->show();
        lblEditImgTitle->hide();
        lblEditTxtTitle->hide();
        btnEditAdd->hide();
    };
    const auto adder = [this](const QString& text) {
        btnEditAdd->setText(text);
        horizontalLayout_5->setContentsMargins(scaledPixels(57), scaledPixels(10), 0, 0);
        btnEditAdd->show();
        lblEditImgTitle->hide();
        lblEditTxtTitle->hide();
        editResumeCellWidget->hide();
    };
    switch (rowKind) {
    case EducationHeader:
        header(tr("Education"), QStringLiteral(":/images/vokcard_icon_edu.png"));
        break;
    case CareerHeader:
        header(tr("Career"), QStringLiteral(":/images/vokcard_icon_job.png"));
        break;
    case Education:
        entry(tr("School"), tr("Class"));
        break;
    case Career:
        entry(tr("Company"), tr("Position"));
        break;
    case AddEducation:
        adder(tr("Add new Education"));
        break;
    case AddCareer:
        adder(tr("Add new Career"));
        break;
    default:
        break;
    }
}

// An empty time or a marker leaves both fields as they are, which on a new row means blank. The
// year is set before the month, so filling in May 2015 on a blank row first reports January 2015
// and then, once the month is in, May 2015.
void CWQEditCardResumeItemWidget::fillDate(const QString& time, QLineEdit* year, QLineEdit* month)
{
    if (time.isEmpty() || time == kNoDate || time == kInvalidDate)
        return;
    const qint64 ms = time.toLongLong();
    year->setText(CWQCommon::formatDateTime(ms, QStringLiteral("yyyy")));
    month->setText(CWQCommon::formatDateTime(ms, QStringLiteral("M")));
}

QString CWQEditCardResumeItemWidget::getTimeStamp(const QString& year, const QString& month)
{
    // Tested before the number check, since an empty text also fails toInt and would come out as
    // kInvalidDate. A month without a year is dropped: "" and "5" give kNoDate.
    if (year.isEmpty())
        return kNoDate;
    bool yearOk = false;
    const int y = year.toInt(&yearOk);
    // A month that is not a number, zero or negative counts as January; one above 12 and a
    // year that is not a number name no date, which the list's check then refuses.
    int m = month.isEmpty() ? 1 : month.toInt();
    if (m < 1)
        m = 1;
    // For example "2015" with "13" and "abc" with "" both end here, while "2015" with "x" goes on
    // as January 2015.
    if (!yearOk || m > 12)
        return kInvalidDate;
    // QDate has no year 0, so "0" is refused here. Short years pass: typing 2015 goes through the
    // valid years 2, 20 and 201, and each keystroke yields a date of its own.
    const QDate date(y, m, 1);
    if (!date.isValid())
        return kInvalidDate;
    // Months before 1970 give negative numbers. The value depends on the computer's time zone,
    // because midnight is local.
    return QString::number(QDateTime(date, QTime(0, 0)).toMSecsSinceEpoch());
}

void CWQEditCardResumeItemWidget::on_btnEditAdd_clicked()
{
    // Sends the kind of the button row itself, AddEducation (4) or AddCareer (5), not the kind of
    // the entry to be created.
    emit addItem(m_kind);
}

void CWQEditCardResumeItemWidget::on_btnEditRemove_clicked()
{
    // The row pointer tells the receiver which entry is meant. The signal is sent from inside the
    // button's own click, so a receiver must put off deleting the row, for example with
    // deleteLater, until the click has returned.
    emit removeItem(m_kind, this);
}

void CWQEditCardResumeItemWidget::on_leEditTextNameVal_textChanged(const QString& arg1)
{
    // The key words are the contract with the receiver, so a change here needs the same change
    // there. An education row sends its class under "position" too.
    emit changeItemData(QStringLiteral("name"), arg1, this);
}

void CWQEditCardResumeItemWidget::on_leEditTxtPositionVal_textChanged(const QString& arg1)
{
    emit changeItemData(QStringLiteral("position"), arg1, this);
}

void CWQEditCardResumeItemWidget::on_leEditTxtYearFrom_textChanged(const QString&)
{
    // Year and month form one value, so both fields are read again instead of using the changed
    // text. The month's slot forwards here for the same reason: an edit of either field resends
    // the whole start date.
    emit changeItemData(QStringLiteral("timeFrom"),
        getTimeStamp(leEditTxtYearFrom->text(), leEditTxtMonthFrom->text()), this);
}

void CWQEditCardResumeItemWidget::on_leEditTxtMonthFrom_textChanged(const QString& arg1)
{
    on_leEditTxtYearFrom_textChanged(arg1);
}

void CWQEditCardResumeItemWidget::on_leEditTxtYearTo_textChanged(const QString&)
{
    emit changeItemData(
        QStringLiteral("timeTo"), getTimeStamp(leEditTxtYearTo->text(), leEditTxtMonthTo->text()), this);
}

void CWQEditCardResumeItemWidget::on_leEditTxtMonthTo_textChanged(const QString& arg1)
{
    on_leEditTxtYearTo_textChanged(arg1);
}
