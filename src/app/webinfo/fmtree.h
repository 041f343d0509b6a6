#pragma once

#include "app/captions.h"
#include "webinfo/httpclient.h"
#include "webinfo/site.h"

#include <QDialog>
#include <QStringList>

class QPushButton;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace reelnook {

// "Info from Internet", the pick window: the movies a site found, under their
// headings, in the tree TreeView1; the status bar shows the address of the selected movie. It owns the
// HTTP client that every request of the fetch goes through. Made for one fetch.
class TfmPickTree : public QDialog, public TPickList
{
    Q_OBJECT
public:
    explicit TfmPickTree(QWidget* parent = nullptr);

    // TPickList
    THttpClient& http() override { return IdHTTP; }
    void ClearNodes() override;
    void AddNode(const QString& caption, const QByteArray& address) override;
    bool Pick(QByteArray& address) override;

    QTreeWidget* TreeView1() const { return m_tree; }
    QPushButton* btOK() const { return m_btOK; }
    QPushButton* btCancel() const { return m_btCancel; }
    QStatusBar* StatusBar() const { return m_status; }
    // The text of the status bar's panel.
    QString statusText() const;
    // An empty list shows no message box of its own: the window that asked says "No movie found".
    void setQuietWhenEmpty(bool quiet) { m_quietWhenEmpty = quiet; }
    // Whether the last Pick found the list empty.
    bool foundNothing() const { return m_foundNothing; }

private:
    void TreeView1Change();
    void changeEvent(QEvent* event) override;

    THttpClient IdHTTP;
    QList<QByteArray> FAddresses;
    QTreeWidgetItem* FGroup = nullptr;
    QTreeWidget* m_tree;
    QPushButton* m_btOK;
    QPushButton* m_btCancel;
    QStatusBar* m_status;
    class QLabel* m_panel;
    TCaptions m_captions;
    bool m_quietWhenEmpty = false;
    bool m_foundNothing = false;
};

} // namespace reelnook
