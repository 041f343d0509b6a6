// The tree of video files the scan and rescan benchmarks read: the test fixtures hard-linked (or copied)
// into 100 folders.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <unistd.h>

namespace reelnook::bench {

// The folder of the video fixtures of the tests.
inline QString videoFixtures()
{
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../tests/data/video");
}

// count files under root, "Folder N/Movie I.<ext>" in 100 folders, taken in turn from sources; the paths
// made.
inline QStringList makeVideoTree(const QString& root, const QStringList& sources, int count)
{
    QStringList files;
    constexpr int folders = 100;
    for (int f = 0; f < folders; ++f)
        QDir().mkpath(QStringLiteral("%1/Folder %2").arg(root).arg(f));
    for (int i = 0; i < count; ++i) {
        const QString source = sources[i % sources.size()];
        const QString path = QStringLiteral("%1/Folder %2/Movie %3.%4")
                                 .arg(root)
                                 .arg(i % folders)
                                 .arg(i)
                                 .arg(QFileInfo(source).suffix());
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(path).constData()) == 0 ||
            QFile::copy(source, path))
            files << path;
    }
    return files;
}

inline double seconds(qint64 ns)
{
    return double(ns) / 1e9;
}

} // namespace reelnook::bench
