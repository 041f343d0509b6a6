// reelnook-reader: reads the technical data of video files for the program, one file at a time, in a
// process of its own, so that a file that crashes the media library, or makes it run for minutes or
// take gigabytes, ends this process and never the program (see src/media/readerpool.h).
//
//   reelnook-reader [--memory-limit BYTES]
//
// The program writes requests to its standard input and reads answers from its standard output, each
// a 32-bit little-endian byte count followed by that many bytes: a request is the path of one file as
// the file system holds it (any bytes), an answer the file's record (infoavi::toBytes). The reader
// ends at the end of its input.
//
// With REELNOOK_READER_FAULTS=1 in its environment, the tests make it misbehave on files whose name
// holds a marker: "rn-crash" aborts, "rn-hang" never answers, "rn-hungry" asks for memory until it is
// refused (as a damaged file can make the library do), "rn-slow" takes 400 ms before it reads.
#include "media/infoavi.h"

#include <QByteArray>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

int channel = -1; // the answers go here; standard output itself is sent to standard error

bool readAll(int fd, char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

void misbehave(const QByteArray& path)
{
    static const bool faults = qgetenv("REELNOOK_READER_FAULTS") == "1";
    if (!faults)
        return;
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    if (name.contains("rn-crash"))
        std::abort();
    if (name.contains("rn-hang"))
        for (;;)
            ::pause();
    if (name.contains("rn-slow"))
        ::usleep(400 * 1000);
    if (name.contains("rn-hungry")) {
        // Address space is taken, not touched: without a limit this costs no memory, and the answer
        // that follows tells the test that no limit held.
        static std::vector<char*> taken;
        for (int i = 0; i < 256; ++i)
            taken.push_back(new char[64 << 20]); // throws std::bad_alloc at the limit, like the library
    }
}

constexpr uint32_t MaxPath = 1 << 20;

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--memory-limit") == 0) {
            const rlim_t bytes = rlim_t(std::strtoull(argv[i + 1], nullptr, 10));
            const rlimit limit{bytes, bytes};
            setrlimit(RLIMIT_AS, &limit);
        }
    }
    // A crash leaves no core file behind.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    signal(SIGPIPE, SIG_DFL);

    channel = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);

    for (;;) {
        unsigned char head[4];
        if (!readAll(STDIN_FILENO, reinterpret_cast<char*>(head), 4))
            return 0;
        const uint32_t size = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 |
                              uint32_t(head[3]) << 24;
        if (size > MaxPath)
            return 2;
        QByteArray path(qsizetype(size), Qt::Uninitialized);
        if (!readAll(STDIN_FILENO, path.data(), size))
            return 2;

        misbehave(path);
        const QByteArray answer = reelnook::infoavi::toBytes(reelnook::ReadInfoAviFile(path));

        const uint32_t n = uint32_t(answer.size());
        const unsigned char out[4] = {uchar(n), uchar(n >> 8), uchar(n >> 16), uchar(n >> 24)};
        if (!writeAll(channel, reinterpret_cast<const char*>(out), 4) ||
            !writeAll(channel, answer.constData(), size_t(answer.size())))
            return 0;
    }
}
