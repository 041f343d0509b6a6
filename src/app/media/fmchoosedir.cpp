/*
 * Asks for the folder a scan starts in and the video types it looks for. The drive box lists
 * mounted volumes, the tree shows folders only, the path box can be typed into, and the preview
 * lists the chosen folder's own files of the ticked types. m_folder holds the chosen folder.
 * m_reveal says whether the tree still follows that folder as folders load, and m_revealing marks
 * changes of the tree's current item made by revealFolder rather than by the user. Stored states
 * are read at construction and written only on accept, which first takes any typed path.
 */
#include "app/media/fmchoosedir.h"

#include "app/messages.h"
#include "catalogue/settings.h"
#include "common/i18n.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace reelnook {

namespace {

// All choices are stored under this one settings section, with each key built from a box's object
// name.
const QString kSection = QStringLiteral("fmChooseDir");

// The type boxes in the order the preview mask lists them, with their extension and the initial state:
// every video type, so that a first scan finds every video file.
struct TypeBox
{
    // The box's object name, used by box() to find the box again and as the prefix of its settings
    // key.
    const char* name;
    // The extension without its dot; the mask, the preview filter and the box caption each put
    // "*." in front of it.
    const char* extension;
    // The state used when the settings hold none for this box.
    bool initial;
};
constexpr TypeBox kTypes[] = {
    {"chAvi", "avi", true},   {"chMPG", "mpg", true},  {"chMpeg", "mpeg", true}, {"chMp4", "mp4", true},
    {"chVOB", "vob", true},   {"chDat", "dat", true},  {"chMkv", "mkv", true},   {"chMov", "mov", true},
    {"chM4v", "m4v", true},   {"chWmv", "wmv", true},  {"chWebm", "webm", true}, {"chTs", "ts", true},
    {"chM2ts", "m2ts", true}, {"chFlv", "flv", true},  {"ch3gp", "3gp", true},
};
// The boxes stand in rows of this many.
constexpr int kTypeColumns = 5;

} // namespace

TfmChooseDir::TfmChooseDir(TSettings& settings, QWidget* parent) : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("fmChooseDir"));
    m_captions.add(TRN("Indicate initial searching path"), [this](const QString& t) { setWindowTitle(t); });

    m_cbDrive = new QComboBox(this);
    m_cbDrive->setObjectName(QStringLiteral("cbDrive"));
    m_folders = new QFileSystemModel(this);
    // The model lists folders and drives only, so the tree never shows a file.
    m_folders->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
    // Rooting the model at the file system root lets index() resolve any absolute path the dialog
    // chooses.
    m_folders->setRootPath(QDir::rootPath());
    m_lbDirectory = new QTreeView(this);
    m_lbDirectory->setObjectName(QStringLiteral("lbDirectory"));
    m_lbDirectory->setModel(m_folders);
    // Only the name column stays visible; the model's other columns are hidden.
    for (int c = 1; c < m_folders->columnCount(); ++c)
        m_lbDirectory->hideColumn(c);
    m_lbDirectory->header()->hide();
    m_lbDirectory->setMinimumSize(260, 260);
    // The folder OK scans, as a path that can also be typed.
    m_edPath = new QLineEdit(this);
    m_edPath->setObjectName(QStringLiteral("edPath"));
    m_edPath->setClearButtonEnabled(true);

    m_lbListFile = new QListWidget(this);
    m_lbListFile->setObjectName(QStringLiteral("lbListFile"));
    // The preview is only for looking; nothing in it can be selected.
    m_lbListFile->setSelectionMode(QAbstractItemView::NoSelection);
    m_lbListFile->setMinimumWidth(200);

    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("gbSettings"));
    m_captions.add(TRN("Settings"), [group](const QString& t) { group->setTitle(t); });
    auto* types = new QGridLayout;
    int at = 0;
    for (const TypeBox& t : kTypes) {
        auto* box = new QCheckBox(QStringLiteral("*.") + QLatin1String(t.extension), group);
        box->setObjectName(QLatin1String(t.name));
        // Row and column come from the running count. The 15 boxes in rows of 5 make 3 rows; for
        // example, at 6 (mkv) lands in row 1, column 1.
        types->addWidget(box, at / kTypeColumns, at % kTypeColumns);
        ++at;
    }
    m_chFindDir = new QCheckBox(group);
    m_chFindDir->setObjectName(QStringLiteral("chFindDir"));
    m_captions.add(TRN("Search in subdirectories"), [this](const QString& t) { m_chFindDir->setText(t); });
    auto* warning = new QLabel(group);
    warning->setObjectName(QStringLiteral("lbWarning"));
    warning->setWordWrap(true);
    m_captions.text(warning, TRN("Warning! Searching in subdirectories can take too much time."));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(types);
    groupLayout->addWidget(m_chFindDir);
    groupLayout->addWidget(warning);

    m_btOK = new QPushButton(this);
    m_btOK->setObjectName(QStringLiteral("btOK"));
    m_btOK->setDefault(true);
    m_captions.add(TRN("OK"), [this](const QString& t) { m_btOK->setText(t); });
    m_btCancel = new QPushButton(this);
    m_btCancel->setObjectName(QStringLiteral("btCancel"));
    m_captions.add(TRN("Cancel"), [this](const QString& t) { m_btCancel->setText(t); });

    auto* left = new QVBoxLayout;
    left->addWidget(m_cbDrive);
    left->addWidget(m_lbDirectory, 1);
    left->addWidget(m_edPath);
    auto* right = new QVBoxLayout;
    right->addWidget(m_lbListFile, 1);
    right->addWidget(group);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_btOK);
    buttons->addWidget(m_btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    m_captions.apply();

    // Stored choices replace the first states.
    for (const TypeBox& t : kTypes)
        box(t.name)->setChecked(
            m_settings.readProperty(kSection, QLatin1String(t.name) + QStringLiteral(".Checked"), t.initial).toBool());
    // Searching subfolders starts off unless the settings say otherwise.
    m_chFindDir->setChecked(m_settings.readProperty(kSection, QStringLiteral("chFindDir.Checked"), false).toBool());
    // These are connected only after the stored states are set, so restoring the states does not
    // rebuild the preview once per box; updatePreview runs once, below.
    for (const TypeBox& t : kTypes)
        connect(box(t.name), &QCheckBox::toggled, this, &TfmChooseDir::updatePreview);

    fillDrives();
    // activated comes only from the user, so when showFolder sets the box to the folder's volume,
    // driveChosen is not called back.
    connect(m_cbDrive, &QComboBox::activated, this, &TfmChooseDir::driveChosen);
    // currentChanged fires both for the user's moves and for revealFolder; folderChosen tells the
    // two apart by m_revealing.
    connect(m_lbDirectory->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfmChooseDir::folderChosen);
    // A folder typed is chosen in the tree as soon as it is one; Enter takes it as OK does.
    connect(m_edPath, &QLineEdit::textEdited, this, [this] { pathTyped(false); });
    // The tree is read a folder at a time: each folder read on the way to the chosen one is opened, and
    // the chosen one kept in view, until the user picks another.
    connect(m_folders, &QFileSystemModel::directoryLoaded, this, [this](const QString&) { revealFolder(); });
    // A re-sort of the model also moves rows, so the chosen folder is brought back into view
    // afterwards.
    connect(m_folders, &QAbstractItemModel::layoutChanged, this, [this] { revealFolder(); });
    // Once the user moves about in the tree, it stays where the user puts it.
    m_lbDirectory->installEventFilter(this);
    // Mouse presses and wheel turns arrive at the viewport, while key presses arrive at the view,
    // so both are watched.
    m_lbDirectory->viewport()->installEventFilter(this);
    connect(m_lbDirectory->verticalScrollBar(), &QScrollBar::sliderPressed, this, [this] { m_reveal = false; });
    connect(m_btOK, &QPushButton::clicked, this, &TfmChooseDir::accept);
    connect(m_btCancel, &QPushButton::clicked, this, &TfmChooseDir::reject);

    QString stored = m_settings.readProperty(kSection, QStringLiteral("lbDirectory.Directory"), QString()).toString();
    // A stored folder that no longer exists, or no stored folder at all, falls back to the home
    // folder.
    if (stored.isEmpty() || !QFileInfo(stored).isDir())
        stored = QDir::homePath();
    setFolder(stored);
    updatePreview();
    // OK holds the focus, so Enter accepts the restored folder at once.
    m_btOK->setFocus();
}

QCheckBox* TfmChooseDir::box(const char* name) const
{
    // Finds a type box by its object name; the constructor creates a box for every name in kTypes.
    return findChild<QCheckBox*>(QLatin1String(name));
}

void TfmChooseDir::fillDrives()
{
    // The mounted file systems stand for the drives: fixed, removable and optical media, each with its
    // label; pseudo file systems are left out.
    m_cbDrive->clear();
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        const QByteArray type = volume.fileSystemType();
        if (type == "tmpfs" || type == "devtmpfs" || type == "proc" || type == "sysfs" || type == "overlay" ||
            type == "squashfs" || type.startsWith("cgroup"))
            continue;
        // A named volume shows as its name with the mount point, for example Data (/mnt/data); an
        // unnamed volume shows the mount point alone.
        const QString label = volume.name().isEmpty() ? volume.rootPath()
                                                      : volume.name() + QStringLiteral(" (") + volume.rootPath() +
                                                            QLatin1Char(')');
        // The mount point is the item data that driveChosen and showFolder look up.
        m_cbDrive->addItem(label, volume.rootPath());
    }
    // The root is always offered; it is put first when no listed volume covers it.
    if (m_cbDrive->findData(QDir::rootPath()) < 0)
        m_cbDrive->insertItem(0, QDir::rootPath(), QDir::rootPath());
}

void TfmChooseDir::driveChosen(int index)
{
    const QString root = m_cbDrive->itemData(index).toString();
    if (!root.isEmpty())
        setFolder(root);
}

bool TfmChooseDir::eventFilter(QObject* watched, QEvent* event)
{
    // Any press, wheel turn or key in the tree ends the following. The event itself is never
    // consumed.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::KeyPress:
        m_reveal = false;
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TfmChooseDir::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The view has its shown size only now, so the chosen folder is revealed and centred again
    // here.
    revealFolder();
}

QString TfmChooseDir::folder() const
{
    return m_folder;
}

bool TfmChooseDir::setFolder(const QString& folder)
{
    // setFolder also rewrites the path box with the chosen folder.
    return chooseFolder(folder, true);
}

bool TfmChooseDir::chooseFolder(const QString& folder, bool showPath)
{
    const QFileInfo info(folder);
    // An empty text, or a path that is not a folder, returns false and leaves m_folder unchanged.
    if (folder.isEmpty() || !info.isDir())
        return false;
    // The path is made absolute and cleaned, so /home/a/../b/ becomes /home/b; this is the form
    // pathTyped compares against.
    const QString path = QDir::cleanPath(info.absoluteFilePath());
    const QModelIndex index = m_folders->index(path);
    // A folder the model cannot index is refused as well.
    if (!index.isValid())
        return false;
    m_folder = path;
    // A folder set by code restarts the following, which lasts until the user moves in the tree.
    m_reveal = true;
    revealFolder();
    showFolder(showPath);
    return true;
}

void TfmChooseDir::revealFolder()
{
    // There is nothing to do once the user has taken over, or before any folder is chosen.
    if (!m_reveal || m_folder.isEmpty())
        return;
    const QModelIndex index = m_folders->index(m_folder);
    if (!index.isValid())
        return;
    if (m_lbDirectory->currentIndex() != index) {
        // Not the user's choice: folderChosen leaves it alone.
        m_revealing = true;
        // setCurrentIndex emits currentChanged at once, which is why m_revealing is set around the
        // call.
        m_lbDirectory->setCurrentIndex(index);
        m_revealing = false;
    }
    // Every ancestor is expanded, so the path down to the folder is open.
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        m_lbDirectory->expand(parent);
    // The folder itself is expanded too, so its subfolders show.
    m_lbDirectory->expand(index);
    m_lbDirectory->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void TfmChooseDir::folderChosen()
{
    // The user picked a folder in the tree: it is the one OK scans.
    const QModelIndex current = m_lbDirectory->currentIndex();
    // Changes made by revealFolder, and an empty current item, are not the user's choice.
    if (m_revealing || !current.isValid())
        return;
    // The user's pick ends the following, so later loads do not move the tree.
    m_reveal = false;
    m_folder = m_folders->filePath(current);
    showFolder(true);
}

void TfmChooseDir::showFolder(bool showPath)
{
    if (showPath)
        m_edPath->setText(QDir::toNativeSeparators(m_folder));
    // The volume that holds the folder is the one shown in the drive box.
    const int drive = m_cbDrive->findData(QStorageInfo(m_folder).rootPath());
    if (drive >= 0)
        m_cbDrive->setCurrentIndex(drive);
    updatePreview();
}

bool TfmChooseDir::pathTyped(bool accepting)
{
    const QString typed = QDir::fromNativeSeparators(m_edPath->text().trimmed());
    // Text that already names the chosen folder, such as /home/b/ when the folder is /home/b, is
    // taken without choosing again.
    if (!typed.isEmpty() && QDir::cleanPath(typed) == m_folder)
        return true;
    // A path relative to nothing has no meaning here; "~" is the home folder as in a shell.
    QString path = typed;
    if (path == QLatin1String("~") || path.startsWith(QStringLiteral("~/")))
        path = QDir::homePath() + path.mid(1);
    // Only absolute paths are tried. While the user types, chooseFolder leaves the box text alone;
    // on accepting, it writes the cleaned path into the box.
    if (!path.isEmpty() && QDir::isAbsolutePath(path) && chooseFolder(path, accepting))
        return true;
    // Only accepting gives a warning; while typing, a path that is not yet a folder is passed over
    // without a word.
    if (accepting)
        Messages::warning(this, typed.isEmpty() ? TR("Choose the folder to scan.")
                                                : TR("The folder \"%1\" does not exist.").arg(m_edPath->text().trimmed()));
    return false;
}

QString TfmChooseDir::mask() const
{
    QString mask;
    for (const TypeBox& t : kTypes)
        if (box(t.name)->isChecked())
            mask += QStringLiteral("*.") + QLatin1String(t.extension) + QLatin1Char(';');
    // Each ticked type is followed by a semicolon, so avi and mkv give *.avi;*.mkv; and with none
    // ticked the mask is no.
    return mask.isEmpty() ? QStringLiteral("no") : mask;
}

void TfmChooseDir::updatePreview()
{
    // The chosen folder's own files of the ticked types, letter case aside, as the scan finds them there.
    m_lbListFile->clear();
    QStringList filters;
    for (const TypeBox& t : kTypes)
        if (box(t.name)->isChecked())
            filters << QStringLiteral("*.") + QLatin1String(t.extension);
    QStringList files;
    // The preview takes plain files only, hidden ones included, from this folder and not its
    // subfolders, sorted by name with case ignored.
    if (!filters.isEmpty() && !m_folder.isEmpty())
        files = QDir(m_folder).entryList(filters, QDir::Files | QDir::Hidden | QDir::System,
                                         QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    m_lbListFile->addItems(files);
    // An empty result gets a single note instead, and which note depends on whether any type is
    // ticked.
    if (files.isEmpty()) {
        auto* none = new QListWidgetItem(filters.isEmpty() ? TR("No file type is ticked.")
                                                           : TR("This folder holds no video file of the ticked types."),
                                         m_lbListFile);
        // The note gets no item flags and an italic font, which set it apart from file names.
        none->setFlags(Qt::NoItemFlags);
        QFont font = none->font();
        font.setItalic(true);
        none->setFont(font);
    }
}

TScanOptions TfmChooseDir::options() const
{
    TScanOptions o;
    // Every extension is passed with its box's state, ticked or not.
    for (const TypeBox& t : kTypes)
        o.setType(QLatin1String(t.extension), box(t.name)->isChecked());
    o.SubDirs = m_chFindDir->isChecked();
    return o;
}

void TfmChooseDir::storeSettings()
{
    for (const TypeBox& t : kTypes)
        m_settings.writeProperty(kSection, QLatin1String(t.name) + QStringLiteral(".Checked"), box(t.name)->isChecked());
    m_settings.writeProperty(kSection, QStringLiteral("chFindDir.Checked"), m_chFindDir->isChecked());
    // An empty folder is not written, so the folder stored earlier stays.
    if (!folder().isEmpty())
        m_settings.writeProperty(kSection, QStringLiteral("lbDirectory.Directory"), folder());
}

// A typed path that fails keeps the window open with a warning, and nothing is stored; settings
// are written only here, so Cancel keeps the earlier choices.
void TfmChooseDir::accept()
{
    // A path typed but not yet taken is the one scanned.
    if (!pathTyped(true) || folder().isEmpty())
        return;
    storeSettings();
    QDialog::accept();
}

} // namespace reelnook
