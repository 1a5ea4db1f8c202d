#pragma once
// Verifies one bookmark over HTTP: normalises its address, requests the page, decides whether
// the bookmark is valid (status 200) and whether the page changed since the stored check, and
// collects the page data; then runs the bookmark's actions. One checker serves a whole run on
// the check thread.

#include "platform/http/HttpClient.h"
#include "verify/CheckActions.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <ctime>

struct SProxySettings
{
    bool use = false;
    QString server;
    int port = 80;
    QString user;
    QString password;
};

struct SUrlCheckInput
{
    QString address;
    bool addressUpdate = false;
    bool titleUpdate = false;
    bool needsAuth = false;
    QString loginName;
    QString loginPassword;
    int docLength = 0;            // as stored
    std::time_t lastModified = 0; // as stored; 0 when never seen
    SCheckActionSettings actions;
    SProxySettings proxy;
};

struct SUrlCheckResult
{
    bool valid = false;
    bool changed = false;
    bool aborted = false; // the check was stopped: no action runs for it
    int errorCode = 0;    // 0, 600-604 or the HTTP status of a failed request
    QString reason;       // why a request failed, beside its status text
    QString address;      // normalised; the page address when address update is on and the check succeeded
    QString newName;      // the page title when title update is on
    QString pageTitle;
    QString pageAddress; // where the request ended, after redirects
    QString pageDescription;
    QString pageKeywords;
    QString docType;
    int docLength = 0;
    std::time_t lastModified = 0;
    QByteArray pageText;   // the body kept for the download action
    QStringList actionLog; // what the actions could not do
};

inline constexpr const char* kCheckerUserAgent = "Mozilla/4.0 (compatible; MSIE 5.5; Windows 98)";

// Error codes of the checker itself.
inline constexpr int kCheckErrorClose = 600;
inline constexpr int kCheckErrorAddress = 601;
inline constexpr int kCheckErrorSession = 602;
inline constexpr int kCheckErrorConnection = 603;
inline constexpr int kCheckErrorRequest = 604;

class CUrlChecker final
{
public:
    // actions may be null: no box, sound or mail then.
    CUrlChecker(IHttpClient& client, ICheckActions* actions);
    CUrlChecker(const CUrlChecker&) = delete;
    CUrlChecker& operator=(const CUrlChecker&) = delete;

    void SetLimits(const SHttpLimits& limits) { m_limits = limits; }
    void SetAbortFlag(const std::atomic<bool>* abort) { m_pAbort = abort; }

    // True when the page was fetched whole with status 200. Runs the actions at its end.
    bool Check(const SUrlCheckInput& input);
    // Check in two steps, so that several pages can be fetched at once and their actions still
    // run one after the other: Fetch runs no action, RunActions runs those of the last fetch.
    bool Fetch(const SUrlCheckInput& input);
    void RunActions();
    // Fetch in two halves, so that a run can send the requests of several checkers together:
    // BeginFetch gives the request to send (false: the check failed before one, see the result),
    // EndFetch takes its response.
    bool BeginFetch(const SUrlCheckInput& input, SHttpRequest* request);
    bool EndFetch(SHttpResult response);
    const SUrlCheckResult& GetResult() const { return m_result; }
    // Lets the page's bytes go once no download action will want them.
    void ReleasePageText() { m_result.pageText = QByteArray(); }
    QString GetStatusText() const;
    // The status text of a failed check with its reason, and the lines of actions that failed.
    QString GetLogText() const;

private:
    void Reset();
    // The response's verdict.
    bool OpenRequest(SHttpResult* response);
    bool ParseUrl(QByteArray* url);
    SHttpRequest BuildRequest(const QByteArray& url) const;
    void AnalyzeHeaders(const SHttpResult& response);
    void ReadContent(const SHttpResult& response);
    void Download();
    bool Fail(int code, const QString& reason = {});

    IHttpClient& m_client;
    ICheckActions* m_pActions = nullptr;
    SHttpLimits m_limits;
    const std::atomic<bool>* m_pAbort = nullptr;
    SUrlCheckInput m_input;
    SUrlCheckResult m_result;
    QString m_strServer; // of the normalised address
};

namespace kestro::verify {

// Leading and trailing white space goes; an address without "http://" or "https://" in front
// gets "http://" after up to two leading slashes are removed. False for an empty address.
bool NormalizeUrl(QString& address);
// The server whose page the address names, as "host:port" (the port the scheme implies when
// none is written); empty when a check of it would send no request.
QString RequestHost(const QString& address);
// The text of an error code; empty for a code not in the table (0 and 600 included).
QString StatusText(int code);
// A page title as a bookmark name (and the page's keywords and description alike): character
// entities decoded, control characters, white space and line breaks collapsed to single blanks,
// trimmed.
QString CleanTitle(const QString& title);
// "<dir>/<host><time>.htm", the host reduced to letters, digits, '.' and '-'; with a counter
// before ".htm" when that name is taken.
QString DownloadFileName(const QString& directory, const QString& host, std::time_t now, int counter);

} // namespace kestro::verify
