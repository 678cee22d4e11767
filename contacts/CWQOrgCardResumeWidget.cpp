/*
 * Builds the career and education rows from two JSON arrays and, in edit mode, mirrors each row in
 * m_itemData. setResumeData empties the layout and takes either the read-only or the edit path;
 * only the edit path fills the mirror. Signals from the rows lead to slots that look up the row's
 * layout index and use the same index in m_itemData, which is why headers and add rows have
 * entries there too. checkInput and getResumeData read the mirror and not the widgets, so an edit
 * that does not reach it is neither checked nor handed out.
 */
#include "contacts/CWQOrgCardResumeWidget.h"

#include "contacts/CWQCardStyle.h"
#include "contacts/CWQEditCardResumeItemWidget.h"
#include "contacts/CWQOrgCardResumeItemWidget.h"
#include "core/CWQCommonText.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>
#include <QLabel>
#include <QVBoxLayout>

using Row = CWQEditCardResumeItemWidget;

namespace {
// Text that is not valid JSON, or whose top level is not an array, also ends as an empty list, so
// callers need no error path.
QVariantList parseList(const QString& json)
{
    // An empty array "[]" has two characters, so anything shorter than three cannot hold an entry.
    if (json.size() < 3)
        return {};
    return QJsonDocument::fromJson(json.toUtf8()).toVariant().toList();
}

// A stored end of 0 means "until now": it loads as no end date, not as the date 0.
QString dateText(const QVariant& value)
{
    const QString text = value.toString();
    return text.isEmpty() || text == QLatin1String("0") ? Row::kNoDate : text;
}

// Covers both forms of a missing date: the empty string of a newly added row and the kNoDate
// marker set on loading.
bool isSet(const QString& date)
{
    return !date.isEmpty() && date != Row::kNoDate;
}
} // namespace

CWQOrgCardResumeWidget::CWQOrgCardResumeWidget(QWidget* parent)
    : CWQWidget(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    m_layout = new QVBoxLayout(this);
    // The heights returned by setResumeData count rows only, so any spacing or margin set here
    // would have to be added to them.
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
}

CWQOrgCardResumeWidget::~CWQOrgCardResumeWidget() = default;

// Returns the height the new rows need but does not apply it; that is left to the caller.
int CWQOrgCardResumeWidget::setResumeData(
    const QString& careerJson, const QString& educationJson, bool editMode)
{
    // A layout item does not own its widget, so both are deleted. The widgets go at once, so this
    // must not be called from inside a row's own signal; onRemoveItem defers its deletion for that
    // reason.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    return editMode ? initEditItems(careerJson, educationJson) : initShowItems(careerJson, educationJson);
}

// Creates no entries in m_itemData and connects no signals, since these rows cannot be edited.
int CWQOrgCardResumeWidget::initShowItems(const QString& careerJson, const QString& educationJson)
{
    if (careerJson.size() < 3 && educationJson.size() < 3) {
        // The label is created once and kept as a child outside the layout, so the clearing loop
        // in setResumeData does not delete it and later calls can show or hide it.
        if (!lblNoResume) {
            lblNoResume = new QLabel(tr("No Resume"), this);
            lblNoResume->setAlignment(Qt::AlignCenter);
            lblNoResume->setFixedWidth(width());
            lblNoResume->setFixedHeight(scaledPixels(60));
            lblNoResume->setFont(CWQCardStyle::font(9));
            lblNoResume->setObjectName(QStringLiteral("lblNoResume"));
        }
        lblNoResume->show();
        return scaledPixels(60);
    }
    if (lblNoResume)
        lblNoResume->hide();
    int headers = 0;
    int entries = 0;
    const auto section = [&](const QString& json, int headerKind, int entryKind, const char* nameKey) {
        const QVariantList list = parseList(json);
        // A section without entries gets no header either, so its 40 units are left out of the
        // height.
        if (list.isEmpty())
            return;
        auto* header = new CWQOrgCardResumeItemWidget(headerKind, this);
        header->setItemData(headerKind, QString(), QString(), QString());
        m_layout->addWidget(header);
        ++headers;
        for (const QVariant& element : list) {
            const QVariantMap map = element.toMap();
            const QString start = CWQCommon::formatDateTime(
                map.value(QStringLiteral("entriedDate")).toLongLong(), QStringLiteral("yyyy.MM"));
            // A missing key converts to 0 just like a stored 0, so both are shown as "Now".
            const qint64 leaved = map.value(QStringLiteral("leavedDate")).toLongLong();
            const QString end
                = leaved != 0 ? CWQCommon::formatDateTime(leaved, QStringLiteral("yyyy.MM")) : tr("Now");
            auto* row = new CWQOrgCardResumeItemWidget(entryKind, this);
            row->setItemData(entryKind, map.value(QLatin1String(nameKey)).toString(),
                map.value(QStringLiteral("position")).toString(), start + tr(" - ") + end);
            m_layout->addWidget(row);
            ++entries;
        }
    };
    section(careerJson, Row::CareerHeader, Row::Career, "orgName");
    section(educationJson, Row::EducationHeader, Row::Education, "eduName");
    // A header counts 40 units and an entry 80, before scaling. One career and two education
    // entries give 2 * 40 + 3 * 80 = 320.
    return int((headers * 40 + entries * 80) * g_uiScale);
}

// Creates one row, places it and records it in m_itemData. A negative position appends; an empty
// entry gives a blank row, which checkInput rejects until its start date is filled in. Header rows
// get no connections.
CWQEditCardResumeItemWidget* CWQOrgCardResumeWidget::addEditRow(int kind, int at, const QVariantMap& entry)
{
    auto* row = new Row(kind, this);
    const QString name = entry.value(QStringLiteral("name")).toString();
    const QString position = entry.value(QStringLiteral("position")).toString();
    const QString from = entry.value(QStringLiteral("timeFrom")).toString();
    const QString to = entry.value(QStringLiteral("timeTo")).toString();
    // Filled before it is connected, so filling never reaches the list.
    row->setItemData(kind, name, position, from, to);
    m_layout->insertWidget(at < 0 ? m_layout->count() : at, row);
    if (kind == Row::Education || kind == Row::Career) {
        connect(row, &Row::removeItem, this, &CWQOrgCardResumeWidget::onRemoveItem);
        connect(row, &Row::changeItemData, this, &CWQOrgCardResumeWidget::onChangeItemData);
    } else if (kind == Row::AddEducation || kind == Row::AddCareer) {
        connect(row, &Row::addItem, this, &CWQOrgCardResumeWidget::onAddItem);
    }
    // Must follow insertWidget, because insertItemData takes the position from the layout.
    insertItemData(row, kind, name, position, from, to);
    return row;
}

// Lays the rows out in a fixed order: career header, careers, add-career row, education header,
// education entries, add-education row. onAddItem computes its insert positions from this order,
// so the two must change together.
int CWQOrgCardResumeWidget::initEditItems(const QString& careerJson, const QString& educationJson)
{
    m_itemData.clear();
    m_careerCount = 0;
    m_educationCount = 0;
    int entries = 0;
    const auto section = [&](const QString& json, int kind, const char* nameKey, int& count) {
        for (const QVariant& element : parseList(json)) {
            const QVariantMap map = element.toMap();
            QVariantMap entry;
            entry.insert(QStringLiteral("name"), map.value(QLatin1String(nameKey)).toString());
            entry.insert(QStringLiteral("position"), map.value(QStringLiteral("position")).toString());
            entry.insert(QStringLiteral("timeFrom"), map.value(QStringLiteral("entriedDate")).toString());
            entry.insert(QStringLiteral("timeTo"), dateText(map.value(QStringLiteral("leavedDate"))));
            addEditRow(kind, -1, entry);
            ++entries;
            ++count;
        }
    };
    addEditRow(Row::CareerHeader, -1, {});
    section(careerJson, Row::Career, "orgName", m_careerCount);
    addEditRow(Row::AddCareer, -1, {});
    addEditRow(Row::EducationHeader, -1, {});
    section(educationJson, Row::Education, "eduName", m_educationCount);
    addEditRow(Row::AddEducation, -1, {});
    // Each entry takes 110 units and the two headers and two add rows share 140, so three entries
    // need 470 before scaling. The 110 must match the step used in onAddItem and onRemoveItem.
    return int((entries * 110 + 140) * g_uiScale);
}

// Gives the row's data the same index in m_itemData as the row has in the layout. While the form
// is first filled, that index equals the list's size, so the map is appended; a row added later
// lands in the middle and shifts the rest.
void CWQOrgCardResumeWidget::insertItemData(QWidget* row, int kind, const QString& name,
    const QString& position, const QString& timeFrom, const QString& timeTo)
{
    const int index = m_layout->indexOf(row);
    if (index < 0)
        return;
    QVariantMap map;
    map.insert(QStringLiteral("type"), kind);
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("position"), position);
    map.insert(QStringLiteral("timeFrom"), timeFrom);
    map.insert(QStringLiteral("timeTo"), timeTo);
    if (index < m_itemData.size())
        m_itemData.insert(index, map);
    else
        m_itemData.append(map);
}

// The map is a copy, so it has to be written back. The index must be valid, and the key must be
// one of those set in insertItemData for checkInput and getResumeData to see the value.
void CWQOrgCardResumeWidget::updateItemData(int index, const QString& keyWord, const QString& value)
{
    QVariantMap map = m_itemData.at(index).toMap();
    map.insert(keyWord, value);
    m_itemData[index] = map;
}

// The parent's height is fixed, so it does not follow the rows by itself. A negative amount
// shrinks it.
void CWQOrgCardResumeWidget::growParent(int by)
{
    if (QWidget* parent = parentWidget()) {
        parent->setFixedHeight(parent->height() + by);
        parent->resize(parent->width(), parent->height());
    }
}

void CWQOrgCardResumeWidget::onAddItem(int rowKind)
{
    if (rowKind == Row::AddEducation) {
        // Three fixed rows precede the end of the education entries: both headers and the
        // add-career row. With 2 careers and 1 education entry the new row goes to index 6, just
        // before the add-education row.
        addEditRow(Row::Education, m_careerCount + m_educationCount + 3, {});
        ++m_educationCount;
    } else if (rowKind == Row::AddCareer) {
        // Only the career header comes before the careers, so with 2 of them the new row takes
        // index 3 and pushes the add-career row down. The count is raised afterwards because the
        // position depends on the old value.
        addEditRow(Row::Career, m_careerCount + 1, {});
        ++m_careerCount;
    }
    growParent(scaledPixels(110));
    qDebug() << "CWQOrgCardResumeWidget onAddItem height:" << height();
}

void CWQOrgCardResumeWidget::onRemoveItem(int rowKind, CWQEditCardResumeItemWidget* row)
{
    // Looked up before the row leaves the layout, since the same index is needed to remove its map
    // from m_itemData.
    const int index = m_layout->indexOf(row);
    if (index >= 0) {
        // Frees only the layout item; the row widget lives on until deleteLater takes effect.
        delete m_layout->takeAt(index);
        row->hide();
        // The row is still inside its own click handling.
        row->deleteLater();
        if (index < m_itemData.size())
            m_itemData.removeAt(index);
    }
    if (rowKind == Row::Education)
        --m_educationCount;
    else if (rowKind == Row::Career)
        --m_careerCount;
    growParent(-scaledPixels(110));
    qDebug() << "CWQOrgCardResumeWidget onRemoveItem height:" << height();
}

void CWQOrgCardResumeWidget::onChangeItemData(
    QString keyWord, QString value, CWQEditCardResumeItemWidget* row)
{
    // A row that has left the layout but is not yet deleted yields -1, so a late signal from it
    // changes nothing.
    const int index = m_layout->indexOf(row);
    if (index < 0 || index >= m_itemData.size())
        return;
    qDebug() << "onChangeItemData"
             << "index:" << index << " keyWord:" << keyWord << " value:" << value;
    updateItemData(index, keyWord, value);
}

// Stops at the first fault. Dates are held as text in milliseconds since the epoch and compared as
// numbers; headers and add rows are skipped.
QString CWQOrgCardResumeWidget::checkInput() const
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 earliest = QDateTime(QDate(1900, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
    for (const QVariant& item : m_itemData) {
        const QVariantMap map = item.toMap();
        const int type = map.value(QStringLiteral("type")).toInt();
        if (type != Row::Education && type != Row::Career)
            continue;
        const QString from = map.value(QStringLiteral("timeFrom")).toString();
        const QString to = map.value(QStringLiteral("timeTo")).toString();
        if (!isSet(from))
            return tr("Please fullfill the entried Date!");
        // Tested before the conversion, so the marker for an invalid date is not compared as a
        // number.
        if (from == Row::kInvalidDate || to == Row::kInvalidDate)
            return tr("Please enter a valid year and month!");
        const qint64 fromMs = from.toLongLong();
        const qint64 toMs = to.toLongLong();
        if (fromMs > now)
            return tr("Entried Date later than today!");
        if (fromMs < earliest)
            return tr("Entried Date earlier than 1900!");
        if (isSet(to) && toMs > now)
            return tr("Leaved Date later than today!");
        // An empty end converts to 0, which would make a start after 1970 look later than its end,
        // hence the isSet test. Equal start and end dates pass.
        if (isSet(to) && fromMs > toMs)
            return tr("Entried date is later than leaved date!");
        if (map.value(QStringLiteral("name")).toString().isEmpty()
            || map.value(QStringLiteral("position")).toString().isEmpty())
            return tr("Please fullfill the required info.");
    }
    return QStringLiteral("OK");
}

// Does no checking of its own, so checkInput should have returned "OK" first.
void CWQOrgCardResumeWidget::getResumeData(QVariantList& careerList, QVariantList& educationList) const
{
    const QString recordDomain = CWQBuilder::instance()->getCurrentRecordDomain();
    // Numbers the careers from 0 in row order; education entries get no order value.
    int order = 0;
    for (const QVariant& item : m_itemData) {
        const QVariantMap map = item.toMap();
        const int type = map.value(QStringLiteral("type")).toInt();
        if (type != Row::Education && type != Row::Career)
            continue;
        QString timeTo = map.value(QStringLiteral("timeTo")).toString();
        if (timeTo == Row::kNoDate)
            timeTo.clear();
        QVariantMap entry;
        entry.insert(type == Row::Career ? QStringLiteral("orgName") : QStringLiteral("eduName"),
            map.value(QStringLiteral("name")).toString());
        entry.insert(QStringLiteral("position"), map.value(QStringLiteral("position")).toString());
        entry.insert(QStringLiteral("entriedDate"), map.value(QStringLiteral("timeFrom")).toString());
        // An open end is left out of the map altogether. On loading, a missing leavedDate becomes
        // kNoDate in edit mode and "Now" in view mode, so the meaning survives a round trip.
        if (!timeTo.isEmpty())
            entry.insert(QStringLiteral("leavedDate"), timeTo);
        entry.insert(QStringLiteral("recordDomain"), recordDomain);
        if (type == Row::Career) {
            entry.insert(QStringLiteral("order"), order++);
            careerList.append(entry);
        } else {
            educationList.append(entry);
        }
    }
}
