// The read loop of an HTTPS response body, apart from the transport so the
// limit, the end of the body, a dropped connection and a transfer that is too
// slow are decided in one place that the native tests can drive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace updater {

// How fast a transfer must go, measured from its request. A server (or
// whoever sits on the connection) that sends a byte now and then would
// otherwise keep every per-call time-out from firing for as long as it likes.
struct TransferPace {
  // The body must have arrived whole before this long after the request;
  // 0 sets no such bound.
  uint64_t wholeWithinMs = 0;
  // From this long after the request on, the bytes received since the
  // request must average at least minBytesPerSecond; 0 bytes sets no bound.
  uint64_t rateFromMs = 0;
  uint64_t minBytesPerSecond = 0;
};

inline constexpr TransferPace kManifestPace{.wholeWithinMs = 60000, .rateFromMs = 0, .minBytesPerSecond = 0};
// Any working connection passes; a 64 MiB installer never takes more than
// about 70 minutes.
inline constexpr TransferPace kInstallerPace{.wholeWithinMs = 0, .rateFromMs = 30000, .minBytesPerSecond = 16 * 1024};

// Whether a transfer that has received `received` bytes elapsedMs after its
// request still keeps the pace.
bool keepsPace(const TransferPace& pace, uint64_t elapsedMs, uint64_t received);

// How long after elapsedMs the transfer may wait for its next byte before it
// falls out of pace, at most ceilingMs and at least 1 (a transport reads 0 as
// "no time-out").
uint32_t waitLimitMs(const TransferPace& pace, uint64_t elapsedMs, uint64_t received, uint32_t ceilingMs);

// Per-call time-out of a wait for body bytes when the pace allows longer.
inline constexpr uint32_t kReceiveTimeoutMs = 15000;

struct BodySource {
  void* context = nullptr;
  // Bytes that can be read now, waiting for them if need be; 0 at the end of
  // the body. False on failure, a wait beyond the current limit included.
  bool (*queryAvailable)(void* context, uint32_t& available) = nullptr;
  // Reads up to size bytes into buffer; false on failure.
  bool (*read)(void* context, uint8_t* buffer, uint32_t size, uint32_t& bytesRead) = nullptr;
  // A steady clock in milliseconds.
  uint64_t (*nowMs)(void* context) = nullptr;
  // The longest the next query may wait for bytes.
  void (*limitWait)(void* context, uint32_t ms) = nullptr;
};

// Appends the body of a transfer requested at requestMs (on the source's
// clock) to body. A failed query or read, a body beyond limit, a body that
// ends short of the length the server announced (a connection cut mid-body)
// or a transfer out of pace empties body and gives false.
bool readBody(const BodySource& source, const TransferPace& pace, uint64_t requestMs,
              std::optional<uint64_t> announcedLength, std::size_t limit, std::vector<uint8_t>& body);

}  // namespace updater
