/*
 * Builds the row of one added option and reports what the user does with it. The number passes
 * through setOptionIndex, which keeps the stored index and the visible label in step. A click on
 * delete only emits a signal with the index and the row itself; removing the row and renumbering
 * the others is left to the receiver.
 */
#include "notices/CWQNoticeOptionWidget.h"

#include "notices/CWQMicroUploaderWidget.h"
#include "notices/CWQNoticeBox.h"

#include "core/CWQSettingsGlobal.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const int kOptionLimit = 2000;
}

CWQNoticeOptionWidget::CWQNoticeOptionWidget(QWidget* parent, int index)
    : CWQWidget(parent)
    , optionIndex(index)
{
    setObjectName(QStringLiteral("CWQNoticeOptionWidget"));
    QFont font;
    font.setPointSizeF(10.5);
    auto* grid = new QGridLayout(this);
    grid->setSpacing(scaledPixels(10));
    grid->setContentsMargins(0, 0, 0, 0);
    lblOption = new QLabel(this);
    lblOption->setObjectName(QStringLiteral("lblOption"));
    lblOption->setFixedHeight(scaledPixels(26));
    lblOption->setFont(font);
    lineEdit_2 = new QLineEdit(this);
    lineEdit_2->setObjectName(QStringLiteral("lineEdit_2"));
    lineEdit_2->setFixedSize(scaledPixels(320), scaledPixels(26));
    lineEdit_2->setFont(font);
    btnQuestionDelete = new QPushButton(tr("Delete option"), this);
    btnQuestionDelete->setObjectName(QStringLiteral("btnQuestionDelete"));
    btnQuestionDelete->setFixedHeight(scaledPixels(26));
    btnQuestionDelete->setFont(font);
    btnQuestionDelete->setFlat(true);
    btnQuestionDelete->setCursor(Qt::PointingHandCursor);
    widget = new CWQMicroUploaderWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    grid->addWidget(lblOption, 0, 0);
    grid->addWidget(lineEdit_2, 0, 1);
    grid->addWidget(btnQuestionDelete, 0, 2);
    // The attachment slot starts under the text field and spans columns 1 to 3, so it can be wider
    // than the field.
    grid->addWidget(widget, 1, 1, 1, 3);
    // The stretches add up to the form's 505 pixels (40 + 320 + 50 + 95), so extra width is shared
    // in the form's proportions.
    const int stretches[] = { 40, 320, 50, 95 };
    for (int column = 0; column < 4; ++column)
        grid->setColumnStretch(column, stretches[column]);
    // At least the form's 505 pixels: the label and the delete button keep their whole texts.
    setMinimumWidth(scaledPixels(505));
    setFixedHeight(scaledPixels(60));
    // Needs lblOption with its font already set, as it writes the label's text and measures it.
    setOptionIndex(index);
    connect(
        btnQuestionDelete, &QPushButton::clicked, this, &CWQNoticeOptionWidget::on_btnQuestionDelete_clicked);
    connect(lineEdit_2, &QLineEdit::textChanged, this, &CWQNoticeOptionWidget::on_lineEdit_2_textChanged);
}

CWQNoticeOptionWidget::~CWQNoticeOptionWidget() = default;

// Also serves to renumber an existing row: a row that moves from 4 to 3 then shows 3 and reports 3
// when deleted.
void CWQNoticeOptionWidget::setOptionIndex(int index)
{
    optionIndex = index;
    lblOption->setText(tr("Option") + QString::number(index));
    // Measured after the text is set, so a longer number such as 10 gets its room; short texts
    // keep at least 55 scaled pixels.
    lblOption->setMinimumWidth(qMax(scaledPixels(55), lblOption->sizeHint().width()));
}

QString CWQNoticeOptionWidget::getText() const
{
    return lineEdit_2->text();
}

void CWQNoticeOptionWidget::on_btnQuestionDelete_clicked()
{
    // The two fixed options are never removed.
    if (optionIndex > 2)
        emit onDeleteButtonClicked(optionIndex, this);
}

void CWQNoticeOptionWidget::on_lineEdit_2_textChanged(const QString& arg1)
{
    // Runs on every change, pasted text included, so the limit is applied before getText is next
    // read.
    CWQNoticeBox::limitLineEdit(lineEdit_2, arg1, kOptionLimit);
}
