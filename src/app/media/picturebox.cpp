/*
 * Shows one picture file in a label, scaled to fit the box. showPicture reads a file only when its
 * path, modification time or size differs from what is held. It keeps a second such record for the
 * last file that failed, so asking for that file again neither rereads it nor throws. clearPicture
 * resets both records. rescale turns the full-size image into a pixmap fitted to the contents rect
 * after each read and on each resize.
 */
#include "app/media/picturebox.h"

#include "media/pictures.h"

#include <QFileInfo>
#include <QPixmap>
#include <QResizeEvent>
#include <QScreen>

namespace reelnook {

TPictureBox::TPictureBox(const QString& name, QWidget* parent) : QLabel(parent)
{
    setObjectName(name);
    setAlignment(Qt::AlignCenter);
    // The picture follows the box, never the other way round.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setMinimumSize(1, 1);
}

void TPictureBox::showPicture(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) {
        clearPicture();
        return;
    }
    // The read is skipped only while an image is held, so a file that earlier loaded as an empty
    // image is read again.
    if (path == m_file && info.lastModified() == m_modified && info.size() == m_size && hasPicture())
        return;
    if (path == m_failedFile && info.lastModified() == m_failedModified && info.size() == m_failedSize)
        return;
    QImage image;
    try {
        // Never read larger than the screen the box is on.
        const QScreen* on = screen();
        // The limit is in device pixels: a 1920×1080 screen at ratio 2 gives 3840×2160.
        image = pictures::LoadPicture(path, on ? on->size() * on->devicePixelRatio() : pictures::DefaultShownSize);
    } catch (...) {
        // The box keeps what it showed.
        m_failedFile = path;
        m_failedModified = info.lastModified();
        m_failedSize = info.size();
        // The failure record is set before the rethrow, so the caller still gets this first error.
        throw;
    }
    m_failedFile.clear();
    m_image = std::move(image);
    m_file = path;
    m_modified = info.lastModified();
    m_size = info.size();
    rescale();
}

void TPictureBox::clearPicture()
{
    m_failedFile.clear();
    m_image = QImage();
    m_file.clear();
    m_modified = QDateTime();
    m_size = -1;
    clear();
}

void TPictureBox::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    rescale();
}

void TPictureBox::rescale()
{
    if (m_image.isNull())
        return;
    const QSize room = contentsRect().size();
    // A box with no room yet, as before layout, keeps its old pixmap; the next resize scales it.
    if (room.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    // Scaling happens in device pixels and the pixmap is marked with the ratio, so a 400×300 box
    // at ratio 2 gets an 800×600 pixmap that draws at 400×300.
    QImage scaled = m_image.scaled(room * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap pixmap = QPixmap::fromImage(scaled);
    pixmap.setDevicePixelRatio(ratio);
    setPixmap(pixmap);
}

} // namespace reelnook
