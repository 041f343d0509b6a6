#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace reelnook {

class Statement;

// One SQLite connection. Registers the Unicode-aware NOCASE collation and like() on open (a connection
// on which they cannot be registered is refused), turns every failing call into an Error that carries
// SQLite's text, and keeps a cache of prepared statements.
class Database
{
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // ReadOnly never writes a byte to the file, a journal or a write-ahead log beside it, nor creates
    // anything in its folder: a write-ahead-log catalogue whose log is not there (closed cleanly, or on
    // read-only media) is read as an unchanging file.
    enum class OpenMode { ReadWrite, ReadWriteCreate, ReadOnly };
    void open(const QString& path, OpenMode mode = OpenMode::ReadWrite);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }
    sqlite3* handle() const { return m_db; }

    // Whether the connection was opened for reading only, and why (a sentence for the user).
    bool isReadOnly() const { return m_readOnly; }
    QString readOnlyReason() const { return m_readOnlyReason; }
    void setReadOnlyReason(const QString& reason) { m_readOnlyReason = reason; }
    // From now on the connection refuses every change, as one opened for reading only, for the reason
    // given (a catalogue found damaged after it was opened). A transaction open now may still commit.
    void makeReadOnly(const QString& reason);
    // Throws the Error that refuses a change of a catalogue opened for reading only.
    void requireWritable() const;

    // Runs one or more statements that return no rows.
    void exec(const QString& sql);
    // A prepared statement; cached ones are reset and kept for the next call with the same text.
    Statement prepare(const QString& sql, bool cached = true);

    // What the connection sees of its file: another value once any connection (this one included) has
    // changed the file, or the connection has been opened again.
    struct DataVersion
    {
        quint64 connection = 0; // one number for each opening of any connection
        qint64 others = -1;     // PRAGMA data_version: commits of other connections
        qint64 own = -1;        // rows this connection has changed
        bool operator==(const DataVersion&) const = default;
    };
    DataVersion dataVersion();

    qint64 lastInsertRowId() const;
    int changes() const;
    QString errorMessage() const;

    // Transactions nest. The outermost one takes the write lock before anything is read (BEGIN
    // IMMEDIATE), so what it looks at cannot change under it until it commits; one begun inside another
    // is a savepoint of it. A failed commit rolls the transaction back and throws. A catalogue opened
    // for reading only refuses to begin.
    void begin();
    void commit();
    // Takes back what the innermost transaction wrote; never throws.
    void rollback() noexcept;

    // Runs fn inside one transaction, rolling back when it throws.
    template <typename Fn> void transaction(Fn&& fn)
    {
        begin();
        try {
            fn();
        } catch (...) {
            rollback();
            throw;
        }
        commit();
    }

    // Error text of the last failure, with the name of a violated width or range check made readable.
    [[noreturn]] void fail(const QString& context) const;

private:
    sqlite3* m_db = nullptr;
    quint64 m_opening = 0;
    QString m_path;
    QHash<QString, sqlite3_stmt*> m_cache;
    int m_depth = 0;
    bool m_readOnly = false;
    QString m_readOnlyReason;
};

// One transaction of a scope: begun when made, rolled back when the scope is left without commit().
class Transaction
{
public:
    explicit Transaction(Database& db) : m_db(db) { m_db.begin(); }
    ~Transaction()
    {
        if (m_open)
            m_db.rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit()
    {
        m_open = false;
        m_db.commit();
    }
    void rollback() noexcept
    {
        if (m_open) {
            m_open = false;
            m_db.rollback();
        }
    }

private:
    Database& m_db;
    bool m_open = true;
};

// A prepared statement. Binds by position (1-based) or by name (":name"), steps through rows,
// reads columns as QVariant (integer, real, text, blob or null).
class Statement
{
public:
    Statement(Database* db, sqlite3_stmt* stmt, bool owned);
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    ~Statement();

    Statement& bind(int index, const QVariant& value);
    Statement& bind(const QString& name, const QVariant& value);
    // Steps once: true while a row is available.
    bool step();
    // Runs a statement that returns no rows.
    void run();

    int columnCount() const;
    QVariant value(int column) const;
    qint64 int64(int column) const;
    QString text(int column) const;
    bool isNull(int column) const;
    QString columnName(int column) const;
    QString columnTable(int column) const;   // table of origin, empty for an expression
    QString columnOrigin(int column) const;  // column of origin, empty for an expression
    sqlite3_stmt* handle() const { return m_stmt; }

private:
    Database* m_db;
    sqlite3_stmt* m_stmt;
    bool m_owned;
};

// Encloses a text in single quotes, doubling each single quote inside it: the one quoting routine for
// values that enter SQL text.
QString quotedStr(const QString& value);
// Encloses a table or column name in double quotes, doubling each double quote inside it.
QString quotedIdentifier(const QString& name);

// Folds a text for comparison without regard to case (every letter, Cyrillic included).
QString foldCase(const QString& text);
// The folded UTF-8 of a UTF-8 text: two texts' keys compared byte by byte are in the order of the NOCASE
// collation, so a sort can fold each text once instead of at every comparison.
QByteArray nocaseSortKey(const char* utf8, int bytes);

namespace testing {
// Makes one registration of the text comparison on every new connection answer the SQLite result code
// instead of registering: name is "NOCASE", "like/2" or "like/3"; an empty name ends this.
void failTextRegistration(const QByteArray& name, int code);
} // namespace testing

// A pattern of LIKE (no escape character), compared with texts as the catalogue's like() compares
// them: every letter without regard to case. The pattern is prepared once for any number of texts.
class LikeMatcher
{
public:
    explicit LikeMatcher(const QString& pattern);
    ~LikeMatcher();
    LikeMatcher(const LikeMatcher&) = delete;
    LikeMatcher& operator=(const LikeMatcher&) = delete;
    bool matches(const QString& text) const;

private:
    struct Pattern;
    std::unique_ptr<Pattern> m_pattern;
};

} // namespace reelnook
