// The resources of Halcyra.exe: the icon group and the version block.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "harness.h"

namespace {
#pragma pack(push, 2)
// Same layout as an icon group entry in the resource: with 2-byte packing, bytesInRes follows
// bitCount without padding, so entries are 14 bytes apart.
struct GroupIconEntry {
  BYTE width, height, colorCount, reserved;
  WORD planes, bitCount;
  DWORD bytesInRes;
  WORD id;
};
// Six bytes on disk; the entries start right after it.
struct GroupIconHeader {
  WORD reserved, type, count;
};
#pragma pack(pop)

// Reads a string from the US English, UTF-16 block ("040904b0"), the same pair the Translation
// check expects. Returns an empty string when the name is absent.
std::wstring versionString(const std::vector<BYTE>& block, const wchar_t* name) {
  std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
  wchar_t* value = nullptr;
  UINT len = 0;
  if (!VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &len) || !value) return L"";
  return value;
}
}  // namespace

TEST(Resources, IconGroup101HoldsNine32BitImagesFrom16To256) {
  // Loaded as a data file, so the resources can be read without running any of the program's code.
  HMODULE exe = LoadLibraryExW(harness::programPath(L"Halcyra.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(exe);
  HRSRC res = FindResourceW(exe, MAKEINTRESOURCEW(101), RT_GROUP_ICON);
  ASSERT_TRUE(res);
  auto* data = static_cast<const BYTE*>(LockResource(LoadResource(exe, res)));
  ASSERT_TRUE(data);
  auto* header = reinterpret_cast<const GroupIconHeader*>(data);
  ASSERT_EQ(header->count, 9);
  auto* entries = reinterpret_cast<const GroupIconEntry*>(data + sizeof(GroupIconHeader));
  std::set<int> sizes;
  for (int i = 0; i < header->count; ++i) {
    EXPECT_EQ(entries[i].bitCount, 32);
    // A width byte of 0 stands for 256, the one size that does not fit in a byte.
    sizes.insert(entries[i].width == 0 ? 256 : entries[i].width);
    EXPECT_EQ(entries[i].width, entries[i].height);
    // Each entry's id must name an RT_ICON resource, or the group points at an image that is not
    // there.
    HRSRC image = FindResourceW(exe, MAKEINTRESOURCEW(entries[i].id), RT_ICON);
    EXPECT_TRUE(image);
  }
  EXPECT_EQ(sizes, (std::set<int>{16, 20, 24, 32, 40, 48, 64, 128, 256}));
  // No manifest: DPI awareness is set at run time.
  EXPECT_EQ(FindResourceW(exe, MAKEINTRESOURCEW(1), RT_MANIFEST), nullptr);
  FreeLibrary(exe);
}

TEST(Resources, VersionBlockNamesTheProgram) {
  std::wstring path = harness::programPath(L"Halcyra.exe");
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &len));
  // MAKELONG takes the low word first, so MS=9 and LS=1 read as version 0.9.0.1.
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(9, 0));
  EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(1, 0));
  EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(9, 0));
  EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(1, 0));
  struct {
    WORD language, codePage;
  }* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &len));
  EXPECT_EQ(translation->language, 0x0409);
  // Code page 1200 is UTF-16, 0x04b0, which is the second half of the block name versionString
  // uses.
  EXPECT_EQ(translation->codePage, 1200);
  EXPECT_EQ(versionString(block, L"FileDescription"), L"Halcyra");
  EXPECT_EQ(versionString(block, L"ProductName"), L"Halcyra");
  EXPECT_EQ(versionString(block, L"InternalName"), L"Halcyra");
  EXPECT_EQ(versionString(block, L"OriginalFilename"), L"Halcyra.exe");
}
