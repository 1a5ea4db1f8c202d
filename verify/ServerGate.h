#pragma once
// A check run's rules for the servers its requests reach, each the address and port connected
// to, whatever name or route led there: the places its requests hold there, how many it takes
// at once, which of its pages are stuck, whether a row it refused is asked again, and the rows
// that wait for its room. The run asks it under a lock of its own. The time comes from the clock
// it is given, so each rule can be tried on a clock of the caller's.

#include <QByteArray>
#include <QHash>

#include <chrono>
#include <functional>
#include <vector>

class CServerGate final
{
public:
    using Clock = std::chrono::steady_clock;
    using Duration = Clock::duration;
    using TimePoint = Clock::time_point;

    // The place a request holds at a server while it is under way there.
    struct SPlace
    {
        int server = -1; // none
        TimePoint since;
        size_t others = 0; // the run's other requests there when it was taken
        size_t taken = 0;  // the server's places taken until this one
    };

    // What came back for a request.
    enum class EAnswer
    {
        Page,    // an answer that was no refusal
        Refusal, // a 429 or 503 that is the row's verdict
        Failure, // no answer: the connection or the transfer failed
    };

    // bound: the most requests of the run a server has under way, besides as many stuck ones.
    explicit CServerGate(size_t bound, std::function<TimePoint()> clock = &Clock::now);

    TimePoint Now() const { return m_clock(); }
    int ServerId(const QByteArray& address, int port);

    // A request may go to the server now; else the server is marked as having turned one away.
    bool HasRoom(int server);
    // When a page turns stuck at a server that turned a row away, and so may make room there;
    // max when none will.
    TimePoint NextRoom() const;
    // The place moves to the server (its room asked first), and the one it held is given back;
    // true when that made room where a row found none.
    bool Take(SPlace& place, int server);
    // The place is given back; true when that made room where a row found none.
    bool Leave(SPlace& place);

    // The request at the place had its answer, or failed, its row under way for rowTook.
    // True when the run's pages have just been timed for the first time: pages under way may
    // now count as stuck.
    bool Answered(const SPlace& place, Duration rowTook, EAnswer answer);
    // A 429 or 503 (status) to the request at the place: true when its row is to be asked again
    // (retries counted), false when the refusal is the row's verdict.
    bool Refused(const SPlace& place, int status, int& retries);
    bool IsDown(int server) const { return m_servers[size_t(server)].down; }
    size_t Allowance(int server) const { return m_servers[size_t(server)].allowance; }

    // A row that waits, until notBefore and the server's room, to be sent there again.
    void Park(quint64 row, int server, TimePoint notBefore);
    // A waiting row that may go now, its place taken at its server; else false, with wake set
    // earlier to when one may.
    bool TakeParked(quint64* row, SPlace& place, TimePoint* wake);
    bool HasParked() const { return !m_parked.empty(); }

    // A row under way since started is stuck from then on: it holds back no other. Never while
    // the run's pages have no times yet.
    TimePoint StuckAt(TimePoint started) const;
    // How long a server's pages run before it counts as held by them, so that its rows read ahead
    // no longer count as waiting.
    Duration HeldAge() const;

    // The rows read ahead, by their host name's hash: the server the name led to last (-1: not
    // known), and the rows as they are read ahead, started and ended.
    int GuessServer(size_t host) const;
    void SetNameServer(size_t host, int server);
    void NoteAhead(size_t host);
    void NoteStarted(size_t host);
    void NoteEnded(size_t host);
    // The rows read ahead whose server takes no more for a while: its places held by pages that
    // ran HeldAge, or its allowance lowered.
    size_t RowsHeld();

private:
    struct SServer
    {
        std::vector<TimePoint> started;  // of the places held there, in that order
        size_t allowance = 0;            // the bound until it refuses
        size_t taken = 0;                // places ever taken there
        size_t ahead = 0;                // rows read ahead whose name leads there
        bool turnedAway = false;         // a row found no room: a place freed there says so
        bool down = false;               // it answered a lone request at an allowance of one with 503
        size_t calm = 0;                 // answers since its allowance last moved
        size_t patience = 1;             // rounds of answers before it climbs again
        size_t climbedTo = 0;            // the allowance it last climbed to
        std::vector<Duration> durations; // of its pages that ended last
        size_t nextDuration = 0;
        Duration stuck = Duration::max(); // a page there this old is stuck; max: none is
    };
    struct SName
    {
        size_t ahead = 0;
        size_t underWay = 0;
        int server = -1;
    };
    struct SParked
    {
        quint64 row = 0;
        int server = -1;
        TimePoint notBefore;
    };

    std::function<TimePoint()> m_clock;
    size_t m_nBound = 1;
    std::vector<SServer> m_servers;     // by id
    QHash<QByteArray, int> m_serverIds; // "address:port" to id
    QHash<size_t, SName> m_names;       // of the rows read ahead or under way
    std::vector<int> m_turnedAway;      // the servers whose turnedAway is set
    std::vector<SParked> m_parked;      // in the order they came
    std::vector<Duration> m_durations;  // of the run's rows that ended last
    size_t m_nNextDuration = 0;
    Duration m_stuck = Duration::max(); // a row under way this long is stuck; max: none is
};

namespace kestro::verify {

// How long a page runs before it counts as stuck, from the times the pages took: several times
// their median, the median held within sane bounds.
std::chrono::steady_clock::duration StuckAge(std::vector<std::chrono::steady_clock::duration> durations);

} // namespace kestro::verify
