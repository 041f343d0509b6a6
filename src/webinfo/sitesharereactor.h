#pragma once

#include "webinfo/site.h"

#include <QList>

namespace reelnook {

// The second site reader, "Sharereactor". Markers are compared exactly; positions and cuts are those of
// funcStr (Pos, Copy, Delete).
class TSiteSharereactor : public TSite
{
public:
    // siteAddress: "http://" and the site's host, without a final "/" (a final "/" is dropped).
    explicit TSiteSharereactor(const QByteArray& siteAddress);

    QByteArray SearchAddress() const override;
    // The empty text: every address this reader hands on is complete.
    QByteArray BaseAddress() const override { return {}; }
    void ReadAddress(const QByteArray& address) override;

    QByteArray SiteAddress() const { return m_site; }
    static int FindLineExact(const QByteArray& marker, const QList<QByteArray>& lines, int start);

private:
    void ParseResults(const QList<QByteArray>& lines, int i);
    void ParseCard(const QList<QByteArray>& lines);

    QByteArray m_site;
};

} // namespace reelnook
