#pragma once

#include <QString>
#include <QVariantList>
#include <memory>

struct pg_conn;
struct pg_result;

// One libpq connection. The connection string names the server and the catalogue database; a
// database name given to open() takes the place of the string's own.
class PgConnection {
public:
    struct Result {
        std::shared_ptr<pg_result> handle;
        bool ok = false;
        QString error;
        int rows() const;
        int columns() const;
        QString text(int row, int column) const;
        bool isNull(int row, int column) const;
        QString name(int column) const;
        unsigned type(int column) const; // the type's OID
    };

    // database and user: empty keeps the string's own. nullptr and *error (libpq's words) on failure.
    static std::unique_ptr<PgConnection> open(
        const QString& conninfo, const QString& database, const QString& user, QString* error);
    // The database a connection string names (empty: none, or not a valid string).
    static QString databaseOf(const QString& conninfo);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    pg_conn* handle() const { return conn; }
    // The connection's parameters as one connection string (for pg_dump).
    QString conninfo() const;

    // Statements without parameters (several allowed); false and *error.
    bool exec(const QString& sql, QString* error);
    // One statement, parameters $1... as text (null for a null QVariant).
    Result query(const QString& sql, const QVariantList& params = {});
    // COPY table FROM STDIN of rows in COPY's text format, each ending in a newline.
    bool copyIn(const QString& table, const QByteArray& rows, QString* error);

    // A name as a quoted identifier / a value as a quoted literal, for statements that cannot
    // take parameters (CREATE DATABASE, GRANT).
    QString identifier(const QString& name) const;
    QString literal(const QString& value) const;

private:
    explicit PgConnection(pg_conn* conn);
    pg_conn* conn;
};
