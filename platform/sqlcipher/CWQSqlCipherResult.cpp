/*
 * Runs one SQL text at a time on the driver's connection and serves its rows to QSqlQuery.
 * prepare() takes a statement from the driver's cache or compiles one; exec() binds the values and
 * already makes the first step; the fetch methods then go through moveTo(), which steps forward or
 * returns to a row kept in m_rows. m_stepped and m_done record how far SQLite has got, and m_row
 * is what data() and isNull() read. finalize() hands the statement back and clears this state.
 */
#include "platform/sqlcipher/CWQSqlCipherResult.h"

#include "platform/sqlcipher/CWQSqlCipherDriver.h"

#include <QDateTime>
#include <QSqlField>

#include <sqlcipher/sqlite3.h>

namespace {

QVariant::Type typeOfDeclaration(const char* declared)
{
    // SQLite gives no declaration for an expression such as count(*), so that column is typed
    // String.
    if (!declared)
        return QVariant::String;
    const QByteArray decl = QByteArray(declared).toLower();
    if (decl.contains("int"))
        return QVariant::LongLong;
    if (decl.contains("real") || decl.contains("floa") || decl.contains("doub") || decl.contains("numeric"))
        return QVariant::Double;
    if (decl.contains("blob"))
        return QVariant::ByteArray;
    if (decl.contains("bool"))
        return QVariant::Bool;
    return QVariant::String;
}

// Whether the statement can give a new row id: only INSERT and REPLACE do.
bool startsWithInsert(const QString& sql)
{
    const QStringRef text = sql.midRef(0).trimmed();
    return text.startsWith(QLatin1String("insert"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("replace"), Qt::CaseInsensitive);
}

bool onlySeparatorsLeft(const void* tail)
{
    // tail points just past the first statement. "SELECT 1; ;" passes, "SELECT 1; SELECT 2" does
    // not, and neither does a comment after the semicolon.
    for (auto c = static_cast<const ushort*>(tail); c && *c; ++c) {
        if (*c != ';' && !QChar::isSpace(*c))
            return false;
    }
    return true;
}

} // namespace

CWQSqlCipherResult::CWQSqlCipherResult(const CWQSqlCipherDriver* driver)
    : QSqlResult(driver)
{
}

CWQSqlCipherResult::~CWQSqlCipherResult()
{
    finalize();
}

QVariant CWQSqlCipherResult::handle() const
{
    return QVariant::fromValue(static_cast<void*>(m_stmt));
}

sqlite3* CWQSqlCipherResult::db() const
{
    auto drv = static_cast<const CWQSqlCipherDriver*>(driver());
    return drv ? drv->connection() : nullptr;
}

void CWQSqlCipherResult::finalize()
{
    if (m_stmt) {
        auto drv = static_cast<const CWQSqlCipherDriver*>(driver());
        if (drv)
            drv->giveBack(m_sql, m_stmt);
        else
            sqlite3_finalize(m_stmt);
    }
    m_stmt = nullptr;
    m_sql.clear();
    m_record.clear();
    m_row.clear();
    m_rows.clear();
    m_stepped = 0;
    m_done = false;
}

void CWQSqlCipherResult::setStatementError(const QString& text, QSqlError::ErrorType type, int code)
{
    // sqlite3_errmsg() speaks of the latest call on the connection, so this must run directly
    // after the failing one.
    sqlite3* handle = db();
    const QString detail = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("not open");
    setLastError(QSqlError(text, detail, type, QString::number(code)));
}

bool CWQSqlCipherResult::reset(const QString& query)
{
    if (!prepare(query))
        return false;
    return exec();
}

bool CWQSqlCipherResult::prepare(const QString& query)
{
    // Done first, so preparing the same text again usually gets its own statement straight back
    // from the cache.
    finalize();
    setActive(false);
    setAt(QSql::BeforeFirstRow);
    sqlite3* handle = db();
    if (!handle || !driver()->isOpen()) {
        setLastError(QSqlError(QStringLiteral("Unable to prepare statement"),
            QStringLiteral("database not open"), QSqlError::ConnectionError));
        return false;
    }
    m_isInsert = startsWithInsert(query);
    m_stmt = static_cast<const CWQSqlCipherDriver*>(driver())->takeStatement(query);
    if (m_stmt) {
        m_sql = query;
        buildRecord();
        return true;
    }
    const void* tail = nullptr;
    // The length is in bytes and includes the terminator: "SELECT 1" has 8 characters and gives
    // 18.
    const int rc = sqlite3_prepare16_v2(
        handle, query.constData(), (query.size() + 1) * int(sizeof(QChar)), &m_stmt, &tail);
    if (rc != SQLITE_OK) {
        setStatementError(QStringLiteral("Unable to prepare statement"), QSqlError::StatementError, rc);
        finalize();
        return false;
    }
    if (!onlySeparatorsLeft(tail)) {
        setLastError(QSqlError(QStringLiteral("Unable to prepare statement"),
            QStringLiteral("only one statement can run at a time"), QSqlError::StatementError));
        finalize();
        return false;
    }
    // Text of nothing but spaces compiles without error to a null statement; prepare() then
    // succeeds and exec() reports "no statement".
    m_sql = query;
    buildRecord();
    return true;
}

void CWQSqlCipherResult::buildRecord()
{
    m_record.clear();
    if (!m_stmt)
        return;
    const int columns = sqlite3_column_count(m_stmt);
    for (int i = 0; i < columns; ++i) {
        const QString name = QString(reinterpret_cast<const QChar*>(sqlite3_column_name16(m_stmt, i)));
        QSqlField field(name, typeOfDeclaration(sqlite3_column_decltype(m_stmt, i)));
        m_record.append(field);
    }
}

bool CWQSqlCipherResult::bindAll()
{
    const QVector<QVariant> values = boundValues();
    const int expected = sqlite3_bind_parameter_count(m_stmt);
    // Refused up front, because SQLite would treat a parameter left unbound as NULL and run
    // anyway.
    if (values.size() != expected) {
        setLastError(QSqlError(QStringLiteral("Unable to bind parameters"),
            QStringLiteral("parameter count mismatch: %1 placeholders, %2 values")
                .arg(expected)
                .arg(values.size()),
            QSqlError::StatementError));
        return false;
    }
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& value = values.at(i);
        const int pos = i + 1;
        int rc = SQLITE_OK;
        // A null QString or QByteArray also lands here and is stored as NULL; an empty but
        // non-null string is stored as empty text.
        if (value.isNull()) {
            rc = sqlite3_bind_null(m_stmt, pos);
        } else {
            switch (value.userType()) {
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes; the local array is gone before the
                // statement runs.
                rc = sqlite3_bind_blob(m_stmt, pos, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Char:
            case QMetaType::SChar:
            case QMetaType::UChar:
                rc = sqlite3_bind_int(m_stmt, pos, value.toInt());
                break;
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
                rc = sqlite3_bind_int64(m_stmt, pos, value.toLongLong());
                break;
            // For example 18446744073709551615 is stored as -1, so SQL comparisons and sorting
            // treat it as negative.
            case QMetaType::ULong:
            case QMetaType::ULongLong:
                // Stored as the same 64 bits; reading back with toULongLong gives the value again.
                rc = sqlite3_bind_int64(m_stmt, pos, static_cast<sqlite3_int64>(value.toULongLong()));
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(m_stmt, pos, value.toDouble());
                break;
            case QMetaType::QDateTime:
                rc = sqlite3_bind_text16(m_stmt, pos, value.toDateTime().toString(Qt::ISODateWithMs).utf16(),
                    -1, SQLITE_TRANSIENT);
                break;
            default: {
                const QString text = value.toString();
                rc = sqlite3_bind_text16(
                    m_stmt, pos, text.utf16(), text.size() * int(sizeof(QChar)), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK) {
            setStatementError(QStringLiteral("Unable to bind parameters"), QSqlError::StatementError, rc);
            return false;
        }
    }
    return true;
}

CWQSqlCipherResult::Step CWQSqlCipherResult::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return Step::Row;
    if (rc == SQLITE_DONE) {
        m_done = true;
        return Step::Done;
    }
    // Set on errors too, so that loops waiting for the end, as in fetchLast(), stop.
    m_done = true;
    setStatementError(QStringLiteral("Unable to fetch row"), QSqlError::StatementError, rc);
    sqlite3_reset(m_stmt);
    return Step::Error;
}

bool CWQSqlCipherResult::exec()
{
    setActive(false);
    setAt(QSql::BeforeFirstRow);
    m_row.clear();
    m_rows.clear();
    m_stepped = 0;
    m_done = false;
    m_rowsAffected = -1;
    m_lastInsertId = QVariant();
    if (!m_stmt) {
        setLastError(QSqlError(QStringLiteral("Unable to execute statement"), QStringLiteral("no statement"),
            QSqlError::StatementError));
        return false;
    }
    // SQLite refuses to bind to a statement that is still running, so the reset comes first. Bound
    // values survive it and are cleared apart.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    if (!bindAll())
        return false;

    sqlite3* handle = db();
    // The first step happens here, so a change takes effect and a failing query is reported by
    // exec() itself. A SELECT's first row waits in m_row with m_stepped at 1, and fetch(0) then
    // needs no step.
    const Step first = step();
    if (first == Step::Error)
        return false;
    const bool select = sqlite3_column_count(m_stmt) > 0;
    if (sqlite3_column_count(m_stmt) != m_record.count())
        buildRecord(); // the schema changed and SQLite prepared the statement again
    if (first == Step::Row) {
        readRow(m_row);
        m_stepped = 1;
        if (!isForwardOnly())
            m_rows.append(m_row);
    }
    if (!select) {
        m_rowsAffected = sqlite3_changes(handle);
        // An INSERT OR IGNORE that added nothing would otherwise report the row id of an earlier
        // insert.
        if (m_isInsert && m_rowsAffected > 0)
            m_lastInsertId = QVariant(qlonglong(sqlite3_last_insert_rowid(handle)));
        // Another step would now run the statement a second time; m_done, already true here, keeps
        // moveTo() from taking it.
        sqlite3_reset(m_stmt);
    }
    setSelect(select);
    setActive(true);
    return true;
}

void CWQSqlCipherResult::readRow(QVector<QVariant>& row) const
{
    const int columns = sqlite3_data_count(m_stmt);
    row.resize(columns);
    for (int i = 0; i < columns; ++i) {
        // The stored value's type decides, not the declared one: SQLite lets a text sit in an
        // INTEGER column. Values are copied, as SQLite's buffers last only until the next step or
        // reset.
        switch (sqlite3_column_type(m_stmt, i)) {
        case SQLITE_INTEGER:
            row[i] = QVariant(qlonglong(sqlite3_column_int64(m_stmt, i)));
            break;
        case SQLITE_FLOAT:
            row[i] = QVariant(sqlite3_column_double(m_stmt, i));
            break;
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_stmt, i));
            row[i] = QVariant(QByteArray(bytes, sqlite3_column_bytes(m_stmt, i)));
            break;
        }
        case SQLITE_NULL:
            row[i] = QVariant(i < m_record.count() ? m_record.field(i).type() : QVariant::String);
            break;
        default: {
            // Fetching the text first converts it to UTF-16, so the byte count read after it fits:
            // 6 bytes make 3 characters.
            const auto* text = static_cast<const QChar*>(sqlite3_column_text16(m_stmt, i));
            row[i] = QVariant(QString(text, sqlite3_column_bytes16(m_stmt, i) / int(sizeof(QChar))));
            break;
        }
        }
    }
}

bool CWQSqlCipherResult::moveTo(int index)
{
    if (!m_stmt || index < 0)
        return false;
    if (index < m_stepped - 1) {
        if (index < m_rows.size()) {
            m_row = m_rows.at(index);
            setAt(index);
            return true;
        }
        // Forward-only and asked to go back: run the statement again from its start.
        const int at = index;
        // exec() binds the same values again and leaves at most one row stepped, so the call below
        // only moves forward and does not come back here. The rows are read afresh and may differ
        // if the data has changed.
        if (!exec())
            return false;
        return moveTo(at);
    }
    // Skipped rows are read as well, for m_rows. With m_stepped at 1, index 3 takes three steps
    // and leaves m_stepped at 4.
    while (m_stepped - 1 < index && !m_done) {
        const Step next = step();
        if (next != Step::Row)
            break;
        readRow(m_row);
        ++m_stepped;
        if (!isForwardOnly())
            m_rows.append(m_row);
    }
    if (m_stepped - 1 != index)
        return false;
    setAt(index);
    return true;
}

bool CWQSqlCipherResult::fetch(int index)
{
    if (moveTo(index))
        return true;
    setAt(QSql::AfterLastRow);
    return false;
}

bool CWQSqlCipherResult::fetchFirst()
{
    return fetch(0);
}

bool CWQSqlCipherResult::fetchLast()
{
    if (!m_stmt || (m_stepped == 0 && m_done))
        return false;
    // Each pass asks for the row after the last one read, until a step ends in Done or Error.
    while (!m_done)
        moveTo(m_stepped);
    if (m_stepped == 0)
        return false;
    const int last = m_stepped - 1;
    // An earlier fetch may have put an older row in m_row. A forward-only query keeps no rows, but
    // its m_row is still the last one read.
    if (!m_rows.isEmpty())
        m_row = m_rows.constLast();
    setAt(last);
    return true;
}

QVariant CWQSqlCipherResult::data(int field)
{
    if (field < 0 || field >= m_row.size())
        return QVariant();
    return m_row.at(field);
}

bool CWQSqlCipherResult::isNull(int field)
{
    return field < 0 || field >= m_row.size() || m_row.at(field).isNull();
}

QSqlRecord CWQSqlCipherResult::record() const
{
    if (!isActive() || !isSelect())
        return QSqlRecord();
    return m_record;
}

// QSqlQuery::finish() ends up here. The reset releases the read lock of a half-read SELECT but
// keeps the statement prepared for another exec().
void CWQSqlCipherResult::detachFromResultSet()
{
    if (m_stmt)
        sqlite3_reset(m_stmt);
}
