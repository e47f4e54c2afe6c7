#include "effects/semantic_link.h"

#include <atomic>
#include <cstring>

SemanticLink semanticLink;

namespace {

// The block is written by another process at its own pace. Every word is
// loaded exactly once through atomic_ref, so the compiler can neither tear
// nor repeat a load; consistency comes from the sequence check around it.
template <typename T>
T loadOnce(T& word) {
  return std::atomic_ref<T>(word).load(std::memory_order_relaxed);
}

// An interlocked compare-exchange with 0 against the comparand 0: it returns
// the current value and never changes it (a 0 stays 0).
uint32_t readSequence(SemanticSharedBlock& block) {
  uint32_t expected = 0;
  std::atomic_ref<uint32_t>(block.sequence).compare_exchange_strong(expected, 0u, std::memory_order_seq_cst);
  return expected;
}

bool headerRight(SemanticSharedBlock& block) {
  return loadOnce(block.magic) == SemanticMagic && loadOnce(block.layoutVersion) == SemanticLayoutVersion;
}

void copyRect(float (&from)[4], float (&to)[4]) {
  for (int i = 0; i < 4; ++i) to[i] = loadOnce(from[i]);
}

template <typename View, typename Copy>
bool readView(SemanticSharedBlock* block, View& out, Copy copy, SnapshotHook hook, void* context) {
  if (!block || !headerRight(*block)) return false;
  const uint32_t before = readSequence(*block);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (hook) hook(context);
  View local;
  copy(*block, local);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  const uint32_t after = readSequence(*block);
  if (before == 0 || before != after) return false;
  out = local;
  return true;
}

}  // namespace

bool readSemanticSnapshotFrom(SemanticSharedBlock* block, SemanticElementSnapshot& out, SnapshotHook betweenReads,
                              void* context) {
  return readView(
      block, out,
      [](SemanticSharedBlock& b, SemanticElementSnapshot& s) {
        s.elementValid = loadOnce(b.elementValid);
        s.elementKind = loadOnce(b.elementKind);
        copyRect(b.elementBounds, s.elementBounds);
        s.windowValid = loadOnce(b.windowValid);
        copyRect(b.windowBounds, s.windowBounds);
      },
      betweenReads, context);
}

bool readSemanticSnapshotFrom(SemanticSharedBlock* block, SemanticSelectionSnapshot& out, SnapshotHook betweenReads,
                              void* context) {
  return readView(
      block, out,
      [](SemanticSharedBlock& b, SemanticSelectionSnapshot& s) {
        int32_t count = loadOnce(b.selectionCount);
        if (count > MaxSemanticSelectionRects) count = MaxSemanticSelectionRects;
        if (count < 0) count = 0;
        s.count = count;
        for (int32_t i = 0; i < count; ++i) copyRect(b.selectionBounds[i], s.rects[i]);
      },
      betweenReads, context);
}

bool readSemanticSnapshot(const SemanticLink& link, SemanticElementSnapshot& out) {
  return readSemanticSnapshotFrom(link.block, out);
}

bool readSemanticSnapshot(const SemanticLink& link, SemanticSelectionSnapshot& out) {
  return readSemanticSnapshotFrom(link.block, out);
}

void setSemanticActiveIn(SemanticLink& link, bool on) {
  if (!link.block) return;
  std::atomic_ref<uint32_t>(link.block->active).exchange(on ? 1u : 0u, std::memory_order_seq_cst);
}

void setSemanticActive(bool on) { setSemanticActiveIn(semanticLink, on); }

void initialiseSemanticBlock(SemanticSharedBlock& block, bool active) {
  std::memset(&block, 0, sizeof(block));
  std::atomic_ref<uint32_t>(block.active).exchange(active ? 1u : 0u, std::memory_order_seq_cst);
  // Magic and version land together, so a helper never sees one without the
  // other.
  const uint64_t header = static_cast<uint64_t>(SemanticLayoutVersion) << 32 | SemanticMagic;
  std::memcpy(reinterpret_cast<unsigned char*>(&block), &header, sizeof(header));
}

bool semanticHelperPath(const std::wstring& modulePath, std::wstring& folder, std::wstring& helperPath) {
  // GetModuleFileNameW fills a buffer of 1040 units; 1040 or more means the
  // path was cut.
  if (modulePath.empty() || modulePath.size() >= 1040) return false;
  const std::size_t sep = modulePath.find_last_of(L"\\/");
  if (sep == std::wstring::npos) return false;
  folder = modulePath.substr(0, sep);
  helperPath = folder + L"\\" + SemanticHelperFileName;
  return true;
}

std::wstring semanticHelperCommandLine(const std::wstring& helperPath, uint32_t processId) {
  return L"\"" + helperPath + L"\" " + std::to_wstring(processId);
}
