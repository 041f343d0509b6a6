#pragma once

#include "catalogue/sqlite.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace reelnook {

// What the web page shows of a catalogue, read through a connection of its own that never writes: the
// window may go on changing the catalogue through its connection, and every change it commits is seen
// by the next question asked here.
class TCatalogueView
{
public:
    struct DiskLine
    {
        qint64 id = 0;
        QVariant number; // null when the disk has none
        QString name;
        QString lentTo;  // the friend the disk is lent to, empty when it is at home
        QDateTime lentOn;
    };
    struct MovieLine
    {
        qint64 id = 0;
        QString title;
        QString originalTitle;
        QVariant year;
        DiskLine disk;
    };
    struct Found
    {
        QList<DiskLine> disks;   // disks whose number or name matches
        QList<MovieLine> movies; // movies whose title, original title or an actor matches, or on such a disk
        bool more = false;       // more movies match than were asked for
    };
    struct Role
    {
        QString actor;
        QString role;
    };
    struct MovieCard
    {
        MovieLine line;
        // The stored columns with a value, in the order of the catalogue's table (column name, value).
        QList<QPair<QString, QVariant>> fields;
        QList<Role> roles;
        bool hasPicture = false;
    };
    struct DiskCard
    {
        DiskLine line;
        QList<QPair<QString, QVariant>> fields;
        QList<MovieLine> movies;
    };

    // Opens the catalogue file for reading only. Throws Error with a clear text when it cannot be read
    // or is no catalogue.
    TCatalogueView(const QString& cataloguePath, const QString& imagesFolder);
    ~TCatalogueView();

    QString path() const { return m_path; }

    // The movies and disks a text finds: the text anywhere in a movie's title, original title or an
    // actor's name, or in a disk's name, or the disk's number (when the text is a number), every letter
    // compared as the catalogue compares texts ("ё" finds "Ё"). "%" and "_" are letters like any other.
    // At most limit movies, by title.
    Found search(const QString& text, int limit);
    std::optional<MovieCard> movie(qint64 id);
    std::optional<DiskCard> disk(qint64 id);
    // The picture file of a movie, found by the movie's Id alone; empty when it has none, or when its
    // stored name is not a plain file name in the pictures folder.
    QString picturePath(qint64 id);

private:
    void open();
    void catchUp();
    QList<MovieLine> movieLines(Statement& st);
    // The texts a search compares, folded, read once and again whenever the catalogue has changed.
    struct Index;
    const Index& index();

    QString m_path;
    QString m_imagesFolder;
    Database m_db;
    // A write-ahead-log catalogue whose log was not there when it was opened is read as an unchanging
    // file: once a log appears or the file changes, it is opened again.
    bool m_unchanging = false;
    QDateTime m_modified;
    qint64 m_size = -1;
    std::unique_ptr<Index> m_index;
};

} // namespace reelnook
