#include "updater/body_reader.h"

#include <gtest/gtest.h>

#include <deque>

namespace updater {
namespace {

// A scripted transport: each step is what one availability query reports
// (or a failure) and how the following read goes.
struct Step {
  bool queryOk = true;
  uint32_t available = 0;
  bool readOk = true;
  uint32_t delivered = 0;  // bytes the read hands back (may be fewer)
};

struct Script {
  std::deque<Step> steps;
  Step current;
  int queries = 0;
  uint8_t fill = 'a';
};

bool scriptQuery(void* context, uint32_t& available) {
  auto* s = static_cast<Script*>(context);
  ++s->queries;
  if (s->steps.empty()) {
    available = 0;
    return true;
  }
  s->current = s->steps.front();
  s->steps.pop_front();
  available = s->current.available;
  return s->current.queryOk;
}

bool scriptRead(void* context, uint8_t* buffer, uint32_t size, uint32_t& bytesRead) {
  auto* s = static_cast<Script*>(context);
  uint32_t n = s->current.delivered < size ? s->current.delivered : size;
  for (uint32_t i = 0; i < n; ++i) buffer[i] = s->fill++;
  bytesRead = n;
  return s->current.readOk;
}

BodySource sourceOf(Script& s) {
  BodySource src;
  src.context = &s;
  src.queryAvailable = scriptQuery;
  src.read = scriptRead;
  return src;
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
    EXPECT_EQ(readBody(sourceOf(s), c.announced, c.limit, body), c.ok) << c.name;
    EXPECT_EQ(body.size(), c.size) << c.name;
  }
}

TEST(ReadBody, AppendsToWhatTheBufferHeldAndCountsItAgainstTheLimit) {
  Script s;
  s.steps = {{true, 2, true, 2}};
  std::vector<uint8_t> body = {'x', 'y'};
  ASSERT_TRUE(readBody(sourceOf(s), 2, 4, body));
  EXPECT_EQ(std::string(body.begin(), body.end()), "xyab");

  Script over;
  over.steps = {{true, 3, true, 3}};
  std::vector<uint8_t> full = {'x', 'y'};
  EXPECT_FALSE(readBody(sourceOf(over), std::nullopt, 4, full));
  EXPECT_TRUE(full.empty());
}

TEST(ReadBody, LimitCheckDoesNotOverflowNearTheTop) {
  Script s;
  s.steps = {{true, 0xFFFFFFFFu, true, 0}};
  std::vector<uint8_t> body;
  EXPECT_FALSE(readBody(sourceOf(s), std::nullopt, 64u * 1024u * 1024u, body));
  EXPECT_TRUE(body.empty());
}

}  // namespace
}  // namespace updater
