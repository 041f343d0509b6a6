#include "app/moviepanel.h"

#include "app/dbgrid.h"
#include "catalogue/datamodule.h"
#include "common/i18n.h"

#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace reelnook {

TMoviePanel::TMoviePanel(TdmSource& dm, QWidget* parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("paMovies"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Vertical, this);
    m_grMovies = new DBGrid(QStringLiteral("grMovies"), split);
    m_grMovies->bind(dm.tbMovies, {{QStringLiteral("NameMain"), QStringLiteral("Title"), 253},
                                   {QStringLiteral("Genres"), QStringLiteral("Genres"), 183, true}});
    m_pcFilms = new QTabWidget(split);
    m_pcFilms->setObjectName(QStringLiteral("pcFilms"));
    m_pcFilms->setMinimumHeight(290);
    split->addWidget(m_grMovies);
    split->addWidget(m_pcFilms);
    layout->addWidget(split);
    connect(m_grMovies, &DBGrid::gotFocus, this, [this] { emit dataSourceFocused(m_dm.dsMovies); });
    connect(m_grMovies, &DBGrid::errorOccurred, this, &TMoviePanel::errorOccurred);
    retranslate();
}

void TMoviePanel::refillLists() {}
void TMoviePanel::RefillCompanyList() {}
void TMoviePanel::RefillProducerList() {}
void TMoviePanel::resetSort()
{
    m_grMovies->dataModel()->setSortColumn(0);
}
void TMoviePanel::sendName() {}
void TMoviePanel::setDisksPageShown(bool) {}

void TMoviePanel::setMoviesMenu(QMenu* menu)
{
    m_grMovies->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grMovies, &QWidget::customContextMenuRequested, menu,
            [this, menu](const QPoint& p) { menu->popup(m_grMovies->viewport()->mapToGlobal(p)); });
}

void TMoviePanel::retranslate()
{
    m_grMovies->dataModel()->setTitles({TR("Title"), TR("Genres")});
}

} // namespace reelnook
