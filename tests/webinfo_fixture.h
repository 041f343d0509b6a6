// What the window tests of movie data from web sites share: a catalogue with a disk, the movie panel over
// its movies, the messages caught, the secret stores kept in memory, and a driver of the modal windows as
// they open. The movie sites answer from a server on 127.0.0.1 (helpers/httpserver.h).
#pragma once

#include "app/messages.h"
#include "app/moviepanel.h"
#include "catalogue/datamodule.h"
#include "helpers/testenv.h"
#include "webinfo/secretstore.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

namespace reelnook::test {

// Drives the modal windows as they open: step is called with each window that becomes modal.
class ModalDriver : public QObject
{
public:
    std::function<void(QWidget*)> step;
    ModalDriver()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != m_last && step) {
                m_last = modal;
                step(modal);
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
    QPointer<QWidget> m_last;
};

struct WebInfoFixture
{
    TestEnv env;
    TdmSource dm;
    std::unique_ptr<TMoviePanel> panel;
    QStringList messages;
    QString storedPassword; // the proxy's, in the secret store
    QString storedKey;      // The Movie Database's, in the secret store

    // A new catalogue with the disk "Disk" and the given [WebInfo] settings (the settings file read first
    // when asked).
    WebInfoFixture(const QList<std::pair<QString, QString>>& webInfo, bool readSettingsFile = false)
    {
        if (readSettingsFile)
            dm.settings().load(env.settingsFile());
        dm.openCatalogue(env.newCatalogue());
        for (const auto& [key, value] : webInfo)
            dm.settings().writeString(QStringLiteral("WebInfo"), key, value);
        dm.tbDisks->insert();
        dm.tbDisks->setFieldValue(QStringLiteral("Name"), QStringLiteral("Disk"));
        dm.tbDisks->post();
        Messages::setHandler({[this](QWidget*, const QString& t) { messages << t; },
                              [](QWidget*, const QString&) { return true; },
                              [this](QWidget*, const QString& t) { messages << t; },
                              [this](QWidget*, const QString& t) { messages << t; }});
        proxysecret::setBackend({[this]() -> std::optional<QString> { return storedPassword; },
                                 [this](const QString& p) {
                                     storedPassword = p;
                                     return true;
                                 }});
        tmdbsecret::setBackend({[this]() -> std::optional<QString> { return storedKey; },
                                [this](const QString& k) {
                                    storedKey = k;
                                    return true;
                                }});
    }
    ~WebInfoFixture()
    {
        Messages::setHandler({});
        proxysecret::setBackend({});
        tmdbsecret::setBackend({});
    }
    // Shows the movie panel over the disk's movies (once they are added).
    void showPanel()
    {
        panel = std::make_unique<TMoviePanel>(dm);
        panel->setDisksPageShown(true);
    }
};

} // namespace reelnook::test
