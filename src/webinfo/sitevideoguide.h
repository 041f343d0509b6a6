#pragma once

#include "webinfo/site.h"

#include <QList>

namespace reelnook {

// The first site reader, "Videoguide". Every marker is Windows-1251 text, and every position, cut and
// removal is that of funcStr (Pos, Copy, Delete).
class TSiteVideoGuide : public TSite
{
public:
    // At most this many script redirects are followed in one fetch.
    static constexpr int kMaxScriptRedirects = 5;

    // baseAddress: "http://", the site's host and a final "/" (a missing final "/" is added).
    explicit TSiteVideoGuide(const QByteArray& baseAddress);

    QByteArray SearchAddress() const override;
    QByteArray BaseAddress() const override { return m_base; }
    void ReadAddress(const QByteArray& address) override;
    void SaveDirector(TApplyContext& c) override;

    // Open to the tests.
    static int FindLine(const QByteArray& marker, const QList<QByteArray>& lines, int start);
    static QByteArray TextFrom(const QByteArray& text, const QByteArray& marker);

private:
    void FollowRedirect(const QByteArray& pageText);
    void ParseMainList(const QList<QByteArray>& lines, int& i);
    void ParseReleaseTable(const QByteArray& t);
    void ParseFilmCard(const QList<QByteArray>& lines);
    void ParseReleaseCard(const QList<QByteArray>& lines);
    void LoadPictureFrom(QByteArray line);

    QByteArray m_base;
    int m_redirects = 0;
};

} // namespace reelnook
