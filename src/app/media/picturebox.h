#pragma once

#include <QDateTime>
#include <QImage>
#include <QLabel>

namespace reelnook {

// An image box that shows one picture file centred and scaled to fit, keeping its proportions. A file
// that cannot be read leaves the box showing what it showed.
class TPictureBox : public QLabel
{
    Q_OBJECT
public:
    explicit TPictureBox(const QString& name, QWidget* parent = nullptr);

    // Shows the picture file path; an empty path or a file that is not there clears the box. The same
    // unchanged file is not read again. Throws Error when the file cannot be read as a picture; the same
    // unchanged file asked for again right after is then passed over without a word.
    void showPicture(const QString& path);
    void clearPicture();
    bool hasPicture() const { return !m_image.isNull(); }
    // The file whose picture is shown (empty without one).
    QString shownFile() const { return m_file; }
    QSize pictureSize() const { return m_image.size(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rescale();

    QImage m_image;
    QString m_file;
    QDateTime m_modified;
    qint64 m_size = -1;
    // The file that could not be read last, as it was then.
    QString m_failedFile;
    QDateTime m_failedModified;
    qint64 m_failedSize = -1;
};

} // namespace reelnook
