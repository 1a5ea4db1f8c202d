// The check run's per-server rules, each on a clock of the test's own.
#include "verify/ServerGate.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using namespace std::chrono_literals;
using SPlace = CServerGate::SPlace;
using EAnswer = CServerGate::EAnswer;

constexpr size_t kBound = 10;

class ServerGateTest : public ::testing::Test
{
protected:
    // The places taken at the server, as many as it gives, up to count.
    size_t Fill(int server, size_t count)
    {
        size_t taken = 0;
        while (taken < count && gate.HasRoom(server)) {
            places.emplace_back();
            gate.Take(places.back(), server);
            ++taken;
        }
        return taken;
    }
    // The oldest place's page ends after took, with that answer.
    bool End(EAnswer answer = EAnswer::Page)
    {
        SPlace& place = places.front();
        const bool timed = gate.Answered(place, now - place.since, answer);
        gate.Leave(place);
        places.pop_front();
        return timed;
    }
    // A refusal (status) of the oldest place's request: true when its row is asked again.
    bool Refuse(int status = 503, int retries = 0)
    {
        SPlace& place = places.front();
        const bool again = gate.Refused(place, status, retries);
        if (!again)
            gate.Answered(place, now - place.since, EAnswer::Refusal);
        gate.Leave(place);
        places.pop_front();
        return again;
    }
    // count pages of that many ms each, one after the other.
    void Pages(int server, int count, std::chrono::milliseconds each)
    {
        for (int i = 0; i < count; ++i) {
            Fill(server, 1);
            now += each;
            End();
        }
    }

    CServerGate::TimePoint now = CServerGate::TimePoint() + 1h;
    CServerGate gate{kBound, [this] { return now; }};
    std::deque<SPlace> places;
};

TEST_F(ServerGateTest, AServerTakesTheBoundAndAPlaceGivenBackMakesRoomForTheOneTurnedAway)
{
    const int server = gate.ServerId("127.0.0.1", 80);
    EXPECT_EQ(gate.ServerId("127.0.0.1", 81), server + 1) << "another port, another server";
    EXPECT_EQ(gate.ServerId("127.0.0.1", 80), server);
    EXPECT_EQ(Fill(server, 2 * kBound), kBound);
    EXPECT_FALSE(gate.HasRoom(server));
    EXPECT_TRUE(gate.Leave(places.front())) << "a row found no room there";
    places.pop_front();
    EXPECT_TRUE(gate.HasRoom(server));
    // Moving a place to another server gives back the one it held.
    SPlace& moving = places.back();
    gate.Take(moving, server + 1);
    EXPECT_EQ(moving.server, server + 1);
    EXPECT_EQ(Fill(server, kBound), 2u);
}

// A page is stuck only against the pages its server has answered: never before they have
// times, never where they all take as long, and past four times their median where most are
// quick. Stuck pages go on beside the others, up to the bound again.
TEST_F(ServerGateTest, APageIsStuckOnlyAgainstWhatItsServerHasAnswered)
{
    const struct
    {
        const char* what;
        int quick;                       // pages answered first, of 10 ms each
        std::chrono::milliseconds pages; // then the bound of pages, each this long
        std::chrono::milliseconds after; // the pages under way have run this long
        size_t more;                     // places given then
        std::chrono::milliseconds stuck; // the server's stuck age; 0: none
    } cases[] = {
        {"no page answered yet, a minute on", 0, 0ms, 60s, 0, 0ms},
        {"every page as long as the others", 0, 3s, 5s, 0, 12s},
        {"quick pages, the slow ones just short of stuck", 20, 0ms, 70ms, 0, 80ms},
        {"quick pages, the slow ones stuck", 20, 0ms, 90ms, kBound, 80ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int server = gate.ServerId("10.0.0.1", int(&c - cases));
        Pages(server, c.quick, 10ms);
        // A burst of pages of the same time, answered together.
        if (c.pages > 0ms) {
            ASSERT_EQ(Fill(server, kBound), kBound);
            now += c.pages;
            while (!places.empty())
                End();
        }
        ASSERT_EQ(Fill(server, kBound), kBound);
        EXPECT_FALSE(gate.HasRoom(server));
        EXPECT_EQ(gate.NextRoom(), c.stuck > 0ms ? now + c.stuck : CServerGate::TimePoint::max())
            << "when the first of them turns stuck";
        now += c.after;
        EXPECT_EQ(Fill(server, 3 * kBound), c.more);
        while (!places.empty())
            End();
        now += 1h;
    }
}

TEST_F(ServerGateTest, ALoweredAllowanceClimbsBackByOneAfterAnswersUpToTheBound)
{
    const int server = gate.ServerId("127.0.0.1", 80);
    ASSERT_EQ(Fill(server, kBound), kBound);
    // Refused with others under way: the run's own load, each refusal asked again later.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Refuse());
    EXPECT_EQ(gate.Allowance(server), kBound - 3);
    EXPECT_EQ(Fill(server, kBound), 0u) << "seven under way, seven allowed";
    // Each answer that was no refusal lets it take one more, up to the bound.
    std::vector<size_t> allowances;
    for (int i = 0; i < 5; ++i) {
        End();
        allowances.push_back(gate.Allowance(server));
        Fill(server, kBound);
    }
    EXPECT_EQ(allowances, (std::vector<size_t>{8, 9, 10, 10, 10}));
    // Refused again right after a climb: it waits for twice as many answers to climb again,
    // and for twice as many again after the next.
    for (const int answers : {2, 4}) {
        ASSERT_EQ(places.size(), kBound);
        ASSERT_TRUE(Refuse());
        EXPECT_EQ(gate.Allowance(server), kBound - 1);
        for (int i = 1; i < answers; ++i)
            End();
        EXPECT_EQ(gate.Allowance(server), kBound - 1) << answers - 1 << " answers: not yet";
        End();
        EXPECT_EQ(gate.Allowance(server), kBound) << answers << " answers";
        Fill(server, kBound);
    }
    // A refused row is asked again only so often.
    ASSERT_EQ(places.size(), kBound);
    int retries = 7;
    EXPECT_TRUE(gate.Refused(places.front(), 503, retries));
    EXPECT_EQ(retries, 8);
    EXPECT_FALSE(gate.Refused(places.front(), 503, retries));
}

TEST_F(ServerGateTest, ALoneRefusalIsAVerdictAndAtAnAllowanceOfOneTheServerIsDown)
{
    const int server = gate.ServerId("127.0.0.1", 80);
    // Refused alone at the bound: that row's verdict, nothing more.
    ASSERT_EQ(Fill(server, 1), 1u);
    EXPECT_FALSE(Refuse());
    EXPECT_FALSE(gate.IsDown(server));
    EXPECT_EQ(gate.Allowance(server), kBound);
    // Ten at once, all refused: the allowance falls to one; refused alone there too, it is down.
    ASSERT_EQ(Fill(server, kBound), kBound);
    while (!places.empty())
        EXPECT_TRUE(Refuse());
    EXPECT_EQ(gate.Allowance(server), 1u);
    ASSERT_EQ(Fill(server, kBound), 1u);
    EXPECT_FALSE(Refuse());
    EXPECT_TRUE(gate.IsDown(server));
    // Down, it takes the bound again, and every refusal is its row's verdict, each as it comes.
    ASSERT_EQ(Fill(server, kBound), kBound);
    while (!places.empty())
        EXPECT_FALSE(Refuse());
    EXPECT_EQ(gate.Allowance(server), kBound);
    // A page that comes tells it is up again: a refusal under load is asked again.
    ASSERT_EQ(Fill(server, 3), 3u);
    End();
    EXPECT_FALSE(gate.IsDown(server));
    EXPECT_TRUE(Refuse());
}

// A rate limit (429) is no sign of a site down: refused alone at an allowance of one, the row has
// its verdict and the server keeps taking one at a time; a 503 there marks it down.
TEST_F(ServerGateTest, ALoneRateLimitAtAnAllowanceOfOneKeepsItThere)
{
    const int server = gate.ServerId("127.0.0.1", 80);
    ASSERT_EQ(Fill(server, kBound), kBound);
    while (!places.empty())
        EXPECT_TRUE(Refuse(429));
    EXPECT_EQ(gate.Allowance(server), 1u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Fill(server, kBound), 1u) << "one at a time";
        EXPECT_FALSE(Refuse(429)) << "the row's verdict";
        EXPECT_FALSE(gate.IsDown(server));
        EXPECT_EQ(gate.Allowance(server), 1u);
    }
    // Under load there again, a 429 is asked again as before.
    ASSERT_EQ(Fill(server, kBound), 1u);
    places.emplace_back();
    gate.Take(places.back(), server); // a second request, past the allowance, as a redirect's hop may
    EXPECT_TRUE(Refuse(429));
    EXPECT_EQ(gate.Allowance(server), 1u);
    gate.Leave(places.front());
    places.pop_front();
    ASSERT_EQ(Fill(server, kBound), 1u);
    EXPECT_FALSE(Refuse(503));
    EXPECT_TRUE(gate.IsDown(server));
    EXPECT_EQ(gate.Allowance(server), kBound);
}

TEST_F(ServerGateTest, AParkedRowWaitsForItsTimeAndItsServersRoom)
{
    const int full = gate.ServerId("127.0.0.1", 80), other = gate.ServerId("127.0.0.1", 81);
    ASSERT_EQ(Fill(full, kBound), kBound);
    gate.Park(1, full, now);          // held back at a full server
    gate.Park(2, other, now + 2s);    // refused, to be asked again in two seconds
    gate.Park(3, other, now + 500ms); // refused with a shorter wait
    quint64 row = 0;
    CServerGate::TimePoint wake = CServerGate::TimePoint::max();
    SPlace first, second, third;
    EXPECT_FALSE(gate.TakeParked(&row, first, &wake));
    EXPECT_EQ(wake, now + 500ms);
    now += 500ms;
    ASSERT_TRUE(gate.TakeParked(&row, first, &wake));
    EXPECT_EQ(row, 3u);
    EXPECT_EQ(first.server, other);
    EXPECT_EQ(first.since, now);
    gate.Leave(places.front()); // room at the full server
    places.pop_front();
    ASSERT_TRUE(gate.TakeParked(&row, second, &wake));
    EXPECT_EQ(row, 1u);
    EXPECT_EQ(second.server, full);
    EXPECT_FALSE(gate.HasRoom(full)) << "its place taken there";
    EXPECT_TRUE(gate.HasParked());
    now += 2s;
    ASSERT_TRUE(gate.TakeParked(&row, third, &wake));
    EXPECT_EQ(row, 2u);
    EXPECT_FALSE(gate.HasParked());
}

TEST_F(ServerGateTest, TheRunsPagesAreStuckOnlyOnceTheyHaveTimes)
{
    const int server = gate.ServerId("127.0.0.1", 80);
    const CServerGate::TimePoint started = now;
    EXPECT_EQ(gate.StuckAt(started), CServerGate::TimePoint::max());
    EXPECT_EQ(gate.HeldAge(), 1s);
    int timed = 0;
    for (int i = 0; i < 40; ++i) {
        Fill(server, 1);
        now += 100ms;
        timed += End() ? 1 : 0;
    }
    EXPECT_EQ(timed, 1) << "told once, when the times first tell";
    EXPECT_EQ(gate.StuckAt(started), started + 400ms);
    EXPECT_EQ(gate.HeldAge(), 1s);
}

// The rows read ahead of a server that takes no more for a while do not count as waiting: once
// its newest page has run past the held age, or while its allowance is lowered.
TEST_F(ServerGateTest, RowsReadAheadOfAFullServerAreHeldOnceItsPagesHaveRunAWhile)
{
    const int server = gate.ServerId("127.0.0.1", 80);
    constexpr size_t kHost = 42;
    for (int i = 0; i < 5; ++i)
        gate.NoteAhead(kHost);
    EXPECT_EQ(gate.GuessServer(kHost), -1);
    gate.SetNameServer(kHost, server);
    EXPECT_EQ(gate.GuessServer(kHost), server);
    ASSERT_EQ(Fill(server, kBound), kBound);
    EXPECT_FALSE(gate.HasRoom(server));
    EXPECT_EQ(gate.RowsHeld(), 0u) << "its pages have only just started";
    now += 1s;
    EXPECT_EQ(gate.RowsHeld(), 5u);
    gate.NoteStarted(kHost);
    EXPECT_EQ(gate.RowsHeld(), 4u);
}

} // namespace
