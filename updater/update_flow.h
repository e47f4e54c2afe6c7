// One run of the updater, from the manifest fetch to the installer start, with
// every platform call behind one seam so each exit path is decided here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "updater/body_reader.h"
#include "updater/updater_config.h"

namespace updater {

// Exit codes; 1 is never used.
enum ExitCode : int {
  kExitDone = 0,
  kExitManifestFetch = 2,
  kExitSignature = 3,
  kExitPolicy = 4,
  kExitDownload = 5,
  kExitDigest = 6,
  kExitFileCreate = 7,
  kExitFileWrite = 8,
  kExitStart = 9,
};

enum class BoxKind { Error, Information, Question };

// Texts of the boxes (caption "Halcyra 更新"), UTF-8.
inline constexpr const char* kBoxManifestFetch = "无法通过 HTTPS 获取更新清单。";
inline constexpr const char* kBoxSignature = "更新清单签名无效，已拒绝更新。";
inline constexpr const char* kBoxPolicy = "更新清单内容不符合安全策略。";
inline constexpr const char* kBoxLatest = "当前已经是最新版本。";
inline constexpr const char* kBoxDownload = "更新安装程序下载失败。";
inline constexpr const char* kBoxDigest = "更新安装程序 SHA-256 校验失败，已拒绝执行。";
inline constexpr const char* kBoxStart = "安装程序启动失败。";

struct UpdaterPlatform {
  // GET of path (UTF-8) on host, port 443; appends the body; false for any
  // failure, a status other than 200 and a transfer out of pace included.
  bool (*httpsGet)(const std::string& host, const std::string& path, const TransferPace& pace,
                   std::vector<uint8_t>& body);
  // Standard base64 (already padded); empty bytes when it does not decode.
  std::vector<uint8_t> (*decodeBase64)(const std::string& text);
  // ECDSA P-256 over the SHA-256 of payload; true only when the verification
  // itself succeeded.
  bool (*verifySignature)(const uint8_t (&updatePublicKey)[64], const std::vector<uint8_t>& payload,
                          const std::vector<uint8_t>& signature);
  bool (*sha256)(const uint8_t* data, std::size_t size, uint8_t (&digest)[32]);
  // True when the user answered Yes (only a question can be answered so).
  bool (*showBox)(const std::string& text, BoxKind kind);
  // GetTempPathW into a buffer of bufferChars: the folder and the raw count.
  uint32_t (*tempFolder)(std::wstring& folder, uint32_t bufferChars);
  // The installer file: created for writing (no sharing), written whole,
  // flushed and closed. Null handle on a failed creation.
  void* (*createFile)(const std::wstring& path);
  bool (*writeAll)(void* file, const std::vector<uint8_t>& bytes);
  void (*closeFile)(void* file);
  void (*deleteFile)(const std::wstring& path);
  // Reopened for reading with sharing that denies writing and deleting, so
  // the checked bytes are the bytes that are started.
  void* (*openLocked)(const std::wstring& path);
  bool (*readAll)(void* file, std::size_t limit, std::vector<uint8_t>& bytes);
  bool (*startInstaller)(const std::wstring& path);
};

inline constexpr uint32_t kTempPathBufferChars = 260;

int runUpdater(const std::string& commandLine, const UpdaterConfig& config, const UpdaterPlatform& platform);

}  // namespace updater
