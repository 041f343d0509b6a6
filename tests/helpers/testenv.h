#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <initializer_list>

namespace reelnook {
class Database;
}

namespace reelnook::test {

// A private home for one test: XDG_CONFIG_HOME and XDG_DATA_HOME point into a temporary folder, and
// the catalogue template is the one built with the tests.
class TestEnv
{
public:
    TestEnv();
    QString root() const { return m_dir.path(); }
    QString baseFolder() const;
    QString settingsFile() const;
    // A new catalogue copied from the template into the Base folder; returns its full path.
    QString newCatalogue(const QString& name = QStringLiteral("test")) const;

private:
    QTemporaryDir m_dir;
};

QString testDataPath(const QString& name);

// How one run of reelnook-cli ended: its exit code (-1 when it crashed or did not end within two
// minutes) and what it printed.
struct CliRun
{
    int code = -1;
    QString out;
    QString err;
};
// Runs reelnook-cli with the test's own data and settings folders.
CliRun runCli(const TestEnv& env, const QStringList& args);
// The same while the event loop turns, so that a server of the test's thread answers it; variables holds
// more of its environment ("NAME=value").
CliRun runCliWith(const TestEnv& env, const QStringList& args, const QStringList& variables = {});

// Runs reelnook-cli as a user who is not the superuser (who could read and write any folder): as
// "nobody" through setpriv when the test runs as the superuser, else as the test's own user.
CliRun runCliUnprivileged(const TestEnv& env, const QStringList& args);
// Makes path and everything below it readable by everyone (folders 0755, files 0644), and, with own and
// as the superuser, owned by "nobody", so that runCliUnprivileged can use it.
void openToOthers(const QString& path, bool own);

// Damages a catalogue as a bad disk or a bad copy would: overwrites the middle half of the last leaf page
// of the Films table that holds a movie with an Info of at least 100 "x" (the newest such movies; opening
// the catalogue does not read them) with bytes no page holds. The file must not be open. False when no
// such page was found or it could not be written.
bool damageMoviesPage(const QString& path);

// Damages a catalogue so that only the full integrity check sees it: the index of the movies by disk
// is redefined over the movies' Id, so its entries (made from IdDisk) disagree with the table. Needs
// movies whose Id differs from their IdDisk. The file must not be open elsewhere. False when it could
// not be written.
bool breakMoviesIndex(const QString& path);

// A list of texts written as UTF-8 literals.
QStringList L(std::initializer_list<const char*> items);

// The rows of a statement, each as its columns joined by "|" ("<null>" for a null).
QStringList rows(Database& db, const QString& sql);

// The first column of the first row of a statement: a number (-1 without a row) or a text.
qint64 scalar(Database& db, const QString& sql, const QVariantList& params = {});
QString firstText(Database& db, const QString& sql);

} // namespace reelnook::test
