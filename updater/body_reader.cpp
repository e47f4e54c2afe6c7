#include "updater/body_reader.h"

namespace updater {

bool readBody(const BodySource& source, std::optional<uint64_t> announcedLength, std::size_t limit,
              std::vector<uint8_t>& body) {
  const size_t startSize = body.size();
  auto fail = [&body] {
    body.clear();
    return false;
  };
  for (;;) {
    uint32_t available = 0;
    // A failed query is a dropped or broken connection, not the end of a body.
    if (!source.queryAvailable(source.context, available)) return fail();
    if (available == 0) break;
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
