#include "verify/ServerGate.h"

#include <algorithm>

namespace {

// A page under way several times as long as the pages it is measured against take (their
// median of late) is stuck. The median is held within these bounds, so that pages that fail at
// once do not make every other page stuck, and the age is never capped below it.
constexpr std::chrono::milliseconds kMedianLeast{20};
constexpr std::chrono::milliseconds kMedianMost{30000};
constexpr int kStuckTimes = 4;
constexpr size_t kDurationsKept = 64;
// The run's rows are timed once this many have ended: the first pages may all come quickly
// over one connection kept alive, and would make every slower page stuck.
constexpr size_t kRunDurationsFirst = 32;
// A server's own pages are timed once this many have ended there.
constexpr size_t kServerDurationsFirst = 8;
// A row refused under the run's load is asked again at most this often.
constexpr int kMostRetries = 8;
// A server that refuses again right after its allowance climbed waits for twice as many
// answers before the next climb, up to this many.
constexpr size_t kMostPatience = 64;

// The duration is kept among the last few; true when the stuck age is to be worked out anew:
// every few durations once there are enough, the median barely moved by stuck pages.
bool Keep(std::vector<CServerGate::Duration>& durations, size_t& next, CServerGate::Duration duration,
          size_t first)
{
    if (durations.size() < kDurationsKept)
        durations.push_back(duration);
    else
        durations[next] = duration;
    next = (next + 1) % kDurationsKept;
    return durations.size() >= first && next % 8 == 0;
}

} // namespace

namespace kestro::verify {

std::chrono::steady_clock::duration StuckAge(std::vector<std::chrono::steady_clock::duration> durations)
{
    if (durations.empty())
        return std::chrono::seconds(1);
    auto middle = durations.begin() + std::ptrdiff_t(durations.size() / 2);
    std::nth_element(durations.begin(), middle, durations.end());
    return std::clamp<std::chrono::steady_clock::duration>(*middle, kMedianLeast, kMedianMost) * kStuckTimes;
}

} // namespace kestro::verify

CServerGate::CServerGate(size_t bound, std::function<TimePoint()> clock)
    : m_clock(std::move(clock)), m_nBound(std::max<size_t>(1, bound))
{
}

int CServerGate::ServerId(const QByteArray& address, int port)
{
    QByteArray key = address;
    key += ':';
    key += QByteArray::number(port);
    const auto it = m_serverIds.constFind(key);
    if (it != m_serverIds.cend())
        return *it;
    const int id = int(m_servers.size());
    m_servers.emplace_back().allowance = m_nBound;
    m_serverIds.insert(key, id);
    return id;
}

bool CServerGate::HasRoom(int id)
{
    SServer& server = m_servers[size_t(id)];
    const size_t count = server.started.size();
    bool room = count < server.allowance;
    if (!room && server.allowance >= m_nBound && server.stuck != Duration::max()) {
        // Stuck pages go on beside the server's others, up to as many again; once it has
        // refused, its lowered allowance counts them all. A page is stuck only against the
        // server's own: where every page takes as long, none is.
        const TimePoint oldest = Now() - server.stuck;
        const auto stuck = size_t(std::upper_bound(server.started.begin(), server.started.end(), oldest) -
                                  server.started.begin());
        room = count - std::min(stuck, m_nBound) < server.allowance;
    }
    if (!room && !server.turnedAway) {
        server.turnedAway = true;
        m_turnedAway.push_back(id);
    }
    return room;
}

CServerGate::TimePoint CServerGate::NextRoom() const
{
    const TimePoint now = Now();
    TimePoint next = TimePoint::max();
    for (const int id : m_turnedAway) {
        const SServer& server = m_servers[size_t(id)];
        if (server.allowance < m_nBound || server.stuck == Duration::max())
            continue;
        // The oldest page not stuck yet; once as many as the bound are, no more room comes so.
        const auto first = std::upper_bound(server.started.begin(), server.started.end(), now - server.stuck);
        if (first != server.started.end() && size_t(first - server.started.begin()) < m_nBound)
            next = std::min(next, *first + server.stuck);
    }
    return next;
}

bool CServerGate::Take(SPlace& place, int id)
{
    const bool freed = Leave(place);
    SServer& server = m_servers[size_t(id)];
    const TimePoint now = Now();
    place = {id, now, server.started.size(), ++server.taken};
    // Kept in time order: a place taken now is the newest.
    server.started.insert(std::upper_bound(server.started.begin(), server.started.end(), now), now);
    return freed;
}

bool CServerGate::Leave(SPlace& place)
{
    if (place.server < 0)
        return false;
    SServer& server = m_servers[size_t(place.server)];
    const int id = place.server;
    place.server = -1;
    const auto own = std::lower_bound(server.started.begin(), server.started.end(), place.since);
    if (own != server.started.end())
        server.started.erase(own);
    if (!server.turnedAway)
        return false;
    server.turnedAway = false;
    const auto listed = std::find(m_turnedAway.begin(), m_turnedAway.end(), id);
    if (listed != m_turnedAway.end())
        m_turnedAway.erase(listed);
    return true;
}

bool CServerGate::Answered(const SPlace& place, Duration rowTook, EAnswer answer)
{
    if (place.server >= 0 && answer != EAnswer::Failure) {
        SServer& server = m_servers[size_t(place.server)];
        if (Keep(server.durations, server.nextDuration, Now() - place.since, kServerDurationsFirst))
            server.stuck = kestro::verify::StuckAge(server.durations);
        if (answer == EAnswer::Page) {
            // Up again, if it was down; a lowered allowance climbs back, one at a time.
            server.down = false;
            if (server.allowance < m_nBound && ++server.calm >= server.patience) {
                server.climbedTo = ++server.allowance;
                server.calm = 0;
            }
        }
    }
    const bool known = m_stuck != Duration::max();
    if (Keep(m_durations, m_nNextDuration, rowTook, kRunDurationsFirst))
        m_stuck = kestro::verify::StuckAge(m_durations);
    return !known && m_stuck != Duration::max();
}

bool CServerGate::Refused(const SPlace& place, int status, int& retries)
{
    if (place.server < 0)
        return false;
    SServer& server = m_servers[size_t(place.server)];
    // A down server's refusals are its rows' verdicts, each as it comes.
    if (server.down || retries >= kMostRetries)
        return false;
    // The requests under way there when this one took its place, and those that took one after
    // it while it waited for its answer: a request that took its place later may still have
    // reached the server first.
    const size_t others = place.others + (server.taken - place.taken);
    if (others == 0) {
        // A lone request's refusal is the site's own verdict. Unavailable (503) even at an
        // allowance of one, the site is down: its rows go at the bound again, each refusal stored
        // as it comes. A rate limit (429) keeps it at one.
        if (server.allowance <= 1 && status == 503) {
            server.down = true;
            server.allowance = m_nBound;
            server.calm = 0;
        }
        return false;
    }
    if (server.climbedTo != 0 && server.allowance == server.climbedTo)
        server.patience = std::min(server.patience * 2, kMostPatience);
    server.climbedTo = 0;
    server.allowance = std::max<size_t>(1, std::min(server.allowance - 1, others));
    server.calm = 0;
    ++retries;
    return true;
}

void CServerGate::Park(quint64 row, int server, TimePoint notBefore)
{
    m_parked.push_back({row, server, notBefore});
}

bool CServerGate::TakeParked(quint64* row, SPlace& place, TimePoint* wake)
{
    const TimePoint now = Now();
    for (auto it = m_parked.begin(); it != m_parked.end(); ++it) {
        if (it->notBefore > now) {
            *wake = std::min(*wake, it->notBefore);
            continue;
        }
        if (it->server >= 0 && !HasRoom(it->server))
            continue;
        *row = it->row;
        if (it->server >= 0)
            Take(place, it->server);
        m_parked.erase(it);
        return true;
    }
    return false;
}

CServerGate::TimePoint CServerGate::StuckAt(TimePoint started) const
{
    return m_stuck == Duration::max() ? TimePoint::max() : started + m_stuck;
}

CServerGate::Duration CServerGate::HeldAge() const
{
    const Duration least = std::chrono::seconds(1);
    return m_stuck == Duration::max() ? least : std::max(m_stuck, least);
}

int CServerGate::GuessServer(size_t host) const
{
    const auto it = m_names.constFind(host);
    return it == m_names.cend() ? -1 : it->server;
}

void CServerGate::SetNameServer(size_t host, int server)
{
    const auto it = m_names.find(host);
    if (it == m_names.end() || it->server == server)
        return;
    if (it->server >= 0)
        m_servers[size_t(it->server)].ahead -= it->ahead;
    m_servers[size_t(server)].ahead += it->ahead;
    it->server = server;
}

void CServerGate::NoteAhead(size_t host)
{
    SName& name = m_names[host];
    ++name.ahead;
    if (name.server >= 0)
        ++m_servers[size_t(name.server)].ahead;
}

void CServerGate::NoteStarted(size_t host)
{
    SName& name = m_names[host];
    --name.ahead;
    ++name.underWay;
    if (name.server >= 0)
        --m_servers[size_t(name.server)].ahead;
}

void CServerGate::NoteEnded(size_t host)
{
    const auto it = m_names.find(host);
    if (it == m_names.end())
        return;
    if (--it->underWay == 0 && it->ahead == 0)
        m_names.erase(it);
}

size_t CServerGate::RowsHeld()
{
    // A server counts as taking no more only once its pages have run a while (HeldAge): a burst
    // of slow answers on a busy machine does not have the rows read, and marked, far ahead.
    const Duration heldAge = HeldAge();
    const TimePoint now = Now();
    size_t held = 0;
    for (const int id : m_turnedAway) {
        const SServer& server = m_servers[size_t(id)];
        if (server.ahead == 0 || server.started.empty())
            continue;
        // Started in time order: once the newest has run that long, all have.
        if ((server.allowance < m_nBound || now - server.started.back() >= heldAge) && !HasRoom(id))
            held += server.ahead;
    }
    return held;
}
