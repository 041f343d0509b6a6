#include "app/media/fmchoosedir.h"

#include "catalogue/settings.h"
#include "common/i18n.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace reelnook {

namespace {

const QString kSection = QStringLiteral("fmChooseDir");

// The type boxes in the order the preview mask lists them, with their mask and the initial state.
struct TypeBox
{
    const char* name;
    const char* mask;
    bool initial;
};
constexpr TypeBox kTypes[] = {
    {"chAvi", "*.avi;", true}, {"chMPG", "*.mpg;", true}, {"chMpeg", "*.mpeg;", false},
    {"chMp4", "*.mp4;", false}, {"chVOB", "*.vob;", false}, {"chDat", "*.dat;", true},
};

} // namespace

TfmChooseDir::TfmChooseDir(TSettings& settings, QWidget* parent) : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("fmChooseDir"));
    m_captions.add(TRN("Indicate initial searching path"), [this](const QString& t) { setWindowTitle(t); });

    m_cbDrive = new QComboBox(this);
    m_cbDrive->setObjectName(QStringLiteral("cbDrive"));
    m_folders = new QFileSystemModel(this);
    m_folders->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_folders->setRootPath(QDir::rootPath());
    m_lbDirectory = new QTreeView(this);
    m_lbDirectory->setObjectName(QStringLiteral("lbDirectory"));
    m_lbDirectory->setModel(m_folders);
    for (int c = 1; c < m_folders->columnCount(); ++c)
        m_lbDirectory->hideColumn(c);
    m_lbDirectory->header()->hide();
    m_lbDirectory->setMinimumSize(260, 260);

    m_files = new QFileSystemModel(this);
    m_files->setFilter(QDir::Files | QDir::Hidden | QDir::System);
    m_files->setNameFilterDisables(false);
    m_lbListFile = new QListView(this);
    m_lbListFile->setObjectName(QStringLiteral("lbListFile"));
    m_lbListFile->setModel(m_files);
    m_lbListFile->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lbListFile->setMinimumWidth(200);

    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("gbSettings"));
    m_captions.add(TRN("Settings"), [group](const QString& t) { group->setTitle(t); });
    auto makeBox = [&](const char* name, QCheckBox*& box) {
        box = new QCheckBox(group);
        box->setObjectName(QLatin1String(name));
        return box;
    };
    makeBox("chAvi", m_chAvi)->setText(QStringLiteral("*.avi"));
    makeBox("chMpeg", m_chMpeg)->setText(QStringLiteral("*.mpeg"));
    makeBox("chDat", m_chDat)->setText(QStringLiteral("*.dat"));
    makeBox("chMp4", m_chMp4)->setText(QStringLiteral("*.mp4"));
    makeBox("chMPG", m_chMPG)->setText(QStringLiteral("*.mpg"));
    makeBox("chVOB", m_chVOB)->setText(QStringLiteral("*.vob"));
    makeBox("chFindDir", m_chFindDir);
    m_captions.add(TRN("Search in subdirectories"), [this](const QString& t) { m_chFindDir->setText(t); });
    auto* warning = new QLabel(group);
    warning->setObjectName(QStringLiteral("lbWarning"));
    warning->setWordWrap(true);
    m_captions.text(warning, TRN("Warning! Searching in subdirectories can take too much time."));
    auto* types = new QGridLayout;
    types->addWidget(m_chAvi, 0, 0);
    types->addWidget(m_chMpeg, 0, 1);
    types->addWidget(m_chDat, 0, 2);
    types->addWidget(m_chMp4, 1, 0);
    types->addWidget(m_chMPG, 1, 1);
    types->addWidget(m_chVOB, 1, 2);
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
    m_chFindDir->setChecked(m_settings.readProperty(kSection, QStringLiteral("chFindDir.Checked"), false).toBool());
    for (const TypeBox& t : kTypes)
        connect(box(t.name), &QCheckBox::toggled, this, &TfmChooseDir::updatePreview);

    fillDrives();
    connect(m_cbDrive, &QComboBox::activated, this, &TfmChooseDir::driveChosen);
    connect(m_lbDirectory->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfmChooseDir::folderChosen);
    connect(m_btOK, &QPushButton::clicked, this, &TfmChooseDir::accept);
    connect(m_btCancel, &QPushButton::clicked, this, &TfmChooseDir::reject);

    QString stored = m_settings.readProperty(kSection, QStringLiteral("lbDirectory.Directory"), QString()).toString();
    if (stored.isEmpty() || !QFileInfo(stored).isDir())
        stored = QDir::homePath();
    setFolder(stored);
    updatePreview();
    m_btOK->setFocus();
}

QCheckBox* TfmChooseDir::box(const char* name) const
{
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
        const QString label = volume.name().isEmpty() ? volume.rootPath()
                                                      : volume.name() + QStringLiteral(" (") + volume.rootPath() +
                                                            QLatin1Char(')');
        m_cbDrive->addItem(label, volume.rootPath());
    }
    if (m_cbDrive->findData(QDir::rootPath()) < 0)
        m_cbDrive->insertItem(0, QDir::rootPath(), QDir::rootPath());
}

void TfmChooseDir::driveChosen(int index)
{
    const QString root = m_cbDrive->itemData(index).toString();
    if (!root.isEmpty())
        setFolder(root);
}

QString TfmChooseDir::folder() const
{
    const QModelIndex current = m_lbDirectory->currentIndex();
    return current.isValid() ? m_folders->filePath(current) : QString();
}

void TfmChooseDir::setFolder(const QString& folder)
{
    const QModelIndex index = m_folders->index(QDir::cleanPath(folder));
    if (!index.isValid())
        return;
    m_lbDirectory->setCurrentIndex(index);
    m_lbDirectory->scrollTo(index);
    m_lbDirectory->expand(index);
    // The volume that holds the folder is the one shown in the drive box.
    const QString root = QStorageInfo(folder).rootPath();
    const int drive = m_cbDrive->findData(root);
    if (drive >= 0)
        m_cbDrive->setCurrentIndex(drive);
    folderChosen();
}

void TfmChooseDir::folderChosen()
{
    const QString chosen = folder();
    if (chosen.isEmpty())
        return;
    m_files->setRootPath(chosen);
    m_lbListFile->setRootIndex(m_files->index(chosen));
}

QString TfmChooseDir::mask() const
{
    QString mask;
    for (const TypeBox& t : kTypes)
        if (box(t.name)->isChecked())
            mask += QLatin1String(t.mask);
    return mask.isEmpty() ? QStringLiteral("no") : mask;
}

void TfmChooseDir::updatePreview()
{
    QStringList filters;
    for (const QString& part : mask().split(QLatin1Char(';'), Qt::SkipEmptyParts))
        filters << part;
    m_files->setNameFilters(filters);
}

TScanOptions TfmChooseDir::options() const
{
    TScanOptions o;
    o.Avi = m_chAvi->isChecked();
    o.Mpg = m_chMPG->isChecked();
    o.Mpeg = m_chMpeg->isChecked();
    o.Mp4 = m_chMp4->isChecked();
    o.Dat = m_chDat->isChecked();
    o.Vob = m_chVOB->isChecked();
    o.SubDirs = m_chFindDir->isChecked();
    return o;
}

void TfmChooseDir::storeSettings()
{
    for (const TypeBox& t : kTypes)
        m_settings.writeProperty(kSection, QLatin1String(t.name) + QStringLiteral(".Checked"), box(t.name)->isChecked());
    m_settings.writeProperty(kSection, QStringLiteral("chFindDir.Checked"), m_chFindDir->isChecked());
    if (!folder().isEmpty())
        m_settings.writeProperty(kSection, QStringLiteral("lbDirectory.Directory"), folder());
}

void TfmChooseDir::accept()
{
    if (folder().isEmpty())
        return;
    storeSettings();
    QDialog::accept();
}

} // namespace reelnook
