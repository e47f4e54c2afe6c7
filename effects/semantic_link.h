// The link to the UI Automation helper program: the shared block through
// which the helper reports the element, window and text selection the user
// works in, the helper's process and the snapshot reads of the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The block as it lies in shared memory, little-endian, 352 bytes. The helper
// program is built apart from this one, so every offset is pinned below.
// Rectangles are left, top, right, bottom in screen pixels.
struct SemanticSharedBlock {
  uint32_t magic;            // SemanticMagic, written at creation
  uint32_t layoutVersion;    // SemanticLayoutVersion, written at creation
  uint32_t sequence;         // helper's publication counter; 0 = nothing yet
  uint32_t elementValid;
  int32_t elementKind;       // 1..3; anything else is no usable element
  uint32_t reserved20;
  float elementBounds[4];
  uint32_t reserved40[4];
  uint32_t active;           // the only word written after creation: 1 while focus is on
  uint32_t reserved60;
  uint32_t windowValid;
  uint32_t reserved68;
  float windowBounds[4];
  uint32_t reserved88;
  int32_t selectionCount;    // taken as 0..16
  float selectionBounds[16][4];
};

static_assert(sizeof(SemanticSharedBlock) == 352, "the helper maps exactly 352 bytes");
static_assert(offsetof(SemanticSharedBlock, magic) == 0);
static_assert(offsetof(SemanticSharedBlock, layoutVersion) == 4);
static_assert(offsetof(SemanticSharedBlock, sequence) == 8);
static_assert(offsetof(SemanticSharedBlock, elementValid) == 12);
static_assert(offsetof(SemanticSharedBlock, elementKind) == 16);
static_assert(offsetof(SemanticSharedBlock, reserved20) == 20);
static_assert(offsetof(SemanticSharedBlock, elementBounds) == 24);
static_assert(offsetof(SemanticSharedBlock, reserved40) == 40);
static_assert(offsetof(SemanticSharedBlock, active) == 56);
static_assert(offsetof(SemanticSharedBlock, reserved60) == 60);
static_assert(offsetof(SemanticSharedBlock, windowValid) == 64);
static_assert(offsetof(SemanticSharedBlock, reserved68) == 68);
static_assert(offsetof(SemanticSharedBlock, windowBounds) == 72);
static_assert(offsetof(SemanticSharedBlock, reserved88) == 88);
static_assert(offsetof(SemanticSharedBlock, selectionCount) == 92);
static_assert(offsetof(SemanticSharedBlock, selectionBounds) == 96);

// Read from the most significant byte down, the magic spells "HCS4".
constexpr uint32_t SemanticMagic = 0x48435334;
constexpr uint32_t SemanticLayoutVersion = 4;
constexpr uint32_t SemanticBlockSize = 352;
constexpr const wchar_t* SemanticBlockName = L"Local\\HalcyraSemantic_v4";
constexpr const wchar_t* SemanticHelperFileName = L"HalcyraSemanticHelperV4.exe";
constexpr int32_t MaxSemanticSelectionRects = 16;

// One process-wide record; everything null or 0 until start-up creates the
// block and starts the helper, and again after closeSemanticLink.
struct SemanticLink {
  void* mapping = nullptr;             // HANDLE of the file mapping
  SemanticSharedBlock* block = nullptr;
  void* helperProcess = nullptr;       // HANDLE of the running helper
  uint64_t lastPollAt = 0;             // last smart-target poll; 0 = poll next time
};

extern SemanticLink semanticLink;

// The element-and-window view of a snapshot: the helper's fields as they
// stood, unvalidated (the smart target checks them).
struct SemanticElementSnapshot {
  uint32_t elementValid = 0;
  int32_t elementKind = 0;
  float elementBounds[4] = {};
  uint32_t windowValid = 0;
  float windowBounds[4] = {};
};

// The selection view: count is 0..16, rects beyond it are zero.
struct SemanticSelectionSnapshot {
  int32_t count = 0;
  float rects[MaxSemanticSelectionRects][4] = {};
};

// One attempt at a consistent copy of the block: it holds only when the block
// is mapped, magic and layout version are right, and the sequence read the
// same non-zero value before and after the copy. No retry and no wait. On
// failure out is left as it was.
bool readSemanticSnapshot(const SemanticLink& link, SemanticElementSnapshot& out);
bool readSemanticSnapshot(const SemanticLink& link, SemanticSelectionSnapshot& out);

// The same reads on any block; betweenReads, when given, runs after the
// first sequence read and before the copy, so a test can play the helper
// publishing at the worst moment.
using SnapshotHook = void (*)(void* context);
bool readSemanticSnapshotFrom(SemanticSharedBlock* block, SemanticElementSnapshot& out,
                              SnapshotHook betweenReads = nullptr, void* context = nullptr);
bool readSemanticSnapshotFrom(SemanticSharedBlock* block, SemanticSelectionSnapshot& out,
                              SnapshotHook betweenReads = nullptr, void* context = nullptr);

// Writes the focus state into the block's active word by atomic exchange;
// nothing when no block is mapped.
void setSemanticActive(bool on);
void setSemanticActiveIn(SemanticLink& link, bool on);

// A fresh block: all zero, active as given, then magic and layout version
// together in one 64-bit store.
void initialiseSemanticBlock(SemanticSharedBlock& block, bool active);

// The helper's path beside the program at modulePath (the folder is the path
// up to its last backslash or slash), or false for a path that is empty, of
// 1040 or more characters, or without a separator. folder receives the
// program folder without a trailing separator.
bool semanticHelperPath(const std::wstring& modulePath, std::wstring& folder, std::wstring& helperPath);
// "\"<helperPath>\" <pid>".
std::wstring semanticHelperCommandLine(const std::wstring& helperPath, uint32_t processId);
// The helper counts as present only as a file of more than 1024 bytes.
inline bool semanticHelperUsable(bool found, bool isDirectory, uint64_t size) {
  return found && !isDirectory && size > 1024;
}
