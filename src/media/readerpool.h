#pragma once

#include "media/infoavi.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace reelnook {

class TProgress;

// How reading one video file went.
struct TReadResult
{
    enum class Status {
        Read,            // every value read
        BitRatesUnknown, // frame size, running time, codecs and the rest read; the bit rates could not be
        Unreadable,      // the library could read nothing from the file (not a video, empty, unreadable)
        ReaderStopped,   // the reader crashed, ran out of time or memory, or was cancelled on this file
    };
    TInfoAvi info;
    Status status = Status::Read;
    QString reason; // for the last two: why, in the interface language
};

// The status of a record read in this process: Read, BitRatesUnknown when the record is Failed but
// something was read, Unreadable when nothing was (reason given).
TReadResult ReadResultOf(const TInfoAvi& info);

// Reads the technical data of video files in worker processes, so that a damaged file that crashes
// the media library, or makes it run for minutes or take gigabytes, never takes the program with it.
// The workers are long-lived (one media library object each, fed file names over a pipe); each holds
// a few files at once, so that it goes on to the next file without waiting for the caller. A worker
// that crashes, overruns its time or memory limit or is cancelled is ended and replaced, and the file
// it was reading is given as ReaderStopped; the files waiting for it go to another worker. The time
// limit of a file starts when the worker begins it. Use from one thread.
//
// The workers are reelnook-reader processes (tools/reader), found beside the running program or named
// by $REELNOOK_READER. Each gets the file's path as the bytes the file system holds, 32-bit
// little-endian length first, and answers with the record the same way (infoavi::toBytes); it sets its
// own memory limit (RLIMIT_AS) and runs in a process group of its own. A path that is no readable
// regular file is answered without a worker.
class TReaderPool
{
public:
    struct Options
    {
        int workers = 0;                      // 0: the number of processor cores
        int timeLimitMs = 20000;              // for one file; 0: none
#ifdef REELNOOK_SANITIZE
        qint64 memoryLimitBytes = 0;          // a sanitized reader reserves terabytes of address space
#else
        qint64 memoryLimitBytes = 1LL << 30;  // for one worker; 0: none
#endif
    };

    TReaderPool();
    explicit TReaderPool(Options options);
    ~TReaderPool();
    TReaderPool(const TReaderPool&) = delete;
    TReaderPool& operator=(const TReaderPool&) = delete;

    // Reads one file (a path that is not a readable regular file is Unreadable with a reason).
    TReadResult readOne(const QString& path);
    // The same for a path given as the bytes the file system holds, which need not be UTF-8.
    TReadResult readOneFile(const QByteArray& path);
    // Reads the files on all workers at once; done is called on the calling thread with each file's
    // index in paths as its result arrives, in any order, once the workers have their next files.
    // Returns when every file is done, or early when progress reports a cancel (files not yet done are
    // not reported).
    void read(const QStringList& paths, const std::function<void(int index, const TReadResult& result)>& done,
              TProgress* progress = nullptr);
    void readFiles(const QList<QByteArray>& paths,
                   const std::function<void(int index, const TReadResult& result)>& done,
                   TProgress* progress = nullptr);

    // The process ids of the running workers (tests look at them).
    QList<qint64> workerIds() const;
    // The reader program: $REELNOOK_READER when set, else reelnook-reader beside the running program (the
    // build tree), else the installed one in libexec/reelnook.
    static QString readerProgram();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace reelnook
