/*
 * Builds the two picture buttons and the play action and ties them to the movie table. The add and
 * delete buttons do their work through run, which hands runCommand a handler that emits
 * errorOccurred. They emit pictureChanged only when the work returns without throwing.
 * updateActions sets their enabled state whenever the movie table resets, changes row or changes
 * state, or the catalogue's read-only flag changes. The constructor sets the chooseFile and
 * openFile hooks to the real dialog and the desktop opener; callers may replace them before use.
 */
#include "app/media/picturecommands.h"

#include "app/messages.h"
#include "app/uihelpers.h"
#include "catalogue/datamodule.h"
#include "common/errors.h"
#include "common/i18n.h"
#include "media/pictures.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QToolButton>
#include <QStandardPaths>
#include <QUrl>

namespace reelnook {

TPictureCommands::TPictureCommands(TdmSource& dm, QWidget* window) : TCommandHandler(window), m_dm(dm)
{
    setObjectName(QStringLiteral("PictureCommands"));
    // The tooltip is not set here: the hint and a setter go to m_captions, and the retranslate
    // call at the end of the constructor applies them.
    auto makeButton = [this, window](const char* name, const char* hint, Glyph glyph) {
        auto* b = new QToolButton(window);
        b->setObjectName(QLatin1String(name));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // A click takes the focus into the editor, so the record commands act on the movie.
        b->setFocusPolicy(Qt::StrongFocus);
        b->setIcon(appIcon(glyph));
        m_captions.add(hint, [b](const QString& t) { b->setToolTip(t); });
        return b;
    };
    m_btAddPicture = makeButton("btAddPicture", TRN("Add picture"), Glyph::Add);
    m_btDelPicture = makeButton("btDelPicture", TRN("Delete picture"), Glyph::Delete);
    connect(m_btAddPicture, &QToolButton::clicked, this, &TPictureCommands::btAddPictureClick);
    connect(m_btDelPicture, &QToolButton::clicked, this, &TPictureCommands::btDelPictureClick);

    m_acPlayMovie = makeAction("acPlayMovie", TRN("Pla&y Movie"));
    m_acPlayMovie->setIcon(QIcon::fromTheme(QStringLiteral("media-playback-start")));
    connect(m_acPlayMovie, &QAction::triggered, this, &TPictureCommands::acPlayMovieExecute);

    chooseFile = [this](QWidget* parent) { return choosePicture(parent); };
    openFile = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };

    // Each of these events can change whether there is a current, editable movie, which is what
    // updateActions checks.
    TDataSet* movies = dm.tbMovies;
    connect(movies, &TDataSet::reset, this, &TPictureCommands::updateActions);
    connect(movies, &TDataSet::currentChanged, this, &TPictureCommands::updateActions);
    connect(movies, &TDataSet::stateChanged, this, &TPictureCommands::updateActions);
    connect(&dm, &TdmSource::readOnlyChanged, this, &TPictureCommands::updateActions);
    // The texts and the enabled state are both set once at the start, before any signal arrives.
    retranslate();
    updateActions();
}

QString TPictureCommands::choosePicture(QWidget* parent)
{
    // The folder of the last picture, else the user's pictures folder when there is one, else home.
    QString start = m_lastFolder;
    // The remembered folder may have been removed since it was used, so it is checked again.
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!QFileInfo(start).isDir())
        start = QDir::homePath();
    QFileDialog dialog(parent, TR("Add picture"), start, fileFilter());
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Qt's own dialog, which has room for a preview of the picture under the cursor.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* preview = new QLabel(&dialog);
    preview->setObjectName(QStringLiteral("lbPreview"));
    preview->setAlignment(Qt::AlignCenter);
    preview->setFixedSize(160, 160);
    preview->setFrameShape(QFrame::StyledPanel);
    // Qt's own dialog lays itself out in a grid. The preview gets a new column on the right that
    // spans every row. With any other layout the preview is not placed.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
    // Because preview is the context object, the connection ends when the preview is destroyed
    // with the dialog.
    connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        // A small copy is read where the format can; a picture that cannot be read shows nothing.
        if (size.isValid())
            reader.setScaledSize(size.scaled(preview->size(), Qt::KeepAspectRatio));
        // Only files are read. A folder under the cursor gives an empty image, which clears the
        // preview.
        const QImage image = QFileInfo(path).isFile() ? reader.read() : QImage();
        // Formats that ignore setScaledSize come back at full size, so the image is fitted again
        // here: 4000×3000 becomes 160×120.
        preview->setPixmap(image.isNull() ? QPixmap()
                                          : QPixmap::fromImage(image.scaled(preview->size(), Qt::KeepAspectRatio,
                                                                            Qt::SmoothTransformation)));
    });
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // The result is empty when nothing is selected, which callers treat like Cancel.
    return dialog.selectedFiles().value(0);
}

QString TPictureCommands::fileFilter()
{
    // The types the program shows; "Add picture" refuses any other.
    QStringList patterns;
    // A dummy name with each extension is tested, and only the types pictures::IsPictureType
    // accepts are offered. Each type gives both cases, for example "png" gives "*.png *.PNG", for
    // file systems that tell case apart.
    for (const char* type : {"jpg", "jpeg", "bmp", "ico", "png", "gif", "webp"}) {
        if (!pictures::IsPictureType(QStringLiteral("a.") + QLatin1String(type)))
            continue;
        patterns << QStringLiteral("*.") + QLatin1String(type) << QStringLiteral("*.") + QString::fromLatin1(type).toUpper();
    }
    // The result looks like "Pictures (*.jpg *.JPG …);;Any files (*)". The ";;" separates filters,
    // and the first filter is the one shown at the start.
    return TR("Pictures") + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(");;") +
           TR("Any files") + QStringLiteral(" (*)");
}

void TPictureCommands::updateActions()
{
    TDataSet* movies = m_dm.tbMovies;
    // The buttons need an open movie table with a current row and a catalogue that can be written.
    const bool movie = movies->isActive() && movies->recNo() >= 0 && !m_dm.isReadOnly();
    m_btAddPicture->setEnabled(movie);
    m_btDelPicture->setEnabled(movie);
}

bool TPictureCommands::run(const std::function<void()>& command)
{
    return runCommand(command, [this](const QString& message) { emit errorOccurred(message); });
}

void TPictureCommands::btAddPictureClick()
{
    run([this] {
        // An empty path means the user cancelled, and nothing changes.
        const QString path = chooseFile(window());
        if (path.isEmpty())
            return;
        // The folder is remembered before the copy, so it is kept even when attaching the picture
        // fails.
        m_lastFolder = QFileInfo(path).absolutePath();
        pictures::AttachPicture(m_dm, path, m_dm.ImagesFolder());
        emit pictureChanged();
    });
}

void TPictureCommands::btDelPictureClick()
{
    run([this] {
        // If the removal throws, pictureChanged is not emitted and run reports the error.
        pictures::RemovePicture(m_dm);
        emit pictureChanged();
    });
}

void TPictureCommands::acPlayMovieExecute()
{
    const bool disks = !disksPageShown || disksPageShown();
    // tbMovies holds the movies of the current disk; qwMovies holds the rows of the all-movies
    // list.
    TDataSet* ds = disks ? m_dm.tbMovies : m_dm.qwMovies;
    QString tried, path;
    if (ds->isActive() && ds->recNo() >= 0) {
        // tried is the plain joining of the two fields and is used only in the warning. An empty
        // result from ExistingMovieFile means no file was found.
        tried = ds->fieldText(QStringLiteral("PathFile")) + ds->fieldText(QStringLiteral("FileName"));
        path = pictures::ExistingMovieFile(ds->fieldText(QStringLiteral("PathFile")),
                                           ds->fieldText(QStringLiteral("FileName")));
    }
    if (path.isEmpty()) {
        // The path that was looked for, so that the user sees which disk or folder is missing.
        Messages::warning(window(), tried.isEmpty() ? TR("File not found: the movie names no file.")
                                                    : TR("File not found: \"%1\"").arg(QDir::toNativeSeparators(tried)));
        return;
    }
    // A false return from the opener, such as when no application is registered for the type,
    // becomes an errorOccurred message.
    if (!openFile(path))
        emit errorOccurred(TR("No application opens \"%1\".").arg(QDir::toNativeSeparators(path)));
}

} // namespace reelnook
