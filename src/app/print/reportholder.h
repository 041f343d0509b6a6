#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace reelnook {

class TdmSource;
class TfmPreview;

// The common ground of the two printouts (TfmCover, TfmReportDisk), kept by the print commands for the
// whole run: each reads its query again, prepares its pages and shows them in the print preview,
// modal to the window.
class TReportHolder : public QObject
{
    Q_OBJECT
public:
    TReportHolder(TdmSource& dm, QWidget* window);
    ~TReportHolder() override;

    // Saves what is typed into a disk or a movie, then shows the preview until the user closes it. An
    // error of reading or preparing is thrown and no preview opens.
    void ShowReport();
    // How the preview is shown: modally by default; tests take it here.
    std::function<void(TfmPreview& preview)> showPreview;

protected:
    virtual TfmPreview* prepare() = 0;
    // The printer of this printout: the one the user chose last time during this run.
    QPrinter* printer();

    TdmSource& m_dm;
    QWidget* m_window;

private:
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace reelnook
