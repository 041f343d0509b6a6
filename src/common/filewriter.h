#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <sys/types.h>

class QIODevice;

namespace reelnook {

// The one way the program writes a file: into a new temporary file beside the target, every write and
// the final flush to the disk checked, and renamed over the target only when all of it succeeded. On
// any failure (a full disk, a size limit, a cancel) the old file stays as it was, the temporary file is
// removed and commit() throws Error naming the file and the reason.
//
// The rename replaces whatever has the target's name: a symbolic link there is replaced, never
// followed, so a file is written only where its name says.
//
//     TFileWriter out(path);
//     out.write(bytes);          // false after a failure; later writes do nothing
//     out.commit();              // throws Error; the file is in place when it returns
//
// A writer that is destroyed without commit() removes its temporary file (a cancel, an exception).
class TFileWriter
{
public:
    // The permission bits of the new file: keepOrNew gives those of the file it replaces, or those of a
    // new file of the user (0666 less the umask) when there is none.
    static constexpr int keepOrNew = -1;

    // Creates the temporary file (in the target's folder, hidden, unique). mode: the new file's
    // permission bits, or keepOrNew. temporary: the temporary file's path when the caller needs a name
    // of its own (it must not exist); by default ".<name>.<random>.part" beside the target. Throws Error
    // when the temporary file cannot be made.
    explicit TFileWriter(const QString& target, int mode = keepOrNew, const QString& temporary = {});
    ~TFileWriter();
    TFileWriter(const TFileWriter&) = delete;
    TFileWriter& operator=(const TFileWriter&) = delete;

    const QString& target() const { return m_target; }
    const QString& temporaryPath() const { return m_temporary; }

    // Appends bytes. Returns false when this or an earlier write failed (the reason is kept for
    // commit()).
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    bool failed() const { return m_errno != 0 || !m_failure.isEmpty(); }
    // Throws the Error commit() would throw (the temporary file removed) when a write failed.
    void check()
    {
        if (failed())
            abandon();
    }
    // The reason of the first failure, empty when none.
    QString errorString() const;
    // Marks the writing failed for a reason found by the caller (a library that wrote the temporary
    // file by its name and reported an error); commit() then throws with it.
    void fail(const QString& reason);

    // For a library that writes the temporary file itself by its name (temporaryPath()): closes the
    // writer's own handle. commit() then reads the file back to flush it to the disk.
    void release();

    // A device that writes through this writer (for classes that write to a QIODevice). A failed write
    // returns -1 to the class and fails the writer. Owned by the writer.
    QIODevice* device();

    // Flushes the file to the disk, gives it its permission bits and renames it over the target. Throws
    // Error (the temporary file removed, the target untouched) when anything failed.
    void commit();
    // The same for a file that must be new: an existing file of the target's name is left alone and the
    // Error's reason says it exists (errorCode() is EEXIST).
    void commitNew();
    // The system's error number of the failure, 0 when none or not known.
    int errorCode() const { return m_errno; }
    // Removes the temporary file; the target stays as it was.
    void cancel();

    // The text every writer shows for a file that cannot be written.
    static QString failureText(const QString& path, const QString& reason);

    // For the tests: the next flush of a written file to the disk fails with the system error number
    // error (as a failing disk or a network file system makes fsync fail); 0 ends this.
    static void failNextSync(int error);

private:
    [[noreturn]] void abandon();
    void finish(bool replace);

    QString m_target;
    QString m_temporary;
    int m_fd = -1;
    int m_mode = keepOrNew;
    int m_errno = 0;
    QString m_failure;
    bool m_done = false;
    std::unique_ptr<QIODevice> m_device;
};

// Writes bytes to path through a TFileWriter in one go. Throws Error.
void WriteWholeFile(const QString& path, const QByteArray& bytes, int mode = TFileWriter::keepOrNew);

// The read and write permission bits of a file, for a copy of it, its backups and an export of all of
// it; TFileWriter::keepOrNew when the file cannot be found.
int CopyMode(const QString& path);

} // namespace reelnook
