#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace reelnook::import {

// A zip archive opened for reading (libzip). Every member is read with a bound on its size and its
// checksum checked, so a damaged or hostile archive gives an Error, never a crash or a full memory.
class TZipArchive
{
public:
    // Opens the archive at path; throws Error naming the file and the reason (not a zip archive,
    // damaged, unreadable).
    explicit TZipArchive(const QString& path);
    ~TZipArchive();
    TZipArchive(const TZipArchive&) = delete;
    TZipArchive& operator=(const TZipArchive&) = delete;

    bool contains(const QString& member) const;
    // The bytes of a member; throws Error when it is missing, larger than maxBytes once unpacked, or
    // cannot be unpacked.
    QByteArray read(const QString& member, qint64 maxBytes) const;

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
    QString m_path;
};

} // namespace reelnook::import
