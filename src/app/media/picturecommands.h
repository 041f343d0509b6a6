#pragma once

#include "app/commandhandler.h"

#include <functional>

class QToolButton;

namespace reelnook {

class TdmSource;

// The picture commands of the movie editor and the movie grids: the buttons btAddPicture (copies a chosen
// picture into the pictures folder under the movie's picture name and names it in the movie, not saved)
// and btDelPicture (deletes the movie's picture file and empties its name, not saved, without a
// question), and acPlayMovie ("Play Movie"), which opens the current movie's video file in the desktop's
// player for its type, or says "File not found".
class TPictureCommands : public TCommandHandler
{
    Q_OBJECT
public:
    TPictureCommands(TdmSource& dm, QWidget* window);

    QToolButton* btAddPicture() const { return m_btAddPicture; }
    QToolButton* btDelPicture() const { return m_btDelPicture; }
    QAction* acPlayMovie() const { return m_acPlayMovie; }

    // Whether the Disks page shows: acPlayMovie plays the current movie of the disk then, else the current
    // row of the all-movies list. The Disks page without it.
    std::function<bool()> disksPageShown;
    // Asks for the picture file (odPicture); the open-file dialog by default. Tests put their own here.
    std::function<QString(QWidget* parent)> chooseFile;
    // Opens a file with the desktop's application for its type; QDesktopServices by default.
    std::function<bool(const QString& path)> openFile;

    void updateActions() override;
    static QString fileFilter();

    void btAddPictureClick();
    void btDelPictureClick();
    void acPlayMovieExecute();

signals:
    // The movie's Image changed through one of the buttons.
    void pictureChanged();
    void errorOccurred(const QString& message);

private:
    bool run(const std::function<void()>& command);
    // odPicture: the open-file dialog for pictures, with a preview of the picture under the cursor.
    QString choosePicture(QWidget* parent);

    TdmSource& m_dm;
    QToolButton* m_btAddPicture;
    QToolButton* m_btDelPicture;
    QAction* m_acPlayMovie;
    QString m_lastFolder;
};

} // namespace reelnook
