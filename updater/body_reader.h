// The read loop of an HTTPS response body, apart from the transport so the
// limit, the end of the body and a dropped connection are decided in one
// place that the native tests can drive.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace updater {

struct BodySource {
  void* context = nullptr;
  // Bytes that can be read now; 0 at the end of the body. False on failure.
  bool (*queryAvailable)(void* context, uint32_t& available) = nullptr;
  // Reads up to size bytes into buffer; false on failure.
  bool (*read)(void* context, uint8_t* buffer, uint32_t size, uint32_t& bytesRead) = nullptr;
};

// Appends the body to body. A failed query or read, a body beyond limit, or
// a body that ends short of the length the server announced (a connection cut
// mid-body) empties body and gives false.
bool readBody(const BodySource& source, std::optional<uint64_t> announcedLength, std::size_t limit,
              std::vector<uint8_t>& body);

}  // namespace updater
