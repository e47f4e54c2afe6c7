#include "updater/body_reader.h"

#include <limits>

namespace updater {

namespace {

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

// The first moment at which the transfer is out of pace if no further byte
// comes; kMax when nothing bounds it.
uint64_t outOfPaceAtMs(const TransferPace& pace, uint64_t received) {
  uint64_t at = kMax;
  if (pace.wholeWithinMs != 0) at = pace.wholeWithinMs;
  if (pace.minBytesPerSecond != 0) {
    // The average falls below the minimum once elapsed exceeds
    // received * 1000 / minBytesPerSecond.
    uint64_t rateAt = kMax;
    if (received <= kMax / 1000) {
      const uint64_t lastInPace = received * 1000 / pace.minBytesPerSecond;
      if (lastInPace < kMax) rateAt = lastInPace + 1;
    }
    if (rateAt < pace.rateFromMs) rateAt = pace.rateFromMs;
    if (rateAt < at) at = rateAt;
  }
  return at;
}

}  // namespace

bool keepsPace(const TransferPace& pace, uint64_t elapsedMs, uint64_t received) {
  return elapsedMs < outOfPaceAtMs(pace, received);
}

uint32_t waitLimitMs(const TransferPace& pace, uint64_t elapsedMs, uint64_t received, uint32_t ceilingMs) {
  const uint64_t at = outOfPaceAtMs(pace, received);
  uint64_t left = at > elapsedMs ? at - elapsedMs : 0;
  if (left > ceilingMs) left = ceilingMs;
  return left == 0 ? 1 : static_cast<uint32_t>(left);
}

bool readBody(const BodySource& source, const TransferPace& pace, uint64_t requestMs,
              std::optional<uint64_t> announcedLength, std::size_t limit, std::vector<uint8_t>& body) {
  const size_t startSize = body.size();
  auto fail = [&body] {
    body.clear();
    return false;
  };
  auto elapsed = [&] {
    const uint64_t now = source.nowMs(source.context);
    return now > requestMs ? now - requestMs : 0;
  };
  auto inPace = [&] { return keepsPace(pace, elapsed(), body.size() - startSize); };
  for (;;) {
    if (!inPace()) return fail();
    source.limitWait(source.context, waitLimitMs(pace, elapsed(), body.size() - startSize, kReceiveTimeoutMs));
    uint32_t available = 0;
    // A failed query is a dropped or broken connection, or a wait that ran
    // out, not the end of a body.
    if (!source.queryAvailable(source.context, available)) return fail();
    // The end of the body counts as part of it: a body whose end is only
    // known once the time is up has not arrived whole in time.
    if (!inPace()) return fail();
    if (available == 0) break;
    // The buffer may arrive holding more than the limit already; the
    // subtraction below is only safe once that is ruled out.
    if (body.size() > limit || available > limit - body.size()) return fail();
    const size_t oldSize = body.size();
    body.resize(oldSize + available);
    uint32_t got = 0;
    if (!source.read(source.context, body.data() + oldSize, available, got)) return fail();
    if (got > available) return fail();
    body.resize(oldSize + got);
    if (got == 0) break;
  }
  if (announcedLength && *announcedLength != body.size() - startSize) return fail();
  return true;
}

}  // namespace updater
