// The whole run against a fake platform: every exit path, what was asked of
// the network, what is left on disk and that every file handle is closed.
#include "updater/update_flow.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "updater/update_rules.h"

namespace updater {
namespace {

// Encodes bytes in the URL-safe alphabet without '=' padding. Three bytes make four characters, a
// last single byte makes two and a last two bytes make three, so the 64-byte signature becomes 21
// x 4 + 2 = 86 characters.
std::string base64Url(const std::string& bytes) {
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  size_t i = 0;
  // The condition i + 2 < size stops before an incomplete group; the tail of 0, 1 or 2 bytes is
  // handled below.
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += a[(v >> s) & 63];
  }
  if (bytes.size() - i == 1) {
    uint32_t v = uint8_t(bytes[i]) << 16;
    out += a[(v >> 18) & 63];
    out += a[(v >> 12) & 63];
  } else if (bytes.size() - i == 2) {
    uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
    out += a[(v >> 18) & 63];
    out += a[(v >> 12) & 63];
    out += a[(v >> 6) & 63];
  }
  return out;
}

// Decodes the standard alphabet, with '+' and '/'. Each character adds six bits, and a byte comes
// out each time eight are held, so four characters yield three bytes and two yield one. It stops
// at the first '=', drops trailing bits under eight, and returns an empty vector on any other
// character, including '-' and '_'.
std::vector<uint8_t> decodeStandardBase64(const std::string& text) {
  static const std::string a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<uint8_t> out;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    size_t v = a.find(c);
    if (v == std::string::npos) return {};
    acc = (acc << 6) | uint32_t(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(uint8_t(acc >> bits));
    }
  }
  return out;
}

// A stand-in digest: not SHA-256, but any change of the bytes changes it.
void fakeDigest(const uint8_t* data, size_t size, uint8_t (&digest)[32]) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
  for (int i = 0; i < 32; ++i) {
    h = (h ^ uint64_t(i)) * 1099511628211ull;
    digest[i] = uint8_t(h >> 56);
  }
}

std::string fakeDigestHex(const std::string& bytes) {
  uint8_t d[32];
  fakeDigest(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), d);
  return toLowerHex(d, 32);
}

// The only signature fakeVerify accepts. At 64 bytes it also has the length the flow passes on to
// the verifier, unlike the 0, 63 and 65 byte ones tested below.
const std::vector<uint8_t> kGoodSignature(64, 0x5A);

// Holds all the state one run sees through kFake: the server's answers, the user's reply and the
// disk. It also keeps open handles and a record of requests, boxes and starts to check afterwards.
struct World {
  std::map<std::string, std::pair<bool, std::string>> server;  // path -> (ok, body)
  std::vector<std::string> requests;
  int verifyCalls = 0;
  std::vector<std::pair<std::string, BoxKind>> boxes;
  bool answerYes = true;
  // Returned by the temp folder call as the folder's length. 5 matches the five characters of
  // tempFolder, while 0 and 300 make the flow stop with exit 7.
  uint32_t tempReported = 5;
  std::wstring tempFolder = L"T:\\t\\";
  bool createFails = false;
  bool writeFails = false;
  bool reopenFails = false;
  bool startFails = false;
  // Runs at the start of every openLocked, to change the file on disk between the write and the
  // reopen.
  std::function<void()> beforeReopen;
  std::map<std::wstring, std::string> files;
  // Handles created and not yet closed; this must be empty when runUpdater returns.
  std::set<int*> openHandles;
  std::map<int*, std::wstring> handlePaths;
  std::vector<std::wstring> started;
  // Set by fakeStart to whether any open handle referred to the started path at that moment.
  bool writeLockedWhileStarting = true;
};

// The platform functions are plain function pointers with no context, so they reach the current
// World through this pointer. Each test points it at a local World and clears it afterwards.
World* world = nullptr;

bool samePace(const TransferPace& a, const TransferPace& b) {
  return a.wholeWithinMs == b.wholeWithinMs && a.rateFromMs == b.rateFromMs &&
         a.minBytesPerSecond == b.minBytesPerSecond;
}

// The path is recorded before the lookup, so a failed fetch still appears in requests. An unknown
// path or an entry marked not ok returns false and leaves body untouched.
bool fakeGet(const std::string& host, const std::string& path, const TransferPace& pace,
             std::vector<uint8_t>& body) {
  EXPECT_EQ(host, "updates.example.org");
  // The manifest must come whole within its time; the installer, which may
  // be large, only at its minimum rate.
  EXPECT_TRUE(samePace(pace, path == kManifestPath ? kManifestPace : kInstallerPace)) << path;
  world->requests.push_back(path);
  auto it = world->server.find(path);
  if (it == world->server.end() || !it->second.first) return false;
  body.assign(it->second.second.begin(), it->second.second.end());
  return true;
}

// Counts calls and checks that the key's first byte is the 0x11 testConfig sets. The payload is
// not looked at, and only kGoodSignature passes.
bool fakeVerify(const uint8_t (&key)[64], const std::vector<uint8_t>& payload, const std::vector<uint8_t>& sig) {
  ++world->verifyCalls;
  EXPECT_EQ(key[0], 0x11);
  return sig == kGoodSignature;
}

bool fakeSha(const uint8_t* data, size_t size, uint8_t (&digest)[32]) {
  fakeDigest(data, size, digest);
  return true;
}

// Records every box. Only a Question can return true, and only when answerYes, so notices always
// return false.
bool fakeBox(const std::string& text, BoxKind kind) {
  world->boxes.emplace_back(text, kind);
  return kind == BoxKind::Question && world->answerYes;
}

uint32_t fakeTemp(std::wstring& folder, uint32_t) {
  folder = world->tempFolder;
  return world->tempReported;
}

// Each handle is a fresh heap int, so addresses stay distinct while open. It is tracked with its
// path until fakeClose deletes it.
int* newHandle(const std::wstring& path) {
  int* h = new int(0);
  world->openHandles.insert(h);
  world->handlePaths[h] = path;
  return h;
}

// An empty file exists on disk from creation, so after a failed write the flow must delete it for
// fileLeft to be false.
void* fakeCreate(const std::wstring& path) {
  if (world->createFails) return nullptr;
  world->files[path] = "";
  return newHandle(path);
}

bool fakeWrite(void* file, const std::vector<uint8_t>& bytes) {
  const std::wstring& path = world->handlePaths[static_cast<int*>(file)];
  if (world->writeFails) {
    // Half the bytes stay on disk, as an interrupted write would leave them.
    world->files[path] = std::string(bytes.begin(), bytes.begin() + bytes.size() / 2);
    return false;
  }
  world->files[path] = std::string(bytes.begin(), bytes.end());
  return true;
}

void fakeClose(void* file) {
  auto* h = static_cast<int*>(file);
  // erase returns 1 only for a handle still open, so a second close or a foreign pointer fails
  // here.
  EXPECT_EQ(world->openHandles.erase(h), 1u) << "closed twice or never opened";
  world->handlePaths.erase(h);
  delete h;
}

void fakeDelete(const std::wstring& path) {
  // Deleting a path that an open handle still refers to fails the test: the flow must close before
  // it deletes.
  for (const auto& [h, p] : world->handlePaths) EXPECT_NE(p, path) << "deleted while a handle is open";
  world->files.erase(path);
}

void* fakeOpenLocked(const std::wstring& path) {
  // The hook runs before the lookup, so content it swaps in is what the reopened handle reads.
  if (world->beforeReopen) world->beforeReopen();
  if (world->reopenFails || !world->files.count(path)) return nullptr;
  return newHandle(path);
}

bool fakeReadAll(void* file, size_t limit, std::vector<uint8_t>& bytes) {
  const std::string& content = world->files[world->handlePaths[static_cast<int*>(file)]];
  if (content.size() > limit) return false;
  bytes.assign(content.begin(), content.end());
  return true;
}

bool fakeStart(const std::wstring& path) {
  // Looks for an open handle on the path at the moment of the start. A failing start is still
  // recorded in started.
  bool locked = false;
  for (const auto& [h, p] : world->handlePaths) locked = locked || p == path;
  world->writeLockedWhileStarting = locked;
  world->started.push_back(path);
  return !world->startFails;
}

const UpdaterPlatform kFake{
    .httpsGet = fakeGet,
    .decodeBase64 = decodeStandardBase64,
    .verifySignature = fakeVerify,
    .sha256 = fakeSha,
    .showBox = fakeBox,
    .tempFolder = fakeTemp,
    .createFile = fakeCreate,
    .writeAll = fakeWrite,
    .closeFile = fakeClose,
    .deleteFile = fakeDelete,
    .openLocked = fakeOpenLocked,
    .readAll = fakeReadAll,
    .startInstaller = fakeStart,
};

const std::string kInstaller = "MZ installer bytes";
const std::string kInstallerPath = "/halcyra-demo/download/Setup.exe";
// The temp folder followed by the fixed name the flow writes to; fileLeft and started are checked
// against this path.
const std::wstring kFile = L"T:\\t\\Halcyra-SignedUpdate.exe";

// Builds the payload JSON with the version, digest and product text inserted as given, so cases
// can offer odd versions, upper-case digests or another product.
std::string payloadFor(const std::string& version, const std::string& digest,
                       const std::string& product = "Halcyra") {
  return R"({"product":")" + product + R"(","channel":"beta","version":")" + version +
         R"(","url":"https://updates.example.org)" + kInstallerPath + R"(","sha256":")" + digest + R"("})";
}

// Wraps a payload and signature into the manifest, each URL-safe encoded; a signature of another
// length reaches the flow unchanged.
std::string manifestFor(const std::string& payload, const std::vector<uint8_t>& signature = kGoodSignature) {
  return R"({"payload":")" + base64Url(payload) + R"(","signature":")" +
         base64Url(std::string(signature.begin(), signature.end())) + R"("})";
}

UpdaterConfig testConfig() {
  UpdaterConfig c;
  c.configured = true;
  c.host = "updates.example.org";
  c.updatePublicKey[0] = 0x11;
  return c;
}

struct Expect {
  int code;
  std::vector<std::string> boxes;     // texts, in order ("?" stands for the question)
  std::vector<std::string> requests;  // "M" manifest, "I" installer
  bool fileLeft;
  bool started;
  int verifyCalls;  // 1 once the manifest has been read, 0 when it never got that far
};

struct FlowCase {
  const char* name;
  std::function<void(World&)> arrange;
  const char* args;
  Expect expect;
};

void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.name; }

class UpdateFlow : public ::testing::TestWithParam<FlowCase> {};

TEST_P(UpdateFlow, ExitBoxesRequestsAndFiles) {
  const FlowCase& c = GetParam();
  World w;
  world = &w;
  // By default the server offers version 1.0.1 with the digest of kInstaller, and serves
  // kInstaller itself.
  w.server[std::string(kManifestPath)] = {true, manifestFor(payloadFor("1.0.1", fakeDigestHex(kInstaller)))};
  w.server[kInstallerPath] = {true, kInstaller};
  UpdaterConfig config = testConfig();
  if (c.arrange) c.arrange(w);
  // arrange only receives the World, so this folder value is the signal to clear configured in the
  // config.
  if (w.tempFolder == L"unconfigured") config.configured = false;

  const int code = runUpdater(c.args, config, kFake);

  EXPECT_EQ(code, c.expect.code);
  std::vector<std::string> boxes;
  // Questions count as "?" because their text depends on the version; ShowsTheOfferedVersion
  // checks that text.
  for (const auto& [text, kind] : w.boxes) boxes.push_back(kind == BoxKind::Question ? "?" : text);
  EXPECT_EQ(boxes, c.expect.boxes);
  std::vector<std::string> requests;
  for (const auto& r : w.requests) requests.push_back(r == kManifestPath ? "M" : r == kInstallerPath ? "I" : r);
  EXPECT_EQ(requests, c.expect.requests);
  // A file that is left must hold exactly the installer bytes, not half of them or swapped ones.
  EXPECT_EQ(w.files.count(kFile) == 1, c.expect.fileLeft);
  if (c.expect.fileLeft) {
    EXPECT_EQ(w.files[kFile], kInstaller);
  }
  EXPECT_EQ(!w.started.empty(), c.expect.started);
  EXPECT_EQ(w.verifyCalls, c.expect.verifyCalls);
  if (!w.started.empty()) {
    EXPECT_EQ(w.started[0], kFile);
    EXPECT_TRUE(w.writeLockedWhileStarting) << "the checked file must stay locked until it has been started";
  }
  EXPECT_TRUE(w.openHandles.empty()) << "a file handle was left open";
  world = nullptr;
}

void setPayload(World& w, const std::string& payload, const std::vector<uint8_t>& sig = kGoodSignature) {
  w.server[std::string(kManifestPath)] = {true, manifestFor(payload, sig)};
}

const std::string kDigest = fakeDigestHex(kInstaller);

// The exit codes the cases expect are these. 0 covers an install, a decline, the same version or
// --verify-only, and 2 a manifest that cannot be fetched or nothing configured. 3 is a bad
// signature or another product, 4 a refused version and 5 a failed download. 6 is a digest
// mismatch, also after a swap. 7 means the temp file cannot be made, 8 that it cannot be written
// or reopened, and 9 that the start fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateFlow,
    ::testing::Values(
        FlowCase{"Installs", nullptr, "", {0, {"?"}, {"M", "I"}, true, true, 1}},
        FlowCase{"UpperCaseDigest",
                 [](World& w) {
                   // An upper-case digest still installs, so the flow compares the digest text
                   // without regard to case.
                   std::string upper = kDigest;
                   for (char& ch : upper) ch = char(toupper(ch));
                   setPayload(w, payloadFor("1.0.1", upper));
                 },
                 "", {0, {"?"}, {"M", "I"}, true, true, 1}},
        FlowCase{"Unconfigured", [](World& w) { w.tempFolder = L"unconfigured"; }, "",
                 {2, {kBoxManifestFetch}, {}, false, false, 0}},
        FlowCase{"ManifestFetchFails", [](World& w) { w.server[std::string(kManifestPath)].first = false; }, "",
                 {2, {kBoxManifestFetch}, {"M"}, false, false, 0}},
        FlowCase{"BadSignature", [](World& w) { setPayload(w, payloadFor("1.0.1", kDigest), std::vector<uint8_t>(64, 1)); },
                 "", {3, {kBoxSignature}, {"M"}, false, false, 1}},
        FlowCase{"SignatureOf63BytesNeverReachesTheVerifier",
                 [](World& w) { setPayload(w, payloadFor("1.0.1", kDigest), std::vector<uint8_t>(63, 0x5A)); }, "",
                 {3, {kBoxSignature}, {"M"}, false, false, 0}},
        FlowCase{"OtherProduct", [](World& w) { setPayload(w, payloadFor("1.0.1", kDigest, "Other")); }, "",
                 {3, {kBoxSignature}, {"M"}, false, false, 1}},
        FlowCase{"VerifyOnly", nullptr, "--verify-only", {0, {}, {"M"}, false, false, 1}},
        FlowCase{"VerifyOnlyStillAppliesThePolicy", [](World& w) { setPayload(w, payloadFor("1.0", kDigest)); },
                 "--verify-only", {4, {kBoxPolicy}, {"M"}, false, false, 1}},
        FlowCase{"UnparsableVersionIsRefused", [](World& w) { setPayload(w, payloadFor("next", kDigest)); }, "",
                 {4, {kBoxPolicy}, {"M"}, false, false, 1}},
        FlowCase{"SameVersion", [](World& w) { setPayload(w, payloadFor("1.0.0", kDigest)); }, "",
                 {0, {kBoxLatest}, {"M"}, false, false, 1}},
        FlowCase{"Declined", [](World& w) { w.answerYes = false; }, "", {0, {"?"}, {"M"}, false, false, 1}},
        FlowCase{"DownloadFails", [](World& w) { w.server[kInstallerPath].first = false; }, "",
                 {5, {"?", kBoxDownload}, {"M", "I"}, false, false, 1}},
        FlowCase{"DigestMismatchWritesNothing", [](World& w) { w.server[kInstallerPath].second = "other bytes"; }, "",
                 {6, {"?", kBoxDigest}, {"M", "I"}, false, false, 1}},
        FlowCase{"NoTemporaryFolder", [](World& w) { w.tempReported = 0; }, "",
                 {7, {"?"}, {"M", "I"}, false, false, 1}},
        FlowCase{"TemporaryFolderTooLong", [](World& w) { w.tempReported = 300; }, "",
                 {7, {"?"}, {"M", "I"}, false, false, 1}},
        FlowCase{"CreateFails", [](World& w) { w.createFails = true; }, "", {7, {"?"}, {"M", "I"}, false, false, 1}},
        FlowCase{"ShortWriteIsRemoved", [](World& w) { w.writeFails = true; }, "",
                 {8, {"?"}, {"M", "I"}, false, false, 1}},
        FlowCase{"ReopenFails", [](World& w) { w.reopenFails = true; }, "", {8, {"?"}, {"M", "I"}, false, false, 1}},
        FlowCase{"SwappedBeforeTheStartIsRefused",
                 [](World& w) { w.beforeReopen = [&w] { w.files[kFile] = "MZ swapped program"; }; }, "",
                 {6, {"?", kBoxDigest}, {"M", "I"}, false, false, 1}},
        FlowCase{"StartFailsKeepsTheFile", [](World& w) { w.startFails = true; }, "",
                 {9, {"?", kBoxStart}, {"M", "I"}, true, true, 1}}),
    [](const ::testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.name); });

// The question's text comes from questionText with the payload's version as given, pre-release
// suffix included; declining still exits 0 after one verification.
TEST(UpdateFlowQuestion, ShowsTheOfferedVersion) {
  World w;
  world = &w;
  w.server[std::string(kManifestPath)] = {true, manifestFor(payloadFor("1.0.1-beta.3", kDigest))};
  w.answerYes = false;
  EXPECT_EQ(runUpdater("", testConfig(), kFake), 0);
  ASSERT_EQ(w.boxes.size(), 1u);
  EXPECT_EQ(w.boxes[0].first, questionText("1.0.1-beta.3"));
  EXPECT_EQ(w.verifyCalls, 1);
  world = nullptr;
}

TEST(UpdateFlowSignature, ShortOrLongSignaturesSkipTheVerifier) {
  // All three lengths end with exit 3 and no call to the verifier, so the flow checks for a
  // 64-byte signature before verifying.
  for (size_t size : {0u, 63u, 65u}) {
    World w;
    world = &w;
    w.server[std::string(kManifestPath)] = {true, manifestFor(payloadFor("1.0.1", kDigest), std::vector<uint8_t>(size, 0x5A))};
    EXPECT_EQ(runUpdater("", testConfig(), kFake), 3) << size;
    EXPECT_EQ(w.verifyCalls, 0) << size;
    world = nullptr;
  }
}

}  // namespace
}  // namespace updater
