// The snapshot protocol on a block in ordinary memory, with a hook that plays
// the helper publishing between the two sequence reads.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "app/frame_tick.h"
#include "effects/semantic_link.h"

namespace {

SemanticSharedBlock publishedBlock() {
  SemanticSharedBlock b;
  initialiseSemanticBlock(b, false);
  b.sequence = 7;
  b.elementValid = 1;
  b.elementKind = 2;
  const float element[4] = {10, 20, 110, 60};
  const float window[4] = {0, 0, 800, 600};
  std::memcpy(b.elementBounds, element, sizeof(element));
  b.windowValid = 1;
  std::memcpy(b.windowBounds, window, sizeof(window));
  b.selectionCount = 2;
  for (int i = 0; i < 16; ++i) {
    for (int j = 0; j < 4; ++j) b.selectionBounds[i][j] = static_cast<float>(i * 10 + j + 1);
  }
  return b;
}

SemanticLink linkTo(SemanticSharedBlock& b) {
  SemanticLink link;
  link.block = &b;
  return link;
}

}  // namespace

TEST(SemanticBlock, InitialisationZeroesEverythingAndWritesTheHeaderAndActive) {
  SemanticSharedBlock b;
  // Filling every byte with 0xAB first means any byte the initialiser skips would show up as
  // nonzero in the loop below.
  std::memset(&b, 0xAB, sizeof(b));
  initialiseSemanticBlock(b, true);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&b);
  // Little-endian header: magic then version 4.
  const unsigned char header[8] = {0x34, 0x53, 0x43, 0x48, 4, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes, header, 8), 0);
  EXPECT_EQ(b.active, 1u);
  // Every byte after the 8-byte header must be zero except the four at offsets 56 to 59, which
  // fits the active word checked as 1 above; ASSERT_EQ ends the test at the first bad byte.
  for (std::size_t i = 8; i < sizeof(b); ++i) {
    if (i >= 56 && i < 60) continue;
    ASSERT_EQ(bytes[i], 0) << "byte " << i;
  }
  // The block is already zeroed here, so this call only needs to show that false writes active as
  // 0.
  initialiseSemanticBlock(b, false);
  EXPECT_EQ(b.active, 0u);
}

TEST(SemanticBlock, ActiveFollowsTheLinkAndNothingHappensWithoutABlock) {
  SemanticSharedBlock b = publishedBlock();
  SemanticLink link = linkTo(b);
  setSemanticActiveIn(link, true);
  EXPECT_EQ(b.active, 1u);
  setSemanticActiveIn(link, false);
  EXPECT_EQ(b.active, 0u);
  // A default link has no block: the setter must do nothing, and both snapshot views must return
  // false.
  SemanticLink none;
  setSemanticActiveIn(none, true);  // must not crash
  SemanticSelectionSnapshot sel;
  SemanticElementSnapshot el;
  EXPECT_FALSE(readSemanticSnapshot(none, sel));
  EXPECT_FALSE(readSemanticSnapshot(none, el));
}

TEST(SemanticSnapshot, ElementViewCopiesTheHelpersFields) {
  SemanticSharedBlock b = publishedBlock();
  SemanticElementSnapshot s;
  // The link is a temporary, which works because it holds only a pointer to b and b outlives the
  // call.
  ASSERT_TRUE(readSemanticSnapshot(linkTo(b), s));
  EXPECT_EQ(s.elementValid, 1u);
  EXPECT_EQ(s.elementKind, 2);
  EXPECT_EQ(s.elementBounds[2], 110.0f);
  EXPECT_EQ(s.windowValid, 1u);
  EXPECT_EQ(s.windowBounds[3], 600.0f);
  EXPECT_EQ(b.sequence, 7u) << "the interlocked read must not change the word";
}

TEST(SemanticSnapshot, BadHeaderOrUnpublishedBlockGivesNothingAndLeavesTheOutputAlone) {
  // The lambdas capture nothing, so they convert to plain function pointers and can sit in a const
  // table.
  struct Case {
    const char* what;
    void (*spoil)(SemanticSharedBlock&);
  };
  // Each case spoils one header field of an otherwise published block. Versions 3 and 5 both fail,
  // so only layout version 4 is taken, neither older nor newer. Presetting 99 in both outputs
  // shows that a failed read writes nothing.
  const Case cases[] = {
      {"sequence 0", [](SemanticSharedBlock& b) { b.sequence = 0; }},
      {"wrong magic", [](SemanticSharedBlock& b) { b.magic = 0x48435333; }},
      {"layout version 3", [](SemanticSharedBlock& b) { b.layoutVersion = 3; }},
      {"layout version 5", [](SemanticSharedBlock& b) { b.layoutVersion = 5; }},
  };
  for (const Case& c : cases) {
    SemanticSharedBlock b = publishedBlock();
    c.spoil(b);
    SemanticElementSnapshot el;
    el.elementKind = 99;
    SemanticSelectionSnapshot sel;
    sel.count = 99;
    EXPECT_FALSE(readSemanticSnapshot(linkTo(b), el)) << c.what;
    EXPECT_FALSE(readSemanticSnapshot(linkTo(b), sel)) << c.what;
    EXPECT_EQ(el.elementKind, 99) << c.what;
    EXPECT_EQ(sel.count, 99) << c.what;
  }
}

TEST(SemanticSnapshot, ASequenceChangeBetweenTheReadsDropsTheCopyEvenWithUnchangedFields) {
  SemanticSharedBlock b = publishedBlock();
  SemanticElementSnapshot el;
  el.elementKind = 99;
  // The hook runs between the two sequence reads with ctx as its argument; bumping 7 to 8 makes
  // the two reads differ, so the copy is dropped and el keeps its 99.
  auto bump = [](void* ctx) { ++static_cast<SemanticSharedBlock*>(ctx)->sequence; };
  EXPECT_FALSE(readSemanticSnapshotFrom(&b, el, bump, &b));
  EXPECT_EQ(el.elementKind, 99);
  SemanticSelectionSnapshot sel;
  EXPECT_FALSE(readSemanticSnapshotFrom(&b, sel, bump, &b));

  // Fields rewritten without a sequence change are taken as read: only the
  // sequence decides, and the copy comes after its first read.
  auto rewriteKeepingSequence = [](void* ctx) { static_cast<SemanticSharedBlock*>(ctx)->elementKind = 3; };
  ASSERT_TRUE(readSemanticSnapshotFrom(&b, el, rewriteKeepingSequence, &b));
  EXPECT_EQ(el.elementKind, 3) << "the copy is taken after the first sequence read";

  // A helper that starts publishing for the first time during the read.
  b.sequence = 0;
  // Sequence 0 means unpublished, so the first read already rejects the block even though the hook
  // makes the word nonzero before the second read.
  auto firstPublish = [](void* ctx) { static_cast<SemanticSharedBlock*>(ctx)->sequence = 1; };
  EXPECT_FALSE(readSemanticSnapshotFrom(&b, el, firstPublish, &b));
}

TEST(SemanticSnapshot, SelectionCountIsClampedAndUnusedEntriesAreZero) {
  struct Case {
    int32_t stored;
    int32_t expected;
  };
  // The stored count is held to 0..16: anything above 16, including INT32_MAX, gives 16, and any
  // negative value, including INT32_MIN, gives 0.
  const Case cases[] = {{0, 0}, {2, 2}, {16, 16}, {17, 16}, {std::numeric_limits<int32_t>::max(), 16},
                        {-1, 0}, {std::numeric_limits<int32_t>::min(), 0}};
  for (const Case& c : cases) {
    SemanticSharedBlock b = publishedBlock();
    b.selectionCount = c.stored;
    SemanticSelectionSnapshot s;
    // The -5 markers would survive if the view copied entries in place, so seeing 0 beyond the
    // count shows each read starts from a zeroed array.
    for (auto& r : s.rects) r[0] = -5.0f;  // the view starts from a zeroed array
    ASSERT_TRUE(readSemanticSnapshot(linkTo(b), s)) << c.stored;
    EXPECT_EQ(s.count, c.expected) << c.stored;
    for (int i = 0; i < 16; ++i) {
      for (int j = 0; j < 4; ++j) {
        // With stored 2, rects 0 and 1 keep the block's values (1, 2, 3, 4 and 11, 12, 13, 14) and
        // rects 2 to 15 read 0, although the block holds data there.
        const float want = i < c.expected ? static_cast<float>(i * 10 + j + 1) : 0.0f;
        ASSERT_EQ(s.rects[i][j], want) << "stored " << c.stored << " rect " << i;
      }
    }
  }
}

TEST(SemanticHelperLaunch, PathRulesAndCommandLine) {
  struct Case {
    std::wstring module;
    bool ok;
    std::wstring folder;
  };
  // The folder is the module path up to its last separator, backslash or slash alike; a path with
  // no separator or an empty path fails. A 1039-character module path is accepted and 1040 is
  // rejected.
  const Case cases[] = {
      {L"C:\\Apps\\Halcyra\\Halcyra.exe", true, L"C:\\Apps\\Halcyra"},
      {L"C:/Apps/Halcyra.exe", true, L"C:/Apps"},
      {L"Halcyra.exe", false, L""},
      {L"", false, L""},
      {L"C:\\" + std::wstring(1039 - 3, L'a'), true, L"C:"},
      {L"C:\\" + std::wstring(1040 - 3, L'a'), false, L""},
  };
  for (const Case& c : cases) {
    std::wstring folder;
    std::wstring helper;
    ASSERT_EQ(semanticHelperPath(c.module, folder, helper), c.ok) << c.module.size();
    if (!c.ok) continue;
    EXPECT_EQ(folder, c.folder);
    // The helper path always joins the folder and a fixed file name with a backslash, even when
    // the folder came from a path written with forward slashes.
    EXPECT_EQ(helper, c.folder + L"\\HalcyraSemanticHelperV4.exe");
  }
  // The helper path is quoted so a space in it stays one argument, and the number follows in plain
  // decimal; the largest 32-bit value is written out in full.
  EXPECT_EQ(semanticHelperCommandLine(L"C:\\A b\\H.exe", 4242), L"\"C:\\A b\\H.exe\" 4242");
  EXPECT_EQ(semanticHelperCommandLine(L"H.exe", 4294967295u), L"\"H.exe\" 4294967295");

  // The third argument must be above 1024; 2^32 still passes, so it is not cut to 32 bits. Any
  // other combination of the two flags than true then false fails.
  EXPECT_FALSE(semanticHelperUsable(true, false, 1024));
  EXPECT_TRUE(semanticHelperUsable(true, false, 1025));
  EXPECT_TRUE(semanticHelperUsable(true, false, uint64_t{1} << 32));
  EXPECT_FALSE(semanticHelperUsable(true, true, 5000));
  EXPECT_FALSE(semanticHelperUsable(false, false, 5000));
}

TEST(TickPlatformBinding, CountsTheSlotsLeftAtTheirDefaults) {
  // Counting slots as sizeof(TickPlatform) over the size of a function pointer relies on the
  // struct holding nothing but such pointers, all left at their defaults in TickPlatform{}.
  EXPECT_EQ(unboundTickSlots(TickPlatform{}), static_cast<int>(sizeof(TickPlatform) / sizeof(void (*)())));
  TickPlatform p;
  // Binding one slot must lower the count by exactly one.
  p.setSemanticActive = setSemanticActive;
  EXPECT_EQ(unboundTickSlots(p), unboundTickSlots(TickPlatform{}) - 1);
}
