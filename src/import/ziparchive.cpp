/*
 * Reads members of a zip archive through libzip, opened read-only with consistency checks. Handle
 * owns the zip_t and discards it when the archive object goes, so no explicit close is needed.
 * contains and read look members up by their UTF-8 names. read first checks the size the archive
 * states, then counts the bytes as they unpack, and closes the member on every path before it
 * throws or returns.
 */
#include "import/ziparchive.h"

#include "common/errors.h"
#include "common/i18n.h"

#include <QDir>
#include <QFile>

#include <zip.h>

namespace reelnook::import {

struct TZipArchive::Handle
{
    zip_t* zip = nullptr;
    ~Handle()
    {
        // zip_discard closes without writing anything back; it is skipped when opening failed.
        if (zip)
            zip_discard(zip);
    }
};

TZipArchive::TZipArchive(const QString& path) : m_handle(std::make_unique<Handle>()), m_path(path)
{
    int code = 0;
    // ZIP_CHECKCONS asks libzip for extra consistency checks on opening; on failure, code holds
    // the libzip error code that is turned into text below.
    m_handle->zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!m_handle->zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString reason = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw Error(TR("Cannot read the archive \"%1\": %2").arg(QDir::toNativeSeparators(path), reason));
    }
}

TZipArchive::~TZipArchive() = default;

bool TZipArchive::contains(const QString& member) const
{
    return zip_name_locate(m_handle->zip, member.toUtf8().constData(), 0) >= 0;
}

QByteArray TZipArchive::read(const QString& member, qint64 maxBytes) const
{
    const auto fail = [&](const QString& reason) {
        return Error(TR("Cannot read \"%1\" from the archive \"%2\": %3").arg(member, QDir::toNativeSeparators(m_path), reason));
    };
    const zip_int64_t index = zip_name_locate(m_handle->zip, member.toUtf8().constData(), 0);
    if (index < 0)
        throw fail(TR("the archive does not hold it"));
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_handle->zip, zip_uint64_t(index), 0, &stat) != 0)
        throw fail(QString::fromUtf8(zip_strerror(m_handle->zip)));
    // A stated size over the bound refuses before any unpacking; when libzip states no size, the
    // counting loop below is the only bound.
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > zip_uint64_t(maxBytes))
        throw fail(TR("it is larger than %1 MB").arg(maxBytes / (1024 * 1024)));
    zip_file_t* file = zip_fopen_index(m_handle->zip, zip_uint64_t(index), 0);
    if (!file)
        throw fail(QString::fromUtf8(zip_strerror(m_handle->zip)));
    QByteArray bytes;
    // Reserves no more than maxBytes, whatever size the archive states.
    bytes.reserve(qsizetype(std::min<zip_uint64_t>(stat.size, zip_uint64_t(maxBytes))));
    char buffer[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            const QString reason = QString::fromUtf8(zip_file_strerror(file));
            zip_fclose(file);
            throw fail(reason);
        }
        if (n == 0)
            break;
        // The size the archive states is not trusted: the bytes are counted as they come.
        if (bytes.size() + n > maxBytes) {
            zip_fclose(file);
            throw fail(TR("it is larger than %1 MB").arg(maxBytes / (1024 * 1024)));
        }
        bytes.append(buffer, qsizetype(n));
    }
    zip_fclose(file);
    return bytes;
}

} // namespace reelnook::import
