/*
 * Writes a file so that its target is either left untouched or wholly replaced. TFileWriter
 * creates a hidden temporary beside the target and takes bytes directly, through a QIODevice
 * adapter, or from a library writing to the temporary's name. On commit it fsyncs, closes, renames
 * over the target (or only onto a free name), then syncs the folder. A failing step records its
 * error, and abandon() deletes the temporary and throws an Error naming the target. cancel(), also
 * run by the destructor, removes the temporary unless the file was committed.
 */
#include "common/filewriter.h"

#include "common/errors.h"
#include "common/i18n.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace reelnook {

namespace {

// Adapts the writer to QIODevice. It is opened unbuffered so each write goes straight to
// TFileWriter::write, and a failure becomes the device's error string and -1.
class WriterDevice final : public QIODevice
{
public:
    explicit WriterDevice(TFileWriter& writer) : m_writer(writer) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (!m_writer.write(data, size)) {
            setErrorString(m_writer.errorString());
            return -1;
        }
        return size;
    }

private:
    TFileWriter& m_writer;
};

// Test hook: a non-zero errno makes the next syncFile fail with it once; exchange clears it in the
// same step.
std::atomic<int> g_failNextSync{0};

// fsync, or the failure a test asked for.
int syncFile(int fd)
{
    if (const int error = g_failNextSync.exchange(0)) {
        errno = error;
        return -1;
    }
    return ::fsync(fd);
}

// Syncs the folder entry so that a rename lasts through a crash. A folder that cannot be opened is
// skipped, and no error is reported.
void syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void TFileWriter::failNextSync(int error)
{
    g_failNextSync = error;
}

QString TFileWriter::failureText(const QString& path, const QString& reason)
{
    return TR("Cannot write the file \"%1\": %2").arg(QDir::toNativeSeparators(path), reason);
}

// Creates the temporary at once, so a folder where it cannot be made throws here. keepOrNew on an
// existing regular file copies all of its mode bits (07777). A missing target, or a symbolic link
// (lstat does not follow it), keeps keepOrNew.
TFileWriter::TFileWriter(const QString& target, int mode, const QString& temporary)
    : m_target(QFileInfo(target).absoluteFilePath()), m_mode(mode)
{
    const QByteArray targetPath = QFile::encodeName(m_target);
    struct stat old;
    const bool replacesFile = ::lstat(targetPath.constData(), &old) == 0 && S_ISREG(old.st_mode);
    if (m_mode == keepOrNew && replacesFile)
        m_mode = int(old.st_mode & 07777);
    // A file that gets given bits is private until it has them; a new file of the user is made as the
    // system makes any (0666 less the umask).
    const mode_t createMode = m_mode == keepOrNew ? 0666 : 0600;
    const QFileInfo info(m_target);
    int error = 0;
    bool shortName = false; // for a target whose name leaves no room for more characters
    // Tries up to 100 random names. EEXIST picks another name. ENAMETOOLONG switches once to the
    // short form ".reelnook-<random>.part". Any other error, or a name given by the caller, stops
    // after one try. O_EXCL with O_NOFOLLOW never opens an existing file or follows a link at that
    // name.
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        const QString random = QString::number(QRandomGenerator::global()->generate(), 36);
        m_temporary = !temporary.isEmpty() ? temporary
                      : shortName
                          ? info.absolutePath() + QStringLiteral("/.reelnook-") + random + QStringLiteral(".part")
                          : info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') + random +
                                QStringLiteral(".part");
        m_fd = ::open(QFile::encodeName(m_temporary).constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, createMode);
        error = errno;
        if (m_fd >= 0 || !temporary.isEmpty())
            break;
        if (error == ENAMETOOLONG && !shortName)
            shortName = true;
        else if (error != EEXIST)
            break;
    }
    if (m_fd < 0) {
        m_done = true;
        throw Error(failureText(m_target, qt_error_string(error)));
    }
    // fchmod on the descriptor sets the exact bits, which the umask could have cut from the open
    // mode. On failure abandon() removes the temporary and throws out of the constructor.
    if (m_mode != keepOrNew && ::fchmod(m_fd, mode_t(m_mode)) != 0) {
        m_errno = errno;
        abandon();
    }
}

TFileWriter::~TFileWriter()
{
    cancel();
}

// Loops until every byte is written: a partial write continues with the rest, EINTR retries, and a
// zero-byte write is recorded as ENOSPC. The errno of a failure is kept in m_errno and false is
// returned.
bool TFileWriter::write(const char* data, qint64 size)
{
    if (failed())
        return false;
    if (m_fd < 0) {
        m_errno = EBADF;
        return false;
    }
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_errno = errno;
            return false;
        }
        if (n == 0) {
            m_errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

QString TFileWriter::errorString() const
{
    // A reason given to fail() wins over the errno text. The result is empty when nothing was
    // recorded.
    if (!m_failure.isEmpty())
        return m_failure;
    return m_errno ? qt_error_string(m_errno) : QString();
}

void TFileWriter::fail(const QString& reason)
{
    // Keeps the first failure only. An empty reason is recorded as the EIO text, so the failure
    // never has empty text.
    if (!failed())
        m_failure = reason.isEmpty() ? qt_error_string(EIO) : reason;
}

// Closes the descriptor and leaves the temporary in place for writing through its name; finish()
// opens it again to flush it. A close error is kept only if none was recorded before.
void TFileWriter::release()
{
    if (m_fd >= 0) {
        if (::close(m_fd) != 0 && !failed())
            m_errno = errno;
        m_fd = -1;
    }
}

QIODevice* TFileWriter::device()
{
    if (!m_device)
        m_device = std::make_unique<WriterDevice>(*this);
    return m_device.get();
}

// Reads the error before cancel() closes and deletes the temporary, then throws. Each failing step
// of finish() ends here.
void TFileWriter::abandon()
{
    const QString reason = errorString();
    cancel();
    throw Error(failureText(m_target, reason));
}

void TFileWriter::commit()
{
    finish(true);
}

void TFileWriter::commitNew()
{
    finish(false);
}

// The data is fsynced before close and rename, so the name never shows a file with missing
// contents. The folder is synced after the rename so the new entry lasts. replace uses rename(),
// which swaps the target in one step. commitNew uses renameat2 with RENAME_NOREPLACE, which fails
// with EEXIST instead of overwriting.
void TFileWriter::finish(bool replace)
{
    // A second commit, or a commit after cancel, reports EBADF.
    if (m_done)
        throw Error(failureText(m_target, qt_error_string(EBADF)));
    if (failed())
        abandon();
    if (m_fd < 0) {
        // Written by a library through its name: opened again to be flushed.
        m_fd = ::open(QFile::encodeName(m_temporary).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (m_fd < 0) {
            m_errno = errno;
            abandon();
        }
        // Sets the requested bits on the file now found under the temporary's name.
        if (m_mode != keepOrNew && ::fchmod(m_fd, mode_t(m_mode)) != 0) {
            m_errno = errno;
            abandon();
        }
    }
    if (syncFile(m_fd) != 0) {
        m_errno = errno;
        abandon();
    }
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (closed != 0) {
        m_errno = errno;
        abandon();
    }
    const QByteArray targetPath = QFile::encodeName(m_target);
    const QByteArray temporaryPath = QFile::encodeName(m_temporary);
    if (replace ? ::rename(temporaryPath.constData(), targetPath.constData()) != 0
                : ::renameat2(AT_FDCWD, temporaryPath.constData(), AT_FDCWD, targetPath.constData(),
                              RENAME_NOREPLACE) != 0) {
        m_errno = errno;
        abandon();
    }
    // m_done is set before the folder sync, whose failure is not reported, so cancel() deletes
    // nothing once the rename has succeeded.
    m_done = true;
    syncFolder(QFile::encodeName(QFileInfo(m_target).absolutePath()));
}

// Runs at most once through m_done. It closes the device and the descriptor and unlinks the
// temporary, ignoring errors, since that file is being thrown away.
void TFileWriter::cancel()
{
    if (m_done)
        return;
    m_done = true;
    if (m_device)
        m_device->close();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    ::unlink(QFile::encodeName(m_temporary).constData());
}

// The target changes only in commit. If commit throws, the temporary has already been removed and
// the target is as it was.
void WriteWholeFile(const QString& path, const QByteArray& bytes, int mode)
{
    TFileWriter out(path, mode);
    out.write(bytes);
    out.commit();
}

// Returns only the read and write bits of the existing file; & 0666 drops execute and special
// bits, so 0755 gives 0644. An empty path, or one stat (which follows symbolic links) cannot read,
// gives keepOrNew.
int CopyMode(const QString& path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return TFileWriter::keepOrNew;
    return int(st.st_mode & 0666);
}

} // namespace reelnook
