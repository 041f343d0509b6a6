/*
 * Dialog that shows the data fetched from the internet for one movie and lets the user choose
 * which fields, and whether the picture, are saved. The six line edits are built from kRows, and
 * the description is a memo on the right side of a splitter. m_checks and m_edits are indexed by
 * TInfoKind, with no edit for the description. ShowValue, ShowPicture and ShowPictureProblem fill
 * the dialog and values() reads it back; setExistingPicture unticks Save picture when the movie
 * already has one. The check states and the left pane's width are read from fmInfo in the settings
 * on construction, and written in done and in the destructor.
 */
#include "app/webinfo/fminfonet.h"

#include "catalogue/settings.h"
#include "common/i18n.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace reelnook {

namespace {

const QString kSection = QStringLiteral("fmInfo");
// Width of the left pane when none has been stored.
constexpr int kDefaultLeftWidth = 297;

// Ties an info kind to the object names of its widgets. The check box's name is also its settings
// key, as objectName plus ".Checked".
struct Row
{
    TInfoKind kind;
    const char* check;
    const char* edit;
};
// The six rows, from the top.
constexpr Row kRows[] = {
    {TInfoKind::ikOriginalTitle, "chOriginalTitle", "edOriginalTitle"},
    {TInfoKind::ikProduction, "chProduction", "edCountry"},
    {TInfoKind::ikDirector, "chDirector", "edDirector"},
    {TInfoKind::ikActors, "chActors", "edActors"},
    {TInfoKind::ikGenres, "chGenres", "edCategory"},
    {TInfoKind::ikYear, "chYear", "edYear"},
};

} // namespace

TfmInfo::TfmInfo(TSettings& settings, QWidget* parent) : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("fmInfo"));
    resize(820, 640);
    auto* layout = new QVBoxLayout(this);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    m_splitter->setChildrenCollapsible(false);
    layout->addWidget(m_splitter, 1);

    m_paLeft = new QWidget(m_splitter);
    m_paLeft->setObjectName(QStringLiteral("paLeft"));
    auto* left = new QVBoxLayout(m_paLeft);
    left->setContentsMargins(0, 0, 0, 0);
    auto* grid = new QGridLayout;
    int r = 0;
    for (const Row& row : kRows) {
        auto* check = new QCheckBox(m_paLeft);
        check->setObjectName(QString::fromLatin1(row.check));
        check->setChecked(true);
        auto* edit = new QLineEdit(m_paLeft);
        edit->setObjectName(QString::fromLatin1(row.edit));
        // Each widget is stored in the slot of its kind, so the order of the rows on screen and
        // the order of the arrays are independent.
        m_checks[int(row.kind)] = check;
        m_edits[int(row.kind)] = edit;
        grid->addWidget(check, r, 0);
        grid->addWidget(edit, r, 1);
        const char* caption = InfoKindCaption(row.kind);
        m_captions.add(caption, [check](const QString& t) { check->setText(t); });
        ++r;
    }
    left->addLayout(grid);
    m_frPicture = new QGroupBox(m_paLeft);
    m_frPicture->setObjectName(QStringLiteral("frPicture"));
    auto* frame = new QVBoxLayout(m_frPicture);
    m_chPicture = new QCheckBox(m_frPicture);
    m_chPicture->setObjectName(QStringLiteral("chPicture"));
    m_chPicture->setChecked(true);
    frame->addWidget(m_chPicture, 0, Qt::AlignRight);
    m_lbExistingPicture = new QLabel(m_frPicture);
    m_lbExistingPicture->setObjectName(QStringLiteral("lbExistingPicture"));
    m_lbExistingPicture->setTextFormat(Qt::PlainText);
    m_lbExistingPicture->setWordWrap(true);
    // Hidden until setExistingPicture is given a file name that is not empty.
    m_lbExistingPicture->setVisible(false);
    frame->addWidget(m_lbExistingPicture);
    m_imPicture = new QLabel(m_frPicture);
    m_imPicture->setObjectName(QStringLiteral("imPicture"));
    m_imPicture->setAlignment(Qt::AlignCenter);
    // A poster is shown large enough to be read (the proportions of a poster, 2:3).
    m_imPicture->setMinimumSize(200, 300);
    // With the Ignored policy the pixmap cannot push the dialog larger; showScaledPicture scales
    // the picture to whatever room the label gets.
    m_imPicture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    frame->addWidget(m_imPicture, 1);
    left->addWidget(m_frPicture, 1);
    m_captions.add(TRN("Picture"), [this](const QString& t) { m_frPicture->setTitle(t); });
    m_captions.add(TRN("Save picture"), [this](const QString& t) { m_chPicture->setText(t); });
    // The %1 is filled with m_existingPicture each time the captions are applied, which is why
    // setExistingPicture applies them again.
    m_captions.add(TRN("This movie already has a picture, \"%1\". Tick \"Save picture\" to replace it; the picture "
                       "it replaces is kept with the catalogue's backups."),
                   [this](const QString& t) { m_lbExistingPicture->setText(t.arg(m_existingPicture)); });
    // The setter ignores its text and redraws, because showScaledPicture calls TR itself; this way
    // a language change also redraws the "no picture" text.
    m_captions.add(TRN("No picture: %1"), [this](const QString&) { showScaledPicture(); });

    auto* right = new QWidget(m_splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* chDescrip = new QCheckBox(right);
    chDescrip->setObjectName(QStringLiteral("chDescrip"));
    chDescrip->setChecked(true);
    // The description's box sits in the same array as the others; its slot in m_edits is never
    // set.
    m_checks[int(TInfoKind::ikDescription)] = chDescrip;
    m_captions.add(InfoKindCaption(TInfoKind::ikDescription), [chDescrip](const QString& t) { chDescrip->setText(t); });
    m_mmDescription = new QPlainTextEdit(right);
    m_mmDescription->setObjectName(QStringLiteral("mmDescription"));
    m_mmDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    rightLayout->addWidget(chDescrip);
    rightLayout->addWidget(m_mmDescription, 1);
    m_splitter->addWidget(m_paLeft);
    m_splitter->addWidget(right);
    // The left pane keeps its width, and the memo takes any extra width.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_btOK = new QPushButton(this);
    m_btOK->setObjectName(QStringLiteral("btOK"));
    m_btCancel = new QPushButton(this);
    m_btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(m_btOK);
    buttons->addWidget(m_btCancel);
    layout->addLayout(buttons);
    connect(m_btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btCancel, &QPushButton::clicked, this, &QDialog::reject);

    m_captions.add(TRN("Info from Internet"), [this](const QString& t) { setWindowTitle(t); });
    m_captions.add(TRN("Save"), [this](const QString& t) { m_btOK->setText(t); });
    m_captions.add(TRN("Cancel"), [this](const QString& t) { m_btCancel->setText(t); });
    m_captions.apply();
    // Restored after the captions are set. m_storedPictureChecked is taken after the restore and
    // before setExistingPicture can untick the box.
    restoreSettings();
    m_storedPictureChecked = m_chPicture->isChecked();
    // clicked comes only from the user, not from setChecked, so an untick done by
    // setExistingPicture does not count as touched.
    connect(m_chPicture, &QCheckBox::clicked, this, [this] { m_pictureBoxTouched = true; });
}

TfmInfo::~TfmInfo()
{
    // Also saved here, so a dialog that is deleted without done still stores its state.
    saveSettings();
}

QLineEdit* TfmInfo::edit(TInfoKind kind) const
{
    // The description has no line edit, so nullptr is returned for it.
    return kind == TInfoKind::ikDescription ? nullptr : m_edits[int(kind)];
}

QCheckBox* TfmInfo::check(TInfoKind kind) const
{
    return m_checks[int(kind)];
}

void TfmInfo::ShowValue(TInfoKind kind, const QString& value)
{
    // Only a value that is not empty marks the dialog as having shown something.
    if (!value.isEmpty())
        m_shown = true;
    if (kind == TInfoKind::ikDescription) {
        QString text = value;
        // The editor works with LF; values() turns the line breaks back into CR LF.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        m_mmDescription->setPlainText(text);
    } else {
        m_edits[int(kind)]->setText(value);
        // Put at the start, so the beginning of a long value is what shows.
        m_edits[int(kind)]->setCursorPosition(0);
    }
}

void TfmInfo::ShowPicture(const QImage& picture)
{
    m_picture = picture;
    // A picture that arrives clears any earlier problem.
    m_pictureProblem.clear();
    m_shown = true;
    showScaledPicture();
}

void TfmInfo::ShowPictureProblem(const QString& reason)
{
    // m_picture is left as it is; the problem is shown only when there is no picture.
    m_pictureProblem = reason;
    m_shown = true;
    showScaledPicture();
}

void TfmInfo::setExistingPicture(const QString& fileName)
{
    m_existingPicture = fileName;
    m_lbExistingPicture->setVisible(!fileName.isEmpty());
    m_captions.apply();
    // A movie with a picture only gets the box unticked; an empty name leaves the box as it was.
    if (!fileName.isEmpty())
        m_chPicture->setChecked(false);
}

TInfoValues TfmInfo::values() const
{
    TInfoValues v;
    for (int k = 0; k < kInfoKindCount; ++k) {
        v.checked[k] = m_checks[k]->isChecked();
        if (TInfoKind(k) == TInfoKind::ikDescription) {
            // The memo's lines as the catalogue keeps them, with CR LF.
            v.text[k] = m_mmDescription->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        } else {
            v.text[k] = m_edits[k]->text();
        }
    }
    v.picture = m_picture;
    v.pictureChecked = m_chPicture->isChecked();
    v.pictureProblem = m_pictureProblem;
    return v;
}

void TfmInfo::showScaledPicture()
{
    // With no picture the label is blank, unless a problem was reported.
    if (m_picture.isNull()) {
        m_imPicture->clear();
        m_imPicture->setWordWrap(true);
        if (!m_pictureProblem.isEmpty())
            m_imPicture->setText(TR("No picture: %1").arg(m_pictureProblem));
        return;
    }
    // Scaled from the full m_picture each time, so repeated resizes do not lose quality. The 1 by
    // 1 floor keeps the scaled size from being zero before the label is laid out.
    const QSize room = m_imPicture->contentsRect().size().expandedTo(QSize(1, 1));
    m_imPicture->setPixmap(QPixmap::fromImage(m_picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TfmInfo::resizeEvent(QResizeEvent* event)
{
    // The base runs first, so contentsRect already has the new size.
    QDialog::resizeEvent(event);
    showScaledPicture();
}

void TfmInfo::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        m_captions.apply();
    QDialog::changeEvent(event);
}

void TfmInfo::done(int result)
{
    // Saved on both accept and reject.
    saveSettings();
    QDialog::done(result);
}

void TfmInfo::restoreSettings()
{
    for (QCheckBox* check : m_checks)
        check->setChecked(m_settings.readProperty(kSection, check->objectName() + QStringLiteral(".Checked"), true).toBool());
    m_chPicture->setChecked(m_settings.readProperty(kSection, QStringLiteral("chPicture.Checked"), true).toBool());
    // The stored width is clamped, so 50 becomes 100 and 5000 becomes 2000. The right pane gets at
    // least 200: with the dialog's 820 and 297 stored, the sizes are 297 and 523.
    const int width = std::clamp(m_settings.readProperty(kSection, QStringLiteral("paLeft.Width"), kDefaultLeftWidth).toInt(), 100, 2000);
    m_splitter->setSizes({width, std::max(200, this->width() - width)});
}

void TfmInfo::saveSettings()
{
    for (QCheckBox* check : m_checks)
        m_settings.writeProperty(kSection, check->objectName() + QStringLiteral(".Checked"), check->isChecked());
    // A box cleared because the movie has a picture keeps the state the user stored.
    const bool pictureChecked = m_existingPicture.isEmpty() || m_pictureBoxTouched ? m_chPicture->isChecked() : m_storedPictureChecked;
    m_settings.writeProperty(kSection, QStringLiteral("chPicture.Checked"), pictureChecked);
    // Only a visible dialog stores the width. done() runs while the dialog is shown, and the
    // destructor runs after it is hidden, so the later save does not overwrite the width.
    if (m_paLeft->width() > 0 && isVisible())
        m_settings.writeProperty(kSection, QStringLiteral("paLeft.Width"), m_splitter->sizes().value(0));
}

} // namespace reelnook
