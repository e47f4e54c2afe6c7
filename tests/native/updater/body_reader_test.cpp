#include "updater/body_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>

#include "updater/update_rules.h"

namespace updater {
namespace {

// A scripted transport on a fake clock: each step is what one availability
// query reports (or a failure), how long that query waits first, and how the
// following read goes. A query that would wait beyond the limit the reader
// set fails once the limit has passed, as a transport's time-out does.
struct Step {
  bool queryOk = true;
  uint32_t available = 0;
  bool readOk = true;
  uint32_t delivered = 0;  // bytes the read hands back (may be fewer)
  uint64_t afterMs = 0;    // how long the query waits for them
};

struct Script {
  std::deque<Step> steps;
  Step current;
  int queries = 0;
  uint8_t fill = 'a';
  uint64_t now = 0;
  uint32_t waitLimit = 0;
  bool limitSet = false;
  bool limitWasZero = false;
};

bool scriptQuery(void* context, uint32_t& available) {
  auto* s = static_cast<Script*>(context);
  ++s->queries;
  EXPECT_TRUE(s->limitSet) << "a query without a wait limit";
  s->limitSet = false;
  if (s->steps.empty()) {
    available = 0;
    return true;
  }
  s->current = s->steps.front();
  s->steps.pop_front();
  if (s->current.afterMs > s->waitLimit) {
    s->now += s->waitLimit;
    return false;
  }
  s->now += s->current.afterMs;
  available = s->current.available;
  return s->current.queryOk;
}

bool scriptRead(void* context, uint8_t* buffer, uint32_t size, uint32_t& bytesRead) {
  auto* s = static_cast<Script*>(context);
  uint32_t n = s->current.delivered < size ? s->current.delivered : size;
  if (n > 64) {
    memset(buffer, s->fill, n);
  } else {
    for (uint32_t i = 0; i < n; ++i) buffer[i] = s->fill++;
  }
  bytesRead = n;
  return s->current.readOk;
}

uint64_t scriptNow(void* context) { return static_cast<Script*>(context)->now; }

void scriptLimitWait(void* context, uint32_t ms) {
  auto* s = static_cast<Script*>(context);
  s->waitLimit = ms;
  s->limitSet = true;
  if (ms == 0) s->limitWasZero = true;
}

BodySource sourceOf(Script& s) {
  return BodySource{
      .context = &s,
      .queryAvailable = scriptQuery,
      .read = scriptRead,
      .nowMs = scriptNow,
      .limitWait = scriptLimitWait,
  };
}

// No pace bound: the cases about the body itself.
constexpr TransferPace kNoPace{};

bool readFast(Script& s, std::optional<uint64_t> announced, size_t limit, std::vector<uint8_t>& body) {
  return readBody(sourceOf(s), kNoPace, 0, announced, limit, body);
}

TEST(ReadBody, Outcomes) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::optional<uint64_t> announced;
    size_t limit;
    bool ok;
    size_t size;
  };
  const Case cases[] = {
      {"empty body", {}, std::nullopt, 100, true, 0},
      {"two pieces", {{true, 3, true, 3}, {true, 4, true, 4}}, std::nullopt, 100, true, 7},
      {"short reads are kept as read", {{true, 5, true, 2}, {true, 3, true, 3}}, std::nullopt, 100, true, 5},
      {"a read of 0 bytes ends the body", {{true, 5, true, 0}, {true, 3, true, 3}}, std::nullopt, 100, true, 0},
      {"exactly the limit", {{true, 60, true, 60}, {true, 40, true, 40}}, std::nullopt, 100, true, 100},
      {"one byte over the limit", {{true, 60, true, 60}, {true, 41, true, 41}}, std::nullopt, 100, false, 0},
      {"a failed query is a cut connection", {{true, 3, true, 3}, {false, 0, true, 0}}, std::nullopt, 100, false, 0},
      {"a failed read", {{true, 3, true, 3}, {true, 3, false, 0}}, std::nullopt, 100, false, 0},
      {"announced length met", {{true, 3, true, 3}, {true, 4, true, 4}}, 7, 100, true, 7},
      {"ends short of the announced length", {{true, 3, true, 3}}, 7, 100, false, 0},
      {"more than announced", {{true, 9, true, 9}}, 7, 100, false, 0},
  };
  for (const auto& c : cases) {
    Script s;
    s.steps.assign(c.steps.begin(), c.steps.end());
    std::vector<uint8_t> body;
    EXPECT_EQ(readFast(s, c.announced, c.limit, body), c.ok) << c.name;
    EXPECT_EQ(body.size(), c.size) << c.name;
  }
}

TEST(ReadBody, AppendsToWhatTheBufferHeldAndCountsItAgainstTheLimit) {
  Script s;
  s.steps = {{true, 2, true, 2}};
  std::vector<uint8_t> body = {'x', 'y'};
  ASSERT_TRUE(readFast(s, 2, 4, body));
  EXPECT_EQ(std::string(body.begin(), body.end()), "xyab");

  Script over;
  over.steps = {{true, 3, true, 3}};
  std::vector<uint8_t> full = {'x', 'y'};
  EXPECT_FALSE(readFast(over, std::nullopt, 4, full));
  EXPECT_TRUE(full.empty());

  // Already beyond the limit on entry: "limit - size" would wrap around to
  // a huge room and let the byte in.
  Script beyond;
  beyond.steps = {{true, 1, true, 1}};
  std::vector<uint8_t> overfull(6, 'x');
  EXPECT_FALSE(readFast(beyond, std::nullopt, 4, overfull));
  EXPECT_TRUE(overfull.empty());
}

// Pieces of bytesEach bytes, one every everyMs.
std::vector<Step> steady(uint32_t bytesEach, uint64_t everyMs, int pieces) {
  return std::vector<Step>(static_cast<size_t>(pieces), Step{true, bytesEach, true, bytesEach, everyMs});
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The end of the body, known afterMs after the last piece.
std::vector<Step> endAfter(uint64_t afterMs) { return {Step{true, 0, true, 0, afterMs}}; }

constexpr uint32_t KiB = 1024;

TEST(ReadBody, KeepsThePaceOrGivesUpInTime) {
  struct Case {
    const char* name;
    TransferPace pace;
    std::vector<Step> steps;
    bool ok;
    uint64_t endedAtMs;  // on the fake clock, when the reader returned
  };
  const Case cases[] = {
      {"manifest whole at 59 s", kManifestPace, steady(10, 1000, 59) + endAfter(0), true, 59000},
      {"manifest whose end is known just before 60 s", kManifestPace, steady(10, 1000, 59) + endAfter(999), true,
       59999},
      {"manifest whose end is known at 60 s", kManifestPace, steady(10, 1000, 59) + endAfter(1000), false, 60000},
      {"manifest still arriving at 60 s", kManifestPace, steady(1, 1000, 400) + endAfter(0), false, 60000},
      // Each wait alone stays under the per-call time-out; the reader must
      // stop waiting when the time is up, not at the next byte (70 s).
      {"manifest at one byte every 14 s", kManifestPace, steady(1, 14000, 30) + endAfter(0), false, 60000},
      {"installer at 17 KiB/s", kInstallerPace, steady(17 * KiB, 1000, 120) + endAfter(0), true, 120000},
      {"installer at 15 KiB/s", kInstallerPace, steady(15 * KiB, 1000, 120) + endAfter(0), false, 30000},
      // No rate is asked for in the first 30 s.
      {"installer that trickles for 28 s, then catches up", kInstallerPace,
       steady(1, 14000, 2) + steady(KiB * KiB, 1000, 1) + endAfter(0), true, 29000},
      // 2 MiB is the average of 16 KiB/s over 128 s: the stall is let run
      // until then and not a moment longer.
      {"installer with a fast start, then a byte every 10 s", kInstallerPace,
       steady(2 * KiB * KiB, 1000, 1) + steady(1, 10000, 100) + endAfter(0), false, 128001},
      {"installer of 64 MiB at speed", kInstallerPace, steady(KiB * KiB, 10, 64) + endAfter(0), true, 640},
      {"installer of 64 MiB and 1 byte at speed", kInstallerPace,
       steady(KiB * KiB, 10, 64) + steady(1, 10, 1) + endAfter(0), false, 650},
  };
  for (const auto& c : cases) {
    Script s;
    s.steps.assign(c.steps.begin(), c.steps.end());
    std::vector<uint8_t> body;
    EXPECT_EQ(readBody(sourceOf(s), c.pace, 0, std::nullopt, kMaxBodyBytes, body), c.ok) << c.name;
    EXPECT_EQ(s.now, c.endedAtMs) << c.name;
    EXPECT_FALSE(s.limitWasZero) << c.name << ": a wait limit of 0 means none to a transport";
    if (!c.ok) {
      EXPECT_TRUE(body.empty()) << c.name;
    }
  }
}

TEST(ReadBody, MeasuresFromTheRequestNotFromTheFirstRead) {
  // The headers took 59.5 s; the body then takes one more second. Requested
  // at 1000 ms on the clock, its end comes at 60 s; a millisecond later,
  // just before.
  for (const uint64_t requestMs : {1000u, 1001u}) {
    Script s;
    s.now = 60500;
    s.steps = {{true, 5, true, 5, 400}, {true, 0, true, 0, 100}};
    std::vector<uint8_t> body;
    EXPECT_EQ(readBody(sourceOf(s), kManifestPace, requestMs, std::nullopt, 100, body), requestMs == 1001)
        << requestMs;
    EXPECT_EQ(s.now, 61000u);
  }
}

TEST(TransferPace, BoundaryOfTheInstallerRate) {
  // 16 KiB/s over 30 s is 480 KiB: one byte less is out of pace at 30 s,
  // and before 30 s no rate is asked for.
  EXPECT_TRUE(keepsPace(kInstallerPace, 30000, 480 * KiB));
  EXPECT_FALSE(keepsPace(kInstallerPace, 30000, 480 * KiB - 1));
  EXPECT_TRUE(keepsPace(kInstallerPace, 29999, 0));
  // 64 MiB at exactly 16 KiB/s takes 4096 s: about 68 minutes.
  EXPECT_TRUE(keepsPace(kInstallerPace, 4096000, kMaxBodyBytes));
  EXPECT_FALSE(keepsPace(kInstallerPace, 4096001, kMaxBodyBytes));
  // A clock far in the future is out of pace, not an overflow back into it.
  EXPECT_FALSE(keepsPace(kInstallerPace, UINT64_MAX, kMaxBodyBytes));
  EXPECT_FALSE(keepsPace(kManifestPace, UINT64_MAX, 0));
}

TEST(TransferPace, WaitLimitIsWhatThePaceLeavesWithinTheCeiling) {
  EXPECT_EQ(waitLimitMs(kManifestPace, 0, 0, 15000), 15000u);
  EXPECT_EQ(waitLimitMs(kManifestPace, 56000, 4, 15000), 4000u);
  EXPECT_EQ(waitLimitMs(kInstallerPace, 20000, 0, 15000), 10000u);
  EXPECT_EQ(waitLimitMs(kInstallerPace, 61000, 1024 * KiB, 15000), 3001u);
  // Already out of pace still gives a real limit: 0 would wait for ever.
  EXPECT_EQ(waitLimitMs(kManifestPace, 70000, 0, 15000), 1u);
}

}  // namespace
}  // namespace updater
