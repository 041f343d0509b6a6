/*
 * Wraps one SQLite connection for the catalogue. Database opens the file and registers a NOCASE
 * collation and a like() that fold every letter through Qt's case folding. It also runs and caches
 * statements, nests transactions as BEGIN IMMEDIATE plus numbered savepoints, and turns each
 * SQLite failure into an Error with a translated message. A Statement handed out by prepare() only
 * resets a cached handle when destroyed, and finalizes an uncached one. The SQL like(),
 * LikeMatcher and nocaseSortKey share one folding and matching core, so they agree on what matches
 * and how texts sort. A connection is kept only after every registration succeeds.
 */
#include "catalogue/sqlite.h"

#include "common/errors.h"
#include "common/i18n.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <sqlite3.h>

#include <atomic>

#include <string>

namespace reelnook {

namespace {

// How long a statement waits for another program's lock before it gives up with "locked".
constexpr int BusyTimeoutMs = 5000;

// Test hook set by failTextRegistration: while it is non-empty, the registration with this name
// answers g_failingRegistrationCode instead of registering.
QByteArray g_failingRegistration;
int g_failingRegistrationCode = SQLITE_OK;

// Reads one code point from UTF-8 and advances; malformed bytes come back as themselves.
char32_t nextCodePoint(const unsigned char*& p, const unsigned char* end)
{
    unsigned char c = *p++;
    if (c < 0x80)
        return c;
    // The lead byte decides how many continuation bytes follow: 0xC0 to 0xDF one, 0xE0 to 0xEF
    // two, 0xF0 and above three, anything else none. Example: 0xD0 0x96 gives 0x10, then (0x10 <<
    // 6) | 0x16 = 0x416.
    int extra = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : 0;
    char32_t cp = c & (0x3F >> extra);
    // Stops at the end of the input or at a byte that is not a continuation, so a cut-off sequence
    // never reads past end and yields the bits gathered so far.
    for (int i = 0; i < extra && p < end && (*p & 0xC0) == 0x80; ++i)
        cp = (cp << 6) | (*p++ & 0x3F);
    return cp;
}

// ASCII is folded inline without Qt's table lookup; every other code point goes through
// QChar::toCaseFolded, so 'Ж' and 'ж' compare equal.
inline char32_t fold(char32_t cp)
{
    if (cp < 0x80)
        return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    return QChar::toCaseFolded(cp);
}

// The NOCASE collation. It compares folded code points one by one, so the order is by folded code
// point value and not by any locale. When one text is a folded prefix of the other, the shorter
// sorts first: "ab" against "ABC" gives -1.
int nocaseCompare(void*, int len1, const void* s1, int len2, const void* s2)
{
    auto p1 = static_cast<const unsigned char*>(s1);
    auto p2 = static_cast<const unsigned char*>(s2);
    const unsigned char* e1 = p1 + len1;
    const unsigned char* e2 = p2 + len2;
    while (p1 < e1 && p2 < e2) {
        char32_t a = fold(nextCodePoint(p1, e1));
        char32_t b = fold(nextCodePoint(p2, e2));
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (p1 < e1)
        return 1;
    if (p2 < e2)
        return -1;
    return 0;
}

// LIKE with "%" and "_" over code points, every letter compared without regard to case. The pattern is
// folded once per statement (kept with the statement while it is the same) and each text once per row;
// the match walks the two arrays, going back only to the last "%".
constexpr char32_t kAnyRun = 0xFFFFFFFE; // "%"
constexpr char32_t kAnyOne = 0xFFFFFFFD; // "_"
// Marks a pattern without an escape character. All three sentinels lie above any value
// nextCodePoint can decode, so no text character equals them.
constexpr char32_t kNoEscape = 0xFFFFFFFF;

// A compiled pattern. source and escape are kept so that likeFunction can tell whether the
// compilation cached with the statement still fits the current row's arguments.
struct LikePattern
{
    QByteArray source;
    char32_t escape = kNoEscape;
    std::u32string points; // folded code points, kAnyRun and kAnyOne
    bool prefixOnly = false; // letters, then one "%" at the end: only the start of a text is compared
};

// Turns source into points. After the escape character, the next code point is taken literally and
// folded. '%' and '_' become the two sentinels, and a run of '%' collapses into one because it
// matches the same texts. An escape as the very last character is read as an ordinary one.
// Example: "Ab%%_" gives [a, b, kAnyRun, kAnyOne].
void compileLike(LikePattern& lp)
{
    const auto* p = reinterpret_cast<const unsigned char*>(lp.source.constData());
    const unsigned char* pe = p + lp.source.size();
    lp.points.clear();
    while (p < pe) {
        char32_t pc = nextCodePoint(p, pe);
        if (pc == lp.escape && p < pe) {
            lp.points.push_back(fold(nextCodePoint(p, pe)));
        } else if (pc == '%') {
            if (lp.points.empty() || lp.points.back() != kAnyRun)
                lp.points.push_back(kAnyRun);
        } else if (pc == '_') {
            lp.points.push_back(kAnyOne);
        } else {
            lp.points.push_back(fold(pc));
        }
    }
    // prefixOnly needs exactly one wildcard, a '%' as the last point. "abc%" gives first = 3 and
    // size 4, so it holds; "a%c" and "a_%" do not. An empty pattern is not prefixOnly. A lone "%"
    // is, with no letters, and so matches every text.
    size_t first = 0;
    while (first < lp.points.size() && lp.points[first] != kAnyRun && lp.points[first] != kAnyOne)
        ++first;
    lp.prefixOnly = first + 1 == lp.points.size() && lp.points[first] == kAnyRun;
}

// A text of ASCII bytes seen as its folded code points, without converting it.
struct AsciiFolded
{
    const unsigned char* bytes;
    size_t n;
    size_t size() const { return n; }
    // Folds at each access. This is correct only when every byte is below 0x80, since one byte is
    // then one code point.
    char32_t operator[](size_t i) const { return fold(bytes[i]); }
};

// ORs all bytes together. The result has its high bit set only if some byte does, and every byte
// of a multi-byte UTF-8 sequence has it.
bool isAscii(const unsigned char* s, const unsigned char* end)
{
    unsigned char any = 0;
    for (; s < end; ++s)
        any |= *s;
    return any < 0x80;
}

// Greedy wildcard match: i walks the text and j the pattern. At a '%' it records star and mark and
// first lets the run match nothing. On a mismatch it returns to just after that '%' with one more
// text character swallowed. Only the last '%' is remembered. Example: "a%c" against "abcbc"
// matches the 'c' at index 2, runs out of pattern with text left, backs up to mark 3 and 4, and
// ends on the final 'c'.
template <typename Text> bool likeMatch(const std::u32string& pattern, const Text& text)
{
    const size_t m = pattern.size(), n = text.size();
    size_t i = 0, j = 0, star = std::u32string::npos, mark = 0;
    while (i < n) {
        if (j < m && pattern[j] != kAnyRun && (pattern[j] == kAnyOne || pattern[j] == text[i])) {
            ++i;
            ++j;
        } else if (j < m && pattern[j] == kAnyRun) {
            star = j++;
            mark = i;
        } else if (star != std::u32string::npos) {
            j = star + 1;
            i = ++mark;
        } else {
            return false;
        }
    }
    // Trailing '%' match an empty rest, so "ab%" matches "ab".
    while (j < m && pattern[j] == kAnyRun)
        ++j;
    return j == m;
}

// Whether the UTF-8 text [s, se) matches a compiled pattern.
bool matches(const LikePattern& lp, const unsigned char* s, const unsigned char* se)
{
    // A prefix pattern decodes only as many text characters as it has letters. A text shorter than
    // that leaves i below letters and fails.
    if (lp.prefixOnly) {
        const size_t letters = lp.points.size() - 1;
        size_t i = 0;
        while (i < letters && s < se && fold(nextCodePoint(s, se)) == lp.points[i])
            ++i;
        return i == letters;
    }
    // All-ASCII texts are matched in place. Other texts are decoded and folded once into a
    // per-thread buffer that is reused row after row.
    if (isAscii(s, se))
        return likeMatch(lp.points, AsciiFolded{s, size_t(se - s)});
    thread_local std::u32string folded;
    folded.clear();
    while (s < se)
        folded.push_back(fold(nextCodePoint(s, se)));
    return likeMatch(lp.points, folded);
}

// The destructor SQLite calls for the auxdata set in likeFunction.
void deleteLikePattern(void* p)
{
    delete static_cast<LikePattern*>(p);
}

// The SQL like(pattern, text[, escape]), registered for two and three arguments. A NULL pattern or
// text gives NULL. The compiled pattern is kept as auxdata slot 0 and is compiled again only when
// the pattern bytes or the escape differ from the ones it was built from.
void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto pattern = sqlite3_value_text(argv[0]);
    auto text = sqlite3_value_text(argv[1]);
    if (!pattern || !text) {
        sqlite3_result_null(ctx);
        return;
    }
    char32_t escape = kNoEscape;
    if (argc == 3) {
        auto esc = sqlite3_value_text(argv[2]);
        // Only the first code point of the escape argument counts; an empty or NULL escape means
        // none.
        if (esc && *esc) {
            const unsigned char* e = esc;
            escape = nextCodePoint(e, esc + sqlite3_value_bytes(argv[2]));
        }
    }
    // fromRawData wraps SQLite's bytes without copying, so they are good only for this call. The
    // LikePattern built below copies them, because it outlives the row.
    const QByteArray source = QByteArray::fromRawData(reinterpret_cast<const char*>(pattern),
                                                      sqlite3_value_bytes(argv[0]));
    auto* lp = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    if (!lp || lp->escape != escape || lp->source != source) {
        auto* compiled = new LikePattern{QByteArray(source.constData(), source.size()), escape, {}};
        compileLike(*compiled);
        // SQLite owns it from here, and deletes it at once when it cannot keep it.
        sqlite3_set_auxdata(ctx, 0, compiled, deleteLikePattern);
        // Read back because SQLite may have deleted the object at once. A null here means the
        // pattern is compiled into once for this row alone.
        lp = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    }
    LikePattern once;
    if (!lp) {
        once = LikePattern{QByteArray(source.constData(), source.size()), escape, {}};
        compileLike(once);
        lp = &once;
    }
    sqlite3_result_int(ctx, matches(*lp, text, text + sqlite3_value_bytes(argv[1])) ? 1 : 0);
}

// The file's header says it keeps a write-ahead log (bytes 18 and 19 are 2).
bool hasWalHeader(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(20);
    // A file shorter than 20 bytes, or one that cannot be opened, counts as having no write-ahead
    // log.
    return head.size() == 20 && head[18] == 2 && head[19] == 2;
}

// The registrations every connection needs so that text compares without regard to case for every
// letter. Returns SQLite's result code of the first that fails, with its name.
int registerTextFunctions(sqlite3* db, const char** failed)
{
    // Records the name before each attempt, so on failure *failed names the registration that
    // failed. The test hook answers its code without calling SQLite.
    auto step = [&](const char* name, auto&& registration) {
        *failed = name;
        if (!g_failingRegistration.isEmpty() && g_failingRegistration == name)
            return g_failingRegistrationCode;
        return registration();
    };
    // Marks like() as giving the same result for the same arguments, which SQLite requires for a
    // function used in places such as index expressions.
    const int fflags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    int rc =
        step("NOCASE", [&] { return sqlite3_create_collation(db, "NOCASE", SQLITE_UTF8, nullptr, nocaseCompare); });
    // Each later registration runs only if the one before succeeded, so the code returned is that
    // of the first failure.
    if (rc == SQLITE_OK)
        rc = step("like/2", [&] {
            return sqlite3_create_function(db, "like", 2, fflags, nullptr, likeFunction, nullptr, nullptr);
        });
    if (rc == SQLITE_OK)
        rc = step("like/3", [&] {
            return sqlite3_create_function(db, "like", 3, fflags, nullptr, likeFunction, nullptr, nullptr);
        });
    return rc;
}

// The reason a named check of the schema gives, in the interface language.
QString checkReason(const QString& reason)
{
    static const QRegularExpression width(QStringLiteral("^at most (\\d+) characters$"));
    static const QRegularExpression range(QStringLiteral("^whole number from (-?\\d+) to (-?\\d+)$"));
    // "at most 40 characters" keeps 40 in the translated text. A reason matching none of the forms
    // is returned untranslated.
    if (auto m = width.match(reason); m.hasMatch())
        return TR("at most %1 characters").arg(m.captured(1));
    if (auto m = range.match(reason); m.hasMatch())
        return TR("a whole number from %1 to %2").arg(m.captured(1), m.captured(2));
    if (reason == QLatin1String("whole number"))
        return TR("a whole number");
    if (reason == QLatin1String("date and time"))
        return TR("a date and time");
    if (reason == QLatin1String("time of day"))
        return TR("a time of day");
    if (reason == QLatin1String("yes or no"))
        return TR("yes or no");
    return reason;
}

} // namespace

QString quotedStr(const QString& value)
{
    QString v = value;
    // O'Brien becomes 'O''Brien', which SQL reads back as O'Brien.
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString quotedIdentifier(const QString& name)
{
    QString n = name;
    // a"b becomes "a""b".
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString foldCase(const QString& text)
{
    return text.toCaseFolded();
}

// Uses the same fold() as the NOCASE collation and writes each folded code point back as UTF-8.
// The key is reserved at the input's size.
QByteArray nocaseSortKey(const char* utf8, int bytes)
{
    QByteArray key;
    key.reserve(bytes);
    auto p = reinterpret_cast<const unsigned char*>(utf8);
    const unsigned char* end = p + bytes;
    while (p < end) {
        // UTF-8 keeps the order of the code points it encodes.
        const char32_t cp = fold(nextCodePoint(p, end));
        // Writes 1 to 4 bytes by the code point's range. Example: 'Ж' folds to 0x436, written as
        // 0xD0 0xB6.
        if (cp < 0x80) {
            key += char(cp);
        } else if (cp < 0x800) {
            key += char(0xC0 | (cp >> 6));
            key += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            key += char(0xE0 | (cp >> 12));
            key += char(0x80 | ((cp >> 6) & 0x3F));
            key += char(0x80 | (cp & 0x3F));
        } else {
            key += char(0xF0 | ((cp >> 18) & 0x07));
            key += char(0x80 | ((cp >> 12) & 0x3F));
            key += char(0x80 | ((cp >> 6) & 0x3F));
            key += char(0x80 | (cp & 0x3F));
        }
    }
    return key;
}

// LikeMatcher's hidden pattern type is LikePattern itself, so it compiles and matches exactly as
// like() does, with escape left at kNoEscape.
struct LikeMatcher::Pattern : LikePattern
{
};

LikeMatcher::LikeMatcher(const QString& pattern) : m_pattern(new Pattern)
{
    m_pattern->source = pattern.toUtf8();
    compileLike(*m_pattern);
}

LikeMatcher::~LikeMatcher() = default;

bool LikeMatcher::matches(const QString& text) const
{
    // Encoded to UTF-8 for the same matches() that the SQL like() uses.
    const QByteArray bytes = text.toUtf8();
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
    return reelnook::matches(*m_pattern, s, s + bytes.size());
}

Database::~Database()
{
    close();
}

Database::DataVersion Database::dataVersion()
{
    static std::atomic<quint64> openings{0};
    if (m_db && m_opening == 0)
        m_opening = ++openings;
    DataVersion v;
    if (!m_db)
        return v;
    v.connection = m_opening;
    // prepare() caches this text, so repeated polls reuse one statement.
    Statement st = prepare(QStringLiteral("PRAGMA data_version"));
    if (st.step())
        v.others = st.int64(0);
    v.own = sqlite3_total_changes64(m_db);
    return v;
}

// Closes any earlier connection, builds the name and flags from mode, opens, and refuses the
// connection unless the case-folding functions register. Members are set only after every step has
// succeeded, so a throw leaves the object closed.
void Database::open(const QString& path, OpenMode mode)
{
    close();
    // Serialized mode: SQLite guards the connection with its own mutex.
    int flags = SQLITE_OPEN_FULLMUTEX;
    QByteArray name = path.toUtf8();
    switch (mode) {
    case OpenMode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case OpenMode::ReadWriteCreate: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case OpenMode::ReadOnly:
        // Reading a write-ahead-log file needs its log and shared-memory index beside it; SQLite would
        // create both in the folder, or fail where it cannot. When there is no log, every change is in
        // the file itself, and it is read as an unchanging file: no lock, no file beside it. When a log
        // is there (another program has the catalogue open), it holds changes the file lacks, and is read
        // without being written.
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        // Example: /data/My Films.db becomes file:/data/My%20Films.db?mode=ro. '/' is left
        // unencoded so the path keeps its folders.
        name = "file:" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/") + "?mode=ro";
        // immutable is added only when the header says write-ahead log and no -wal file exists. A
        // catalogue in rollback-journal mode is opened read-only with the usual locking.
        if (hasWalHeader(path) && !QFileInfo::exists(path + QStringLiteral("-wal")))
            name += "&immutable=1";
        break;
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // On failure sqlite3_open_v2 usually still returns a handle that carries the message and
        // must be closed. A null handle means SQLite could not allocate one.
        QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        throw Error(TR("Cannot open the catalogue \"%1\": %2").arg(path, msg));
    }
    // Extended codes let fail() tell a NOT NULL violation from a foreign-key one.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, BusyTimeoutMs);
    // Without these, "=" and LIKE would compare only the letters A to Z without regard to case and the
    // program would silently miss rows: such a connection is not used.
    const char* failed = "";
    rc = registerTextFunctions(db, &failed);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw Error(TR("The catalogue \"%1\" cannot be opened: the comparison of texts without regard to case "
                       "could not be set up (%2: %3).")
                        .arg(path, QString::fromLatin1(failed), msg));
    }
    m_db = db;
    m_opening = 0; // numbered when first asked for
    m_path = path;
    m_depth = 0;
    m_readOnly = mode == OpenMode::ReadOnly;
    m_readOnlyReason = m_readOnly ? TR("The catalogue was opened for reading only.") : QString();
}

// Finalizes every cached statement before closing. sqlite3_close_v2 puts off the real close while
// other statements are still unfinalized. m_opening is left as it is; open() resets it.
void Database::close()
{
    for (auto* stmt : std::as_const(m_cache))
        sqlite3_finalize(stmt);
    m_cache.clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_path.clear();
    m_depth = 0;
    m_readOnly = false;
    m_readOnlyReason.clear();
}

void Database::makeReadOnly(const QString& reason)
{
    m_readOnly = true;
    m_readOnlyReason = reason;
}

void Database::requireWritable() const
{
    if (m_readOnly)
        throw Error(
            TR("The catalogue \"%1\" can only be read, so it cannot be changed. %2").arg(m_path, m_readOnlyReason));
}

// Depth 0 opens the real transaction. Each deeper begin makes savepoint rn_<depth before the
// increment>: the second begin makes rn_1, the third rn_2. commit and rollback name the same
// savepoint from the lowered depth.
void Database::begin()
{
    if (!m_db)
        throw Error(TR("No catalogue is open."));
    requireWritable();
    if (m_depth == 0)
        exec(QStringLiteral("BEGIN IMMEDIATE"));
    else
        exec(QStringLiteral("SAVEPOINT rn_%1").arg(m_depth));
    ++m_depth;
}

void Database::commit()
{
    // autocommit on means SQLite holds no transaction, whatever m_depth says. The depth is reset
    // so the next begin starts a fresh transaction.
    if (!m_db || m_depth == 0 || sqlite3_get_autocommit(m_db)) {
        // SQLite ends a transaction by itself after some failures (a full disk, an I/O error).
        m_depth = 0;
        throw Error(TR("The change was not saved: the catalogue gave up the transaction."));
    }
    try {
        if (m_depth == 1)
            exec(QStringLiteral("COMMIT"));
        else
            exec(QStringLiteral("RELEASE rn_%1").arg(m_depth - 1));
    } catch (...) {
        // rollback() lowers the depth itself. The rethrow skips the decrement below.
        rollback();
        throw;
    }
    --m_depth;
}

// At depth 1 it rolls back the whole transaction. Deeper, it rolls back to and releases
// rn_<depth-1>, which both undoes the savepoint and removes it so the names line up with m_depth
// again. The result of sqlite3_exec is ignored, keeping the noexcept promise.
void Database::rollback() noexcept
{
    if (!m_db || m_depth == 0)
        return;
    --m_depth;
    // SQLite already ended the transaction itself, so no level is left to roll back.
    if (sqlite3_get_autocommit(m_db)) {
        m_depth = 0;
        return;
    }
    const QByteArray sql =
        m_depth == 0 ? QByteArray("ROLLBACK")
                     : "ROLLBACK TO rn_" + QByteArray::number(m_depth) + "; RELEASE rn_" + QByteArray::number(m_depth);
    sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr);
}

// sqlite3_exec runs every statement in the text in turn. On failure the error buffer is freed and
// fail() rebuilds the message from the connection's last error, then throws.
void Database::exec(const QString& sql)
{
    if (!m_db)
        throw Error(TR("No catalogue is open."));
    char* err = nullptr;
    int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        sqlite3_free(err);
        fail(sql);
    }
}

// Cached statements are keyed by the exact SQL text and handed out not owned. The Statement resets
// them when destroyed, and only close() finalizes them. A second prepare of the same text resets
// and returns the same handle, so the first Statement must be done with it. Uncached statements
// are owned and finalized with their Statement.
Statement Database::prepare(const QString& sql, bool cached)
{
    if (!m_db)
        throw Error(TR("No catalogue is open."));
    if (cached) {
        auto it = m_cache.constFind(sql);
        if (it != m_cache.constEnd()) {
            sqlite3_reset(*it);
            sqlite3_clear_bindings(*it);
            return Statement(this, *it, false);
        }
    }
    sqlite3_stmt* stmt = nullptr;
    QByteArray utf8 = sql.toUtf8();
    // PERSISTENT tells SQLite the statement will be kept and reused for a long time.
    int rc = sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), cached ? SQLITE_PREPARE_PERSISTENT : 0,
                                &stmt, nullptr);
    // fail throws, so a failed preparation never reaches the cache.
    if (rc != SQLITE_OK)
        fail(sql);
    if (cached) {
        m_cache.insert(sql, stmt);
        return Statement(this, stmt, false);
    }
    return Statement(this, stmt, true);
}

qint64 Database::lastInsertRowId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int Database::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

QString Database::errorMessage() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
}

// Throws the first matching Error in this order: a named check, NOT NULL and foreign key by
// extended code, then busy or locked, read-only and damaged file by primary code, else SQLite's
// own text. Masking with 0xFF reduces an extended code to its primary one; for example,
// SQLITE_BUSY_SNAPSHOT becomes SQLITE_BUSY.
void Database::fail(const QString& context) const
{
    QString msg = errorMessage();
    int code = m_db ? sqlite3_extended_errcode(m_db) : 0;
    // The schema names each check "Table.Column: what it allows".
    static const QRegularExpression check(QStringLiteral("^CHECK constraint failed: (\\w+)\\.(\\w+): (.*)$"));
    // Example: "CHECK constraint failed: T.C: whole number from 1 to 5" names column C of table T,
    // and checkReason translates the rest.
    auto m = check.match(msg);
    if (m.hasMatch())
        throw Error(TR("The value of the column \"%1\" in \"%2\" is refused: %3.")
                        .arg(m.captured(2), m.captured(1), checkReason(m.captured(3))));
    if (code == SQLITE_CONSTRAINT_NOTNULL)
        throw Error(TR("A required value is missing: %1").arg(msg));
    if (code == SQLITE_CONSTRAINT_FOREIGNKEY)
        throw Error(TR("The row refers to a disk or movie that does not exist."));
    if ((code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED)
        throw Error(TR("The catalogue is locked by another program: %1").arg(msg));
    // A write refused on a connection marked read-only throws requireWritable's error, which
    // carries the reason. Otherwise the generic read-only text below is used.
    if ((code & 0xFF) == SQLITE_READONLY && m_readOnly)
        requireWritable();
    if ((code & 0xFF) == SQLITE_READONLY)
        throw Error(TR("The catalogue cannot be changed, it is read-only: %1").arg(msg));
    if ((code & 0xFF) == SQLITE_NOTADB || (code & 0xFF) == SQLITE_CORRUPT)
        throw Error(TR("The file \"%1\" is not a catalogue or is damaged: %2").arg(m_path, msg));
    Q_UNUSED(context);
    throw Error(msg);
}

namespace testing {
// An empty name turns the hook off, because registerTextFunctions consults only a non-empty name.
void failTextRegistration(const QByteArray& name, int code)
{
    g_failingRegistration = name;
    g_failingRegistrationCode = code;
}
} // namespace testing

Statement::Statement(Database* db, sqlite3_stmt* stmt, bool owned) : m_db(db), m_stmt(stmt), m_owned(owned) {}

// The source gives up its handle, so only the new Statement resets or finalizes it.
Statement::Statement(Statement&& other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt), m_owned(other.m_owned)
{
    other.m_stmt = nullptr;
}

// Owned handles are finalized. Cached ones are only reset, which leaves them in Database's cache
// ready for the next prepare.
Statement::~Statement()
{
    if (!m_stmt)
        return;
    if (m_owned)
        sqlite3_finalize(m_stmt);
    else
        sqlite3_reset(m_stmt);
}

Statement& Statement::bind(int index, const QVariant& value)
{
    int rc = SQLITE_OK;
    // An invalid or null QVariant binds SQL NULL. Each integer type listed goes in as 64 bits. Any
    // other type binds the UTF-8 of its toString().
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool: rc = sqlite3_bind_int(m_stmt, index, value.toBool() ? 1 : 0); break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Long: rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong()); break;
        case QMetaType::Double:
        case QMetaType::Float: rc = sqlite3_bind_double(m_stmt, index, value.toDouble()); break;
        case QMetaType::QByteArray: {
            QByteArray b = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because b is destroyed
            // at the end of this case.
            rc = sqlite3_bind_blob(m_stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            QByteArray t = value.toString().toUtf8();
            rc = sqlite3_bind_text(m_stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK)
        m_db->fail(QStringLiteral("bind"));
    return *this;
}

Statement& Statement::bind(const QString& name, const QVariant& value)
{
    // The name must include its prefix, as ":name". An index of 0 means the statement has no such
    // parameter.
    int index = sqlite3_bind_parameter_index(m_stmt, name.toUtf8().constData());
    if (index == 0)
        throw Error(QStringLiteral("Unknown statement parameter %1").arg(name));
    return bind(index, value);
}

bool Statement::step()
{
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Reset before throwing so that a cached statement is ready for its next use. fail never
    // returns.
    sqlite3_reset(m_stmt);
    m_db->fail(QString::fromUtf8(sqlite3_sql(m_stmt)));
}

// Steps until SQLITE_DONE, discarding any rows.
void Statement::run()
{
    while (step()) {
    }
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QVariant Statement::value(int column) const
{
    // The QVariant type follows the value stored in this row, so one column may give different
    // types on different rows.
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT: return QVariant(text(column));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, column)),
                                   sqlite3_column_bytes(m_stmt, column)));
    default: return QVariant();
    }
}

qint64 Statement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

QString Statement::text(int column) const
{
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    // A SQL NULL gives a null pointer and so a null QString. The byte count is read after the
    // text, once SQLite has converted it to UTF-8.
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column)) : QString();
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

QString Statement::columnTable(int column) const
{
    return QString::fromUtf8(sqlite3_column_table_name(m_stmt, column));
}

QString Statement::columnOrigin(int column) const
{
    return QString::fromUtf8(sqlite3_column_origin_name(m_stmt, column));
}

} // namespace reelnook
