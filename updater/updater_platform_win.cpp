/*
 * Fills the updater's platform table with Windows calls: WinHTTP for the HTTPS GET, CryptoAPI for
 * base64, CNG for SHA-256 and ECDSA P-256, message boxes, Win32 file calls and ShellExecuteW for
 * the start. httpsGet opens a session, a connection and a request, bounds the header wait by the
 * transfer pace and requires status 200. It then hands the request handle to readBody as the
 * context of a BodySource whose callbacks are the WinHTTP wrappers defined here. verifySignature
 * relies on sha256, and windowsPlatform returns one static table built from these functions.
 */
#include "updater/updater_platform_win.h"

#include <windows.h>
#include <bcrypt.h>
#include <shellapi.h>
#include <wincrypt.h>
#include <winhttp.h>

#include <cstring>
#include <optional>

#include "updater/body_reader.h"
#include "updater/update_rules.h"

#ifndef WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY
// Takes effect only when the included headers do not define this access type themselves.
#define WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY 4
#endif

namespace updater {

namespace {

// The longest wait for the whole response header when the pace allows more.
constexpr uint32_t kHeadersTimeoutMs = 60000;

// A status that is not a success, so a step that never ran cannot pass.
constexpr NTSTATUS kNotRun = static_cast<NTSTATUS>(0xC0000001L);

// Handles are closed in reverse order of opening, so every early return from httpsGet releases
// whatever had been opened.
struct WinHttpHandles {
  HINTERNET session = nullptr;
  HINTERNET connection = nullptr;
  HINTERNET request = nullptr;
  ~WinHttpHandles() {
    if (request) WinHttpCloseHandle(request);
    if (connection) WinHttpCloseHandle(connection);
    if (session) WinHttpCloseHandle(session);
  }
};

// The context is the request handle; once the wait set by limitReceiveWait runs out, this call
// fails, and readBody treats that as a failed transfer.
bool queryAvailable(void* context, uint32_t& available) {
  DWORD count = 0;
  if (!WinHttpQueryDataAvailable(static_cast<HINTERNET>(context), &count)) return false;
  available = count;
  return true;
}

// A zero count is not a failure here; readBody ends the body on it.
bool readData(void* context, uint8_t* buffer, uint32_t size, uint32_t& bytesRead) {
  DWORD got = 0;
  if (!WinHttpReadData(static_cast<HINTERNET>(context), buffer, size, &got)) return false;
  bytesRead = got;
  return true;
}

// The context is unused; GetTickCount64 counts milliseconds since boot and does not go back.
uint64_t tickNowMs(void*) { return GetTickCount64(); }

// The option's result is not checked; it bounds how long the next WinHttpQueryDataAvailable on
// this request waits.
void limitReceiveWait(void* context, uint32_t ms) {
  DWORD timeout = ms;
  WinHttpSetOption(static_cast<HINTERNET>(context), WINHTTP_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
}

// Error and Information boxes only offer OK, so they always return false; a question returns true
// only for Yes.
bool showBox(const std::string& text, BoxKind kind) {
  UINT flags = MB_OK | MB_ICONERROR;
  if (kind == BoxKind::Information) flags = MB_OK | MB_ICONINFORMATION;
  if (kind == BoxKind::Question) flags = MB_YESNO | MB_ICONINFORMATION;
  return MessageBoxW(nullptr, utf8ToWide(text).c_str(), L"Halcyra 更新", flags) == IDYES;
}

uint32_t tempFolder(std::wstring& folder, uint32_t bufferChars) {
  std::vector<wchar_t> buffer(bufferChars, L'\0');
  // On success the count excludes the terminating null; a count at or above the buffer size is the
  // size the path would need.
  const DWORD reported = GetTempPathW(bufferChars, buffer.data());
  // The folder is assigned only when the count fits, so a failed call leaves it empty.
  if (reported > 0 && reported < bufferChars) folder.assign(buffer.data(), reported);
  return reported;
}

void* createFile(const std::wstring& path) {
  // With no sharing and CREATE_ALWAYS, an existing file of that name is truncated and cannot be
  // opened by others while it is written.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

bool writeAll(void* file, const std::vector<uint8_t>& bytes) {
  const DWORD count = static_cast<DWORD>(bytes.size());
  DWORD written = 0;
  // One WriteFile call; success needs the call to succeed and every byte to be written.
  const BOOL ok = WriteFile(static_cast<HANDLE>(file), bytes.data(), count, &written, nullptr);
  FlushFileBuffers(static_cast<HANDLE>(file));
  return ok && written == bytes.size();
}

void closeFile(void* file) { CloseHandle(static_cast<HANDLE>(file)); }

void deleteFile(const std::wstring& path) { DeleteFileW(path.c_str()); }

void* openLocked(const std::wstring& path) {
  // Read sharing only: the shell can still load the program, nobody can
  // write, rename or delete it while the handle stays open.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

bool readAll(void* file, std::size_t limit, std::vector<uint8_t>& bytes) {
  LARGE_INTEGER size = {};
  // The size is checked against the limit before anything is allocated.
  if (!GetFileSizeEx(static_cast<HANDLE>(file), &size) || size.QuadPart < 0 ||
      static_cast<uint64_t>(size.QuadPart) > limit) {
    return false;
  }
  bytes.assign(static_cast<size_t>(size.QuadPart), 0);
  size_t done = 0;
  // ReadFile may return fewer bytes than asked; a zero count before the end means the file ended
  // early and fails the read.
  while (done < bytes.size()) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(bytes.size() - done);
    if (!ReadFile(static_cast<HANDLE>(file), bytes.data() + done, want, &got, nullptr) || got == 0) return false;
    done += got;
  }
  return true;
}

bool startInstaller(const std::wstring& path) {
  const HINSTANCE result = ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecuteW reports success with a value greater than 32; smaller values are error codes.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace

std::wstring utf8ToWide(const std::string& text) {
  if (text.empty()) return {};
  // The first call only measures; with an explicit length no terminating null is converted or
  // counted.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// Same two-call pattern in the other direction.
std::string wideToUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string narrow(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                      nullptr);
  return narrow;
}

bool httpsGet(const std::string& host, const std::string& path, const TransferPace& pace,
              std::vector<uint8_t>& body) {
  // The clock starts before the session opens, so name resolution, connection and TLS setup all
  // count against the pace.
  const uint64_t requestMs = GetTickCount64();
  WinHttpHandles h;
  h.session = WinHttpOpen(L"HalcyraUpdater/1.0", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                          WINHTTP_NO_PROXY_BYPASS, 0);
  if (!h.session) return false;
  // Resolve, connect and send get fixed limits; the receive limit starts at the body reader's
  // per-call ceiling.
  WinHttpSetTimeouts(h.session, 5000, 5000, 15000, static_cast<int>(kReceiveTimeoutMs));
  // Redirects would lead away from the one update server; a 3xx answer is
  // a failure like any status but 200. Not every WinHTTP knows the session
  // policy (Wine refuses it), so the request's own switch below must hold.
  DWORD redirectPolicy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  WinHttpSetOption(h.session, WINHTTP_OPTION_REDIRECT_POLICY, &redirectPolicy, sizeof redirectPolicy);

  const std::wstring wideHost = utf8ToWide(host);
  h.connection = WinHttpConnect(h.session, wideHost.c_str(), INTERNET_DEFAULT_HTTPS_PORT, 0);
  if (!h.connection) return false;
  const std::wstring widePath = utf8ToWide(path);
  h.request = WinHttpOpenRequest(h.connection, L"GET", widePath.c_str(), nullptr, WINHTTP_NO_REFERER,
                                 WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE);
  if (!h.request) return false;
  DWORD disable = WINHTTP_DISABLE_REDIRECTS;
  // Unlike the session policy, a failure to disable redirects on the request ends the GET.
  if (!WinHttpSetOption(h.request, WINHTTP_OPTION_DISABLE_FEATURE, &disable, sizeof disable)) return false;

  if (!WinHttpSendRequest(h.request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) return false;
  // Headers sent a byte at a time would hold the transfer before the body
  // reader ever sees its clock: they get what the pace leaves for them.
  DWORD headersTimeout = waitLimitMs(pace, GetTickCount64() - requestMs, 0, kHeadersTimeoutMs);
  WinHttpSetOption(h.request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headersTimeout, sizeof headersTimeout);
  if (!WinHttpReceiveResponse(h.request, nullptr)) return false;

  DWORD status = 0;
  DWORD statusSize = sizeof status;
  if (!WinHttpQueryHeaders(h.request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, WINHTTP_NO_HEADER_INDEX) ||
      status != 200) {
    return false;
  }
  std::optional<uint64_t> announced;
  DWORD contentLength = 0;
  DWORD lengthSize = sizeof contentLength;
  // Without a Content-Length header the length stays unset, and readBody then checks no length at
  // all.
  if (WinHttpQueryHeaders(h.request, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                          WINHTTP_HEADER_NAME_BY_INDEX, &contentLength, &lengthSize, WINHTTP_NO_HEADER_INDEX)) {
    announced = contentLength;
  }
  const BodySource source{
      .context = h.request,
      .queryAvailable = queryAvailable,
      .read = readData,
      .nowMs = tickNowMs,
      .limitWait = limitReceiveWait,
  };
  // The body is capped at kMaxBodyBytes, the same limit readAll later applies to the written file.
  return readBody(source, pace, requestMs, announced, kMaxBodyBytes, body);
}

std::vector<uint8_t> decodeBase64(const std::string& text) {
  DWORD size = 0;
  // A length of 0 makes CryptStringToBinaryA read up to the terminating null; this first call only
  // reports the size needed.
  if (!CryptStringToBinaryA(text.c_str(), 0, CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr)) return {};
  std::vector<uint8_t> bytes(size, 0);
  if (!CryptStringToBinaryA(text.c_str(), 0, CRYPT_STRING_BASE64, bytes.data(), &size, nullptr, nullptr)) return {};
  // The second call sets size to the bytes actually written.
  bytes.resize(size);
  return bytes;
}

bool verifySignature(const uint8_t (&updatePublicKey)[64], const std::vector<uint8_t>& payload,
                     const std::vector<uint8_t>& signature) {
  // The caller's checks are repeated so this function rejects such input on its own.
  if (payload.empty() || signature.size() != kSignatureBytes) return false;

  uint8_t digest[32] = {};
  // The signature is verified over this SHA-256 digest, not over the payload itself.
  if (!sha256(payload.data(), payload.size(), digest)) return false;

  // ECCPUBLICBLOB: magic "ECS1", key length 32, then X and Y.
  uint8_t blob[sizeof(BCRYPT_ECCKEY_BLOB) + 64] = {};
  // The blob header marks a P-256 public key with 32-byte coordinates; X and Y follow straight
  // after it.
  BCRYPT_ECCKEY_BLOB header = {BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32};
  memcpy(blob, &header, sizeof header);
  memcpy(blob + sizeof header, updatePublicKey, 64);

  // Only a success of the verification itself passes; a skipped step leaves
  // the status at its failure value.
  NTSTATUS status = kNotRun;
  BCRYPT_ALG_HANDLE ecdsa = nullptr;
  BCRYPT_KEY_HANDLE key = nullptr;
  status = BCryptOpenAlgorithmProvider(&ecdsa, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0);
  // A failed open resets the handle so the cleanup below never closes one that was not opened.
  if (!BCRYPT_SUCCESS(status)) ecdsa = nullptr;
  if (BCRYPT_SUCCESS(status)) {
    status = BCryptImportKeyPair(ecdsa, nullptr, BCRYPT_ECCPUBLIC_BLOB, &key, blob, sizeof blob, 0);
    if (!BCRYPT_SUCCESS(status)) key = nullptr;
  }
  bool verified = false;
  if (BCRYPT_SUCCESS(status)) {
    // The null padding argument is the one used for ECDSA; CNG takes the 64-byte signature as r
    // then s, 32 bytes each.
    status = BCryptVerifySignature(key, nullptr, digest, sizeof digest, const_cast<PUCHAR>(signature.data()),
                                   static_cast<ULONG>(signature.size()), 0);
    verified = BCRYPT_SUCCESS(status);
  }

  // No step returns early, so this cleanup runs on every path.
  if (key) BCryptDestroyKey(key);
  if (ecdsa) BCryptCloseAlgorithmProvider(ecdsa, 0);
  return verified;
}

bool sha256(const uint8_t* data, std::size_t size, uint8_t (&digest)[32]) {
  BCRYPT_ALG_HANDLE sha = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  DWORD objectLength = 0;
  std::vector<uint8_t> hashObject;

  // Each step runs only while the status still shows success, and the first failure carries
  // through to the result.
  NTSTATUS status = BCryptOpenAlgorithmProvider(&sha, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  if (!BCRYPT_SUCCESS(status)) sha = nullptr;
  if (BCRYPT_SUCCESS(status)) {
    ULONG got = 0;
    status = BCryptGetProperty(sha, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&objectLength),
                               sizeof objectLength, &got, 0);
  }
  if (BCRYPT_SUCCESS(status)) {
    // The hash object buffer is sized by the provider and stays alive until the hash is destroyed
    // below.
    hashObject.assign(objectLength, 0);
    status = BCryptCreateHash(sha, &hash, hashObject.data(), objectLength, nullptr, 0, 0);
    if (!BCRYPT_SUCCESS(status)) hash = nullptr;
  }
  // Fed in pieces: a ULONG count cannot describe every size_t.
  size_t done = 0;
  while (BCRYPT_SUCCESS(status) && done < size) {
    // Pieces hold at most 0x10000000 bytes, so 0x30000000 bytes go in as three pieces; an empty
    // input skips the loop and finishes with the digest of no data.
    const ULONG piece = static_cast<ULONG>(size - done > 0x10000000u ? 0x10000000u : size - done);
    status = BCryptHashData(hash, const_cast<PUCHAR>(data + done), piece, 0);
    done += piece;
  }
  if (BCRYPT_SUCCESS(status)) status = BCryptFinishHash(hash, digest, sizeof digest, 0);

  if (hash) BCryptDestroyHash(hash);
  if (sha) BCryptCloseAlgorithmProvider(sha, 0);
  return BCRYPT_SUCCESS(status);
}

// The table is built once, on the first call, and the same reference is returned every time.
const UpdaterPlatform& windowsPlatform() {
  // By member name: two slots share a type (createFile and openLocked), and
  // a reordered record must not swap the deny-write open with the create.
  static const UpdaterPlatform platform{
      .httpsGet = httpsGet,
      .decodeBase64 = decodeBase64,
      .verifySignature = verifySignature,
      .sha256 = sha256,
      .showBox = showBox,
      .tempFolder = tempFolder,
      .createFile = createFile,
      .writeAll = writeAll,
      .closeFile = closeFile,
      .deleteFile = deleteFile,
      .openLocked = openLocked,
      .readAll = readAll,
      .startInstaller = startInstaller,
  };
  return platform;
}

}  // namespace updater
