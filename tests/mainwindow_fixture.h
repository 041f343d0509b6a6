#pragma once

// Shared pieces of the main window tests: the program's messages taken instead of message boxes, a
// hand on the next modal dialog, one run of the program on the test's settings, and a sample catalogue.

#include "app/application.h"
#include "app/messages.h"
#include "app/fmmain.h"
#include "catalogue/datamodule.h"
#include "catalogue/paths.h"
#include "helpers/testenv.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace reelnook::test {

// Errors, warnings and questions the window would have shown; questions are answered with answer.
struct MessageLog
{
    QStringList errors;
    QStringList questions;
    QStringList warnings;
    QStringList informations;
    bool answer = true;

    MessageLog()
    {
        Messages::setHandler({[this](QWidget*, const QString& text) { errors << text; },
                              [this](QWidget*, const QString& text) {
                                  questions << text;
                                  return answer;
                              },
                              [this](QWidget*, const QString& text) { warnings << text; },
                              [this](QWidget*, const QString& text) { informations << text; }});
    }
    ~MessageLog() { Messages::setHandler({}); }
};

// Runs act on the next modal dialog of class D once it is up.
template <class D> void onNextDialog(std::function<void(D*)> act)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(dialog);
        }
    });
    poll->start();
}

// One run of the program: the data module with the settings file of the test's home, and the main
// window shown until its first showing has opened a catalogue (or given up).
struct ProgramRun
{
    std::unique_ptr<TdmSource> dm;
    std::unique_ptr<TfmDisks> window;

    bool start()
    {
        dm = std::make_unique<TdmSource>();
        dm->settings().load(AppPaths::settingsFile());
        window = std::make_unique<TfmDisks>(*dm);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            return false;
        return QTest::qWaitFor([this] { return window->isStarted(); });
    }

    // Closes the window as the user would and writes the settings file, as the program does at exit.
    bool stop()
    {
        const bool closed = window->close();
        window.reset();
        dm->settings().save();
        dm.reset();
        return closed;
    }

    TfmDisks& w() { return *window; }
};

// The sample collection, written through the data module as the program writes it:
//   Nr 1 "Alpha disk", TDK, CD, Movies, at home, with "First movie" and "Second movie";
//   Nr 2 "Beta disk", Verbatim, DVD, Cartoons, lent to Peter, with "Third movie";
//   Nr 3 "Gamma disk", Maxell, CD, Series, at home, without movies.
// Friends: Peter and Anna.
inline void fillSample(const QString& path)
{
    TdmSource dm;
    dm.openCatalogue(path);
    for (const char* friendName : {"Peter", "Anna"}) {
        dm.tbFamily->insert();
        dm.tbFamily->setFieldValue(QStringLiteral("FIO"), QLatin1String(friendName));
        dm.tbFamily->post();
    }
    struct Disk
    {
        int number;
        const char* name;
        const char* firm;
        const char* type;
        const char* category;
        const char* family;
        QStringList movies;
    };
    const Disk disks[] = {
        {1,
         "Alpha disk",
         "TDK",
         "CD",
         "Movies",
         nullptr,
         {QStringLiteral("First movie"), QStringLiteral("Second movie")}},
        {2, "Beta disk", "Verbatim", "DVD", "Cartoons", "Peter", {QStringLiteral("Third movie")}},
        {3, "Gamma disk", "Maxell", "CD", "Series", nullptr, {}},
    };
    for (const Disk& d : disks) {
        TDataSet* t = dm.tbDisks;
        t->insert();
        t->setFieldValue(QStringLiteral("Number"), d.number);
        t->setFieldValue(QStringLiteral("Name"), QLatin1String(d.name));
        t->setFieldValue(QStringLiteral("Firm"), QLatin1String(d.firm));
        t->setFieldValue(QStringLiteral("TypeDisk"), QLatin1String(d.type));
        t->setFieldValue(QStringLiteral("Category"), QLatin1String(d.category));
        t->post();
        if (d.family) {
            t->edit();
            t->setFieldValue(QStringLiteral("Family"), QLatin1String(d.family));
            t->post();
        }
        for (const QString& title : d.movies) {
            dm.tbMovies->insert();
            dm.tbMovies->setFieldValue(QStringLiteral("NameMain"), title);
            dm.tbMovies->post();
        }
    }
}

// One run of the program on the sample collection, with the messages taken.
struct SampleRun
{
    TestEnv env;
    MessageLog log;
    ProgramRun run;

    SampleRun() { fillSample(env.newCatalogue(QStringLiteral("sample"))); }
    bool start() { return run.start(); }
    bool stop() { return run.stop(); }
    TfmDisks& w() { return run.w(); }
    TdmSource& dm() { return *run.dm; }
};

// Every disk name of a catalogue file, in Number order, read by a data module of its own.
inline QStringList diskNames(const QString& path)
{
    TdmSource dm;
    dm.openCatalogue(path);
    QStringList names;
    for (int row = 0; row < dm.tbDisks->recordCount(); ++row)
        names << dm.tbDisks->value(row, QStringLiteral("Name")).toString();
    return names;
}

} // namespace reelnook::test
