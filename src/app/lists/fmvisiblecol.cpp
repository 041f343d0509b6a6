/*
 * Shows one check box for each column of a DBGrid, and on closing sets which grid columns are
 * hidden from those boxes. The constructor walks the header in visual order. For each column it
 * captions a box with the model's title for the logical column there, and stores that logical
 * index in m_columns beside the box in m_checks. done then calls apply once, however the window is
 * closed.
 */
#include "app/lists/fmvisiblecol.h"

#include "app/dbgrid.h"
#include "app/uihelpers.h"
#include "common/i18n.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace reelnook {

TfmColumn::TfmColumn(DBGrid* grid, QWidget* parent) : QDialog(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("fmColumn"));
    m_captions.add(TRN("Select columns"), [this](const QString& t) { setWindowTitle(t); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("paHeader"));
    header->setMinimumHeight(designedPx(this, 51));
    auto* headerLayout = new QVBoxLayout(header);
    auto* line1 = new QLabel(header);
    line1->setObjectName(QStringLiteral("lbMove"));
    line1->setAlignment(Qt::AlignCenter);
    m_captions.text(line1, TRN("You can move the columns by the mouse."));
    auto* line2 = new QLabel(header);
    line2->setObjectName(QStringLiteral("lbRightButton"));
    line2->setAlignment(Qt::AlignCenter);
    m_captions.text(line2, TRN("(press and hold right button)"));
    headerLayout->addWidget(line1);
    headerLayout->addWidget(line2);
    layout->addWidget(header);

    m_sbColumn = new QScrollArea(this);
    m_sbColumn->setObjectName(QStringLiteral("sbColumn"));
    m_sbColumn->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sbColumn->setWidgetResizable(true);
    auto* inner = new QWidget;
    m_boxes = new QVBoxLayout(inner);
    m_boxes->setContentsMargins(designedPx(this, 15), designedPx(this, 5), designedPx(this, 15), designedPx(this, 5));
    m_boxes->setSpacing(designedPx(this, 2));
    // One box per column, in the order the grid shows them.
    const QHeaderView* titles = grid->horizontalHeader();
    // A grid with no model gives no boxes.
    const int count = grid->model() ? grid->model()->columnCount() : 0;
    for (int visual = 0; visual < count; ++visual) {
        // The boxes follow what the user sees: if the grid shows logical column 2 first, box 0
        // carries column 2's title and m_columns[0] is 2.
        const int logical = titles->logicalIndex(visual);
        auto* box = new QCheckBox(inner);
        box->setObjectName(QStringLiteral("chColumn%1").arg(visual));
        box->setText(grid->model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString());
        // A box starts ticked exactly when its column is shown now.
        box->setChecked(!grid->isColumnHidden(logical));
        m_boxes->addWidget(box);
        m_checks << box;
        m_columns << logical;
    }
    // The stretch keeps a few boxes together at the top of the scroll area.
    m_boxes->addStretch(1);
    m_sbColumn->setWidget(inner);
    layout->addWidget(m_sbColumn, 1);

    auto* bottom = new QWidget(this);
    bottom->setMinimumHeight(designedPx(this, 33));
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(4, 4, 8, 4);
    bottomLayout->addStretch(1);
    auto* btOK = new QPushButton(bottom);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    m_captions.add(TRN("OK"), [btOK](const QString& t) { btOK->setText(t); });
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    bottomLayout->addWidget(btOK);
    layout->addWidget(bottom);

    m_captions.apply();
    // The designed size, wider where the header's text in the interface language needs it.
    const int margins = headerLayout->contentsMargins().left() + headerLayout->contentsMargins().right();
    const int textWidth = qMax(line1->sizeHint().width(), line2->sizeHint().width()) + margins;
    // The width is the larger of 220 design units and the header text's width plus margins; the
    // height is fixed at 289 design units.
    setFixedSize(qMax(designedPx(this, 220), textWidth), designedPx(this, 289));
}

void TfmColumn::apply()
{
    // Box i and m_columns[i] name the same column, so the grid's current column order does not
    // matter here.
    for (int i = 0; i < m_checks.size(); ++i)
        m_grid->setColumnHidden(m_columns[i], !m_checks[i]->isChecked());
}

void TfmColumn::done(int result)
{
    // "OK", the close box and Escape all close it: the boxes are applied alike.
    if (!m_applied) {
        // m_applied stops a second call to done from applying the boxes again.
        m_applied = true;
        apply();
    }
    QDialog::done(result);
}

void TfmColumn::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        m_captions.apply();
    QDialog::changeEvent(event);
}

} // namespace reelnook
