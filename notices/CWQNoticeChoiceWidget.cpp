/*
 * Builds and runs the composer's choice question. The form has the inherited header, the question
 * with its single or multiple setting, and two fixed options; further options are widgets appended
 * to the same option layout. Layout position, option number, combo entries and block height depend
 * on each other, so adding or deleting an option updates all of them together. Item i of the
 * option layout is option i counted from 0, while the numbers shown to the user and sent by the
 * rows start at 1.
 */
#include "notices/CWQNoticeChoiceWidget.h"

#include "notices/CWQMicroUploaderWidget.h"
#include "notices/CWQNoticeBox.h"
#include "notices/CWQNoticeOptionWidget.h"

#include "core/CWQSettingsGlobal.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Counted in characters after trimming, for the question and each fixed option.
const int kTextLimit = 2000;
// In unscaled form pixels, multiplied by g_uiScale where used: at a scale of 1.5 a row adds 105.
const int kRowHeight = 70;

// The three shares add up to 528, the block's unscaled width. The question and both fixed options
// use the same shares, so their labels and edits line up.
void stretchColumns(QGridLayout* grid)
{
    grid->setColumnStretch(0, 75);
    grid->setColumnStretch(1, 320);
    grid->setColumnStretch(2, 133);
}

QLabel* fixedLabel(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // At least the form's 55 pixels, wider where a translation needs it: never cut.
    label->setMinimumWidth(qMax(scaledPixels(55), label->sizeHint().width()));
    label->setFixedHeight(scaledPixels(26));
    label->setFont(CWQNoticeBox::pointFont(10.5));
    return label;
}

QLineEdit* fixedEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setFixedSize(scaledPixels(320), scaledPixels(26));
    edit->setFont(CWQNoticeBox::pointFont(10.5));
    return edit;
}

} // namespace

CWQNoticeChoiceWidget::CWQNoticeChoiceWidget(int index)
    : CWQNoticeBlock(1, index, tr(".ChoiceQuestion"))
{
    setObjectName(QStringLiteral("CWQNoticeChoiceWidget"));
    // Creates the widgets the lines below work on, so it has to run before them.
    buildForm();
    // The member starts at 300 unscaled pixels and is scaled this once; from here on it holds
    // screen pixels, and added rows change it by scaled amounts.
    blockHeight = scaledPixels(blockHeight);
    setFixedWidth(scaledPixels(528));
    setFixedHeight(blockHeight);
    radioBtnSingle->setChecked(true);
    // setChecked does not emit clicked, so the slot that disables the combo has not run and it is
    // done here.
    comBoxMulti->setEnabled(false);
    // One entry per option: the entry at index n - 1 stands for a limit of n, which the slots rely
    // on.
    comBoxMulti->addItem(limitEntry(1));
    comBoxMulti->addItem(limitEntry(2));
    comBoxMulti->setCurrentIndex(0);
}

CWQNoticeChoiceWidget::~CWQNoticeChoiceWidget() = default;

QString CWQNoticeChoiceWidget::limitEntry(int n) const
{
    return tr("Max") + QString::number(n) + tr(" item");
}

// Lays out one fixed option and hands its edit and uploader back through the two pointers, so the
// caller's members are set before buildForm connects them.
QGridLayout* CWQNoticeChoiceWidget::optionGrid(
    int number, QLineEdit** edit, CWQMicroUploaderWidget** uploader, const char* uploaderName)
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(scaledPixels(10));
    // Kept in locals because the helpers take bare character pointers; the object name is a copy,
    // so the arrays may go when the method ends.
    const QByteArray labelName = "lblOption" + QByteArray::number(number);
    const QByteArray editName = "leChoiceOption" + QByteArray::number(number);
    grid->addWidget(fixedLabel(tr("Option") + QString::number(number), labelName.constData(), this), 0, 0);
    *edit = fixedEdit(editName.constData(), this);
    grid->addWidget(*edit, 0, 1);
    *uploader = new CWQMicroUploaderWidget(this);
    (*uploader)->setObjectName(QLatin1String(uploaderName));
    // Second row, under the edit and across the last two columns.
    grid->addWidget(*uploader, 1, 1, 1, 2);
    stretchColumns(grid);
    return grid;
}

void CWQNoticeChoiceWidget::buildForm()
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildHeader());
    layout->addSpacing(scaledPixels(17));

    auto* questionGrid = new QGridLayout;
    questionGrid->setHorizontalSpacing(0);
    questionGrid->setVerticalSpacing(scaledPixels(10));
    questionGrid->addWidget(fixedLabel(tr("Question"), "lblQuestion", this), 0, 0);
    leChoiceTiltle = fixedEdit("leChoiceTiltle", this);
    questionGrid->addWidget(leChoiceTiltle, 0, 1);
    auto* choiceRow = new QHBoxLayout;
    choiceRow->setSpacing(0);
    radioBtnSingle = new QRadioButton(tr("Single"), this);
    radioBtnSingle->setObjectName(QStringLiteral("radioBtnSingle"));
    radioBtnMulti = new QRadioButton(tr("Multi"), this);
    radioBtnMulti->setObjectName(QStringLiteral("radioBtnMulti"));
    comBoxMulti = new QComboBox(this);
    comBoxMulti->setObjectName(QStringLiteral("comBoxMulti"));
    choiceRow->addWidget(radioBtnSingle);
    choiceRow->addSpacing(scaledPixels(30));
    choiceRow->addWidget(radioBtnMulti);
    choiceRow->addSpacing(scaledPixels(30));
    choiceRow->addWidget(comBoxMulti);
    choiceRow->addStretch(1);
    questionGrid->addLayout(choiceRow, 1, 1, 1, 2);
    stretchColumns(questionGrid);
    layout->addLayout(questionGrid);
    layout->addSpacing(scaledPixels(20));

    vlOption = new QVBoxLayout;
    vlOption->setSpacing(scaledPixels(20));
    // Clear of the block's one-pixel border, which the rows' own background would cover.
    vlOption->setContentsMargins(1, 0, 1, 0);
    // The two grids must be the first items in this layout: optionRow and onBtnDeleteOption take
    // positions 0 and 1 as the fixed options and those from 2 on as added rows.
    vlOption->addLayout(optionGrid(1, &leChoiceOption1, &uploaderFFileWidget1, "uploaderFFileWidget1"));
    vlOption->addLayout(optionGrid(2, &leChoiceOption2, &uploaderFFileWidget1_2, "uploaderFFileWidget1_2"));
    layout->addLayout(vlOption);
    layout->addSpacing(scaledPixels(20));

    auto* addRow = new QHBoxLayout;
    addRow->setContentsMargins(scaledPixels(20), 0, 0, 0);
    btnAddOption = new QPushButton(tr("AddOption"), this);
    btnAddOption->setObjectName(QStringLiteral("btnAddOption"));
    btnAddOption->setFont(CWQNoticeBox::pointFont(10.5));
    btnAddOption->setFlat(true);
    btnAddOption->setCursor(Qt::PointingHandCursor);
    addRow->addWidget(btnAddOption);
    addRow->addStretch(1);
    layout->addLayout(addRow);
    layout->addStretch(1);

    // The slots have names that connectSlotsByName would match, but are connected by hand; calling
    // that on this widget too would connect them twice, and one click would add two options.
    connect(btnAddOption, &QPushButton::clicked, this, &CWQNoticeChoiceWidget::on_btnAddOption_clicked);
    connect(radioBtnMulti, &QRadioButton::clicked, this, &CWQNoticeChoiceWidget::on_radioBtnMulti_clicked);
    connect(radioBtnSingle, &QRadioButton::clicked, this, &CWQNoticeChoiceWidget::on_radioBtnSingle_clicked);
    // activated is emitted for the user's choice only, so filling the combo or setting its index
    // from code does not change voteLimit through the slot.
    connect(comBoxMulti, QOverload<int>::of(&QComboBox::activated), this,
        &CWQNoticeChoiceWidget::on_comBoxMulti_activated);
    connect(
        leChoiceTiltle, &QLineEdit::textChanged, this, &CWQNoticeChoiceWidget::on_leChoiceTiltle_textChanged);
    connect(leChoiceOption1, &QLineEdit::textChanged, this,
        &CWQNoticeChoiceWidget::on_leChoiceOption1_textChanged);
    connect(leChoiceOption2, &QLineEdit::textChanged, this,
        &CWQNoticeChoiceWidget::on_leChoiceOption2_textChanged);
}

QString CWQNoticeChoiceWidget::getQuestionText() const
{
    return leChoiceTiltle->text();
}

QWidget* CWQNoticeChoiceWidget::questionEdit() const
{
    return leChoiceTiltle;
}

CWQNoticeOptionWidget* CWQNoticeChoiceWidget::optionRow(int i) const
{
    // The first two items are grids, not widgets, and have no row to return; a number at or past
    // the count gives null as well.
    if (i < 2 || i >= optionCount)
        return nullptr;
    QLayoutItem* item = vlOption->itemAt(i);
    return item ? qobject_cast<CWQNoticeOptionWidget*>(item->widget()) : nullptr;
}

QLineEdit* CWQNoticeChoiceWidget::optionEdit(int i) const
{
    if (i == 0)
        return leChoiceOption1;
    if (i == 1)
        return leChoiceOption2;
    CWQNoticeOptionWidget* row = optionRow(i);
    return row ? row->lineEdit() : nullptr;
}

QString CWQNoticeChoiceWidget::getOptionText(int i) const
{
    QLineEdit* edit = optionEdit(i);
    return edit ? edit->text() : QString();
}

CWQMicroUploaderWidget* CWQNoticeChoiceWidget::getOptionUploader(int i) const
{
    if (i == 0)
        return uploaderFFileWidget1;
    if (i == 1)
        return uploaderFFileWidget1_2;
    CWQNoticeOptionWidget* row = optionRow(i);
    return row ? row->getUploader() : nullptr;
}

bool CWQNoticeChoiceWidget::isSingleChoice() const
{
    return radioBtnSingle->isChecked();
}

void CWQNoticeChoiceWidget::on_btnAddOption_clicked()
{
    // Counted up first because the row takes its 1-based number: the third option gets 3 and lands
    // at layout position 2.
    ++optionCount;
    auto* row = new CWQNoticeOptionWidget(this, optionCount);
    connect(
        row, &CWQNoticeOptionWidget::onDeleteButtonClicked, this, &CWQNoticeChoiceWidget::onBtnDeleteOption);
    vlOption->addWidget(row);
    row->lineEdit()->setFocus();
    comBoxMulti->addItem(limitEntry(optionCount));
    blockHeight = static_cast<int>(blockHeight + kRowHeight * g_uiScale);
    setFixedHeight(blockHeight);
}

// index is the row's 1-based number and child the row itself; the position is looked up from the
// widget, while the renumbering starts from index.
void CWQNoticeChoiceWidget::onBtnDeleteOption(int index, QWidget* child)
{
    const int position = vlOption->indexOf(child);
    // Covers both the fixed options and a widget not in the layout, where indexOf gives -1;
    // nothing has been changed yet.
    if (position < 2)
        return;
    // takeAt hands over the layout item, and deleting that leaves its widget alive, so the row is
    // deleted separately.
    delete vlOption->takeAt(position);
    delete child;
    // The rows behind the removed one move up a number, in their order.
    for (int n = index; n <= optionCount - 1; ++n) {
        // Each round takes the item at the gap, renumbers it and appends it, so the next one
        // slides into the gap. With five options and number 3 deleted, old 4 becomes 3 and goes to
        // the end, then old 5 becomes 4 and follows it: the order is kept.
        QLayoutItem* item = vlOption->takeAt(index - 1);
        if (!item)
            break;
        if (auto* row = qobject_cast<CWQNoticeOptionWidget*>(item->widget()))
            row->setOptionIndex(n);
        vlOption->addItem(item);
    }
    --optionCount;
    // The entries differ only by their number, so dropping the last one fits whichever option was
    // deleted.
    comBoxMulti->removeItem(comBoxMulti->count() - 1);
    // A limit above the options left would ask for more choices than there are: it becomes the
    // largest one left, and the combo shows it.
    voteLimit = qBound(1, voteLimit, optionCount);
    // With four options and a limit of 4, deleting one makes the limit 3 and selects index 2.
    comBoxMulti->setCurrentIndex(voteLimit - 1);
    blockHeight = static_cast<int>(blockHeight - kRowHeight * g_uiScale);
    setFixedHeight(blockHeight);
    update();
}

void CWQNoticeChoiceWidget::on_radioBtnMulti_clicked()
{
    if (radioBtnMulti->isChecked())
        comBoxMulti->setEnabled(true);
}

// Only the combo is switched off; voteLimit keeps its value. After choosing 2 and then Single,
// getVoteLimit still gives 2, so a reader has to ask isSingleChoice as well.
void CWQNoticeChoiceWidget::on_radioBtnSingle_clicked()
{
    if (radioBtnSingle->isChecked())
        comBoxMulti->setEnabled(false);
}

void CWQNoticeChoiceWidget::on_comBoxMulti_activated(int index)
{
    // The first entry, index 0, means a limit of 1.
    voteLimit = index + 1;
    comBoxMulti->setCurrentIndex(index);
}

void CWQNoticeChoiceWidget::on_leChoiceTiltle_textChanged(const QString& arg1)
{
    // A pasted text of 2005 characters without outer spaces is cut to its first 2000; the cut
    // fires this slot once more, which then changes nothing.
    CWQNoticeBox::limitLineEdit(leChoiceTiltle, arg1, kTextLimit);
}

void CWQNoticeChoiceWidget::on_leChoiceOption1_textChanged(const QString& arg1)
{
    CWQNoticeBox::limitLineEdit(leChoiceOption1, arg1, kTextLimit);
}

void CWQNoticeChoiceWidget::on_leChoiceOption2_textChanged(const QString& arg1)
{
    CWQNoticeBox::limitLineEdit(leChoiceOption2, arg1, kTextLimit);
}
