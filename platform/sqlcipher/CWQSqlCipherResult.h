#pragma once

#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVector>

struct sqlite3;
struct sqlite3_stmt;
class CWQSqlCipherDriver;

// One statement of the "QSQLCIPHER" driver: prepares, binds by position (Qt turns ":name" into
// positions), steps, and keeps the rows already read so that a query may go back to one of them.
class CWQSqlCipherResult : public QSqlResult {
public:
    explicit CWQSqlCipherResult(const CWQSqlCipherDriver* driver);
    ~CWQSqlCipherResult() override;

    QVariant handle() const override;

protected:
    bool reset(const QString& query) override;
    bool prepare(const QString& query) override;
    bool exec() override;
    QVariant data(int field) override;
    bool isNull(int field) override;
    bool fetch(int index) override;
    bool fetchFirst() override;
    bool fetchLast() override;
    int size() override { return -1; }
    int numRowsAffected() override { return m_rowsAffected; }
    QVariant lastInsertId() const override { return m_lastInsertId; }
    QSqlRecord record() const override;
    void detachFromResultSet() override;

private:
    enum class Step { Row, Done, Error };

    sqlite3* db() const;
    void finalize();
    bool bindAll();
    Step step();
    void readRow(QVector<QVariant>& row) const;
    bool moveTo(int index);
    void setStatementError(const QString& text, QSqlError::ErrorType type, int code);
    void buildRecord();

    sqlite3_stmt* m_stmt = nullptr;
    QString m_sql; // the text m_stmt was prepared from
    QSqlRecord m_record;
    QVector<QVariant> m_row; // the current row
    QVector<QVector<QVariant>> m_rows; // rows read so far, kept unless the query is forward-only
    int m_stepped = 0; // rows produced by sqlite3_step since the last exec
    bool m_done = false;
    bool m_isInsert = false;
    int m_rowsAffected = -1;
    QVariant m_lastInsertId;
};
