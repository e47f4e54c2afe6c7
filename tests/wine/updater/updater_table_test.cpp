// The real updater, built for "localhost" and the test key, against the test
// update server: one row per case with its exit code, its boxes, what the
// server saw and what is left in the temporary folder.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace {

const std::wstring kCaption = L"Halcyra 更新";
const std::wstring kQuestionStart = L"发现已签名更新：";
const std::wstring kBoxFetch = L"无法通过 HTTPS 获取更新清单。";
const std::wstring kBoxSignature = L"更新清单签名无效，已拒绝更新。";
const std::wstring kBoxPolicy = L"更新清单内容不符合安全策略。";
const std::wstring kBoxLatest = L"当前已经是最新版本。";
const std::wstring kBoxDownload = L"更新安装程序下载失败。";
const std::wstring kBoxDigest = L"更新安装程序 SHA-256 校验失败，已拒绝执行。";
const std::wstring kBoxStart = L"安装程序启动失败。";
const std::string kManifest = "/halcyra-demo/download/update-beta.json";
const std::string kInstaller = "/halcyra-demo/download/Halcyra-Setup-1.0.1.exe";
const char* kTextInstaller = "This is a text file, not a program.\r\n";

std::wstring question(const std::wstring& version) {
  return kQuestionStart + version + L"\n\n将从 Halcyra 官方 HTTPS 域名下载并校验 SHA-256。\n是否继续？";
}

std::string payload(const std::string& version = "1.0.1",
                    const std::string& url = "https://localhost" + kInstaller,
                    const std::string& sha = "{sha}", const std::string& product = "Halcyra",
                    const std::string& channel = "beta") {
  return R"({"product":")" + product + R"(","channel":")" + channel + R"(","version":")" + version +
         R"(","url":")" + url + R"(","sha256":")" + sha + R"("})";
}

std::string jsonString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// What the server plays (see update_server.py).
struct ServerCase {
  std::string payload = ::payload();
  std::string signature = "valid";
  std::string blank;
  std::string manifest = "ok";
  std::string installer = "program";
  std::string tls = "good";

  std::string json() const {
    return "{\"payload\":" + jsonString(payload) + ",\"signature\":" + jsonString(signature) +
           ",\"blank\":" + jsonString(blank) + ",\"manifest\":" + jsonString(manifest) +
           ",\"installer\":" + jsonString(installer) + ",\"tls\":" + jsonString(tls) + "}";
  }
};

ServerCase with(void (*edit)(ServerCase&)) {
  ServerCase c;
  edit(c);
  return c;
}

enum class FileLeft { None, Program, Text };

// The temporary folder the updater is given: a fresh one of the test's, one
// that does not exist, or one longer than GetTempPathW's 260-character buffer.
enum class TempFolder { Own, Missing, TooLong };

struct Row {
  const char* name;
  ServerCase server;
  const wchar_t* args;
  bool answerYes;
  int exitCode;
  std::vector<std::wstring> boxes;
  std::vector<std::string> seen;  // "M"/"I" on the update server, "other M"/"other I" on the other one
  FileLeft file;
  TempFolder tempFolder = TempFolder::Own;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

std::wstring serverDir() { return harness::testsDir() + L"\\..\\updater-server"; }
std::wstring updaterPath() { return harness::testsDir() + L"\\updater-localhost\\HalcyraUpdater.exe"; }
std::wstring installerProgramPath() { return harness::testsDir() + L"\\updater_marker_installer.exe"; }

// One request line to the server's control port; the whole answer back.
std::optional<std::string> control(const std::string& line) {
  auto portText = harness::readFile(serverDir() + L"\\control-port");
  if (!portText) return std::nullopt;
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return std::nullopt;
  std::optional<std::string> answer;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s != INVALID_SOCKET) {
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<u_short>(std::stoi(*portText)));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      std::string request = line + "\n";
      if (send(s, request.data(), static_cast<int>(request.size()), 0) == static_cast<int>(request.size())) {
        shutdown(s, SD_SEND);
        std::string received;
        char buffer[4096];
        int n = 0;
        while ((n = recv(s, buffer, sizeof buffer, 0)) > 0) received.append(buffer, static_cast<size_t>(n));
        if (n == 0) answer = received;
      }
    }
    closesocket(s);
  }
  WSACleanup();
  return answer;
}

// The server's log of the case, shortened, and whether every request carried
// the updater's user agent.
std::vector<std::string> seenByServer(bool& userAgentOk) {
  userAgentOk = true;
  std::vector<std::string> out;
  auto text = control("SEEN");
  if (!text) return {"(control port unreachable)"};
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    // A refused handshake is not a request; where the refusal shows depends
    // on when the client checks the certificate.
    if (line.find("TLS refused") != std::string::npos) continue;
    // "<main|other> GET <path>|<user agent>"
    size_t bar = line.rfind('|');
    std::string where = line.substr(0, line.find(' '));
    std::string path = line.substr(line.find("GET ") + 4, bar - line.find("GET ") - 4);
    if (line.substr(bar + 1) != "HalcyraUpdater/1.0") userAgentOk = false;
    std::string shortName = path == kManifest ? "M" : path == kInstaller ? "I" : path;
    out.push_back(where == "main" ? shortName : "other " + shortName);
  }
  return out;
}

// The buttons a shown box offers, by id.
std::string shownButtons(HWND dialog) {
  const std::pair<int, const char*> buttons[] = {
      {IDOK, "OK"}, {IDCANCEL, "CANCEL"}, {IDABORT, "ABORT"}, {IDRETRY, "RETRY"},
      {IDIGNORE, "IGNORE"}, {IDYES, "YES"}, {IDNO, "NO"}};
  std::string out;
  for (const auto& [id, name] : buttons) {
    HWND button = GetDlgItem(dialog, id);
    if (button == nullptr || !IsWindowVisible(button)) continue;
    if (!out.empty()) out += ' ';
    out += name;
  }
  return out;
}

// The server's case, held from CASE until it is given back (at the latest
// when the test ends), so tests that run beside this one wait for it.
class CaseLease {
 public:
  explicit CaseLease(const ServerCase& c) {
    auto answer = control("CASE " + c.json());
    held_ = answer.has_value() && *answer == "OK\n";
  }
  ~CaseLease() { end(); }
  CaseLease(const CaseLease&) = delete;
  CaseLease& operator=(const CaseLease&) = delete;
  bool held() const { return held_; }
  void end() {
    if (held_) control("END");
    held_ = false;
  }

 private:
  bool held_ = false;
};

struct ShownBox {
  std::wstring text;
  ULONGLONG shownAtMs;  // GetTickCount64 when its text was there
};

// Answers each box of the updater as a user would (Yes or No to the
// question, OK to any other) until it ends, waiting up to waitMs for each.
// afterQuestion runs once the question has been answered.
std::vector<ShownBox> answerBoxes(harness::Process& updater, bool answerYes, DWORD waitMs,
                                  const std::function<void()>& afterQuestion = {}) {
  std::vector<ShownBox> boxes;
  for (int guard = 0; guard < 5; ++guard) {
    std::optional<harness::MessageBoxInfo> box;
    harness::waitUntil(
        [&] {
          box = harness::findMessageBox(updater.pid(), kCaption);
          return box.has_value() || !updater.running();
        },
        waitMs);
    if (!box) break;
    // The dialog exists a moment before its text and buttons are set up.
    const HWND dialog = box->window;
    harness::waitUntil(
        [&] {
          auto again = harness::findMessageBox(updater.pid(), kCaption);
          if (again && again->window == dialog && !again->text.empty() && IsWindowVisible(dialog)) box = again;
          return !box->text.empty() && IsWindowVisible(dialog);
        },
        5000);
    boxes.push_back({box->text, GetTickCount64()});
    const bool isQuestion = box->text.rfind(kQuestionStart, 0) == 0;
    // A button is pressed by its id whether the box shows it or not, so the
    // question must be seen to offer Yes and No, and every other box OK alone.
    EXPECT_EQ(shownButtons(dialog), isQuestion ? "YES NO" : "OK") << harness::narrow(box->text);
    harness::pressButton(*box, isQuestion ? (answerYes ? IDYES : IDNO) : IDOK);
    EXPECT_TRUE(harness::waitUntil([&] { return !IsWindow(box->window); }, 10000)) << "box did not close";
    if (isQuestion && afterQuestion) afterQuestion();
  }
  return boxes;
}

class UpdaterTable : public ::testing::TestWithParam<Row> {};

TEST_P(UpdaterTable, Case) {
  const Row& row = GetParam();
  CaseLease lease(row.server);
  ASSERT_TRUE(lease.held()) << "the update server is not running (fixture updater_server_start)";

  harness::TempDir temp(L"upd");
  harness::TempDir markerDir(L"mark");
  const std::wstring installerFile = temp.file(L"Halcyra-SignedUpdate.exe");
  const std::wstring marker = markerDir.file(L"installed.txt");
  // Where an installer is written, a file from an earlier run is there
  // first: each download replaces it.
  if (row.file != FileLeft::None) {
    ASSERT_TRUE(harness::writeFile(installerFile, "stale installer from an earlier run"));
  }

  std::wstring tempForUpdater = temp.path();
  if (row.tempFolder == TempFolder::Missing) tempForUpdater = temp.file(L"missing");
  if (row.tempFolder == TempFolder::TooLong) tempForUpdater = temp.path() + L"\\" + std::wstring(280, L'x');
  harness::Process updater = harness::launch(
      updaterPath(), row.args,
      {{L"TMP", tempForUpdater}, {L"TEMP", tempForUpdater}, {L"HALCYRA_TEST_INSTALLER_MARKER", marker}},
      markerDir.path());
  ASSERT_TRUE(updater.valid()) << "cannot start " << harness::narrow(updaterPath());

  std::vector<std::wstring> boxes;
  for (const ShownBox& box : answerBoxes(updater, row.answerYes, 60000)) boxes.push_back(box.text);
  auto code = updater.waitExit(30000);
  ASSERT_TRUE(code.has_value()) << "the updater did not end";
  EXPECT_EQ(*code, static_cast<DWORD>(row.exitCode));

  std::vector<std::string> expectedBoxes;
  for (const auto& b : row.boxes) expectedBoxes.push_back(harness::narrow(b));
  std::vector<std::string> shownBoxes;
  for (const auto& b : boxes) shownBoxes.push_back(harness::narrow(b));
  EXPECT_EQ(shownBoxes, expectedBoxes);

  bool userAgentOk = false;
  EXPECT_EQ(seenByServer(userAgentOk), row.seen);
  EXPECT_TRUE(userAgentOk) << "a request without the user agent HalcyraUpdater/1.0";

  // Never beside whatever folder the updater was started in.
  EXPECT_FALSE(harness::fileExists(markerDir.file(L"Halcyra-SignedUpdate.exe")));
  auto left = harness::readFile(installerFile);
  switch (row.file) {
    case FileLeft::None:
      EXPECT_FALSE(left.has_value()) << "an installer file was left behind";
      break;
    case FileLeft::Program: {
      auto program = harness::readFile(installerProgramPath());
      ASSERT_TRUE(program.has_value());
      ASSERT_TRUE(left.has_value()) << "installer file missing";
      EXPECT_TRUE(*left == *program) << "installer file differs from the served program";
      break;
    }
    case FileLeft::Text:
      ASSERT_TRUE(left.has_value()) << "installer file missing";
      EXPECT_EQ(*left, kTextInstaller);
      break;
  }

  if (row.file == FileLeft::Program && row.exitCode == 0) {
    // The installer holds the marker open while it writes it.
    std::optional<std::string> ranFrom;
    ASSERT_TRUE(harness::waitUntil(
        [&] {
          ranFrom = harness::readFile(marker);
          return ranFrom.has_value() && !ranFrom->empty();
        },
        10000))
        << "installer did not run";
    EXPECT_EQ(harness::widen(*ranFrom), installerFile);
  } else {
    Sleep(50);
    EXPECT_FALSE(harness::fileExists(marker)) << "something was started";
  }
}

const std::vector<std::string> kManifestOnly = {"M"};
const std::vector<std::string> kBoth = {"M", "I"};

const Row kRows[] = {
    // Valid manifests.
    {"ValidInstallsAndStarts", {}, L"", true, 0, {question(L"1.0.1")}, kBoth, FileLeft::Program},
    {"ValidVerifyOnly", {}, L"--verify-only", true, 0, {}, kManifestOnly, FileLeft::None},
    {"DeclinedDownloadsNothing", {}, L"", false, 0, {question(L"1.0.1")}, kManifestOnly, FileLeft::None},
    {"UpperCaseDigestMatches", with([](ServerCase& c) { c.payload = payload("1.0.1", "https://localhost" + kInstaller, "{SHA}"); }),
     L"", true, 0, {question(L"1.0.1")}, kBoth, FileLeft::Program},
    // Signature, product and channel.
    {"FlippedSignatureBit", with([](ServerCase& c) { c.signature = "flipped"; }), L"", true, 3, {kBoxSignature}, kManifestOnly, FileLeft::None},
    {"SignatureByAnotherKey", with([](ServerCase& c) { c.signature = "otherkey"; }), L"", true, 3, {kBoxSignature}, kManifestOnly, FileLeft::None},
    {"Signature63Bytes", with([](ServerCase& c) { c.signature = "short"; }), L"", true, 3, {kBoxSignature}, kManifestOnly, FileLeft::None},
    {"Signature65Bytes", with([](ServerCase& c) { c.signature = "long"; }), L"", true, 3, {kBoxSignature}, kManifestOnly, FileLeft::None},
    {"BlankAfterPayloadColon", with([](ServerCase& c) { c.blank = "payload"; }), L"", true, 3, {kBoxSignature}, kManifestOnly, FileLeft::None},
    {"BlankAfterSignatureColon", with([](ServerCase& c) { c.blank = "signature"; }), L"", true, 3, {kBoxSignature}, kManifestOnly, FileLeft::None},
    {"AnotherProduct", with([](ServerCase& c) { c.payload = payload("1.0.1", "https://localhost" + kInstaller, "{sha}", "Other"); }),
     L"", true, 3, {kBoxSignature}, kManifestOnly, FileLeft::None},
    {"RcChannel", with([](ServerCase& c) { c.payload = payload("1.0.1", "https://localhost" + kInstaller, "{sha}", "Halcyra", "rc"); }),
     L"", true, 3, {kBoxSignature}, kManifestOnly, FileLeft::None},
    {"BadSignatureVerifyOnly", with([](ServerCase& c) { c.signature = "flipped"; }), L"--verify-only", true, 3, {kBoxSignature}, kManifestOnly, FileLeft::None},
    // Policy.
    {"HttpUrl", with([](ServerCase& c) { c.payload = payload("1.0.1", "http://localhost" + kInstaller); }),
     L"", true, 4, {kBoxPolicy}, kManifestOnly, FileLeft::None},
    {"UrlOutsideDownloadFolder", with([](ServerCase& c) { c.payload = payload("1.0.1", "https://localhost/halcyra-demo/other/Setup.exe"); }),
     L"", true, 4, {kBoxPolicy}, kManifestOnly, FileLeft::None},
    {"UrlWithDotDot", with([](ServerCase& c) { c.payload = payload("1.0.1", "https://localhost/halcyra-demo/download/../private/Setup.exe"); }),
     L"", true, 4, {kBoxPolicy}, kManifestOnly, FileLeft::None},
    {"UrlPercentEncoded", with([](ServerCase& c) { c.payload = payload("1.0.1", "https://localhost/halcyra-demo/download/%2e%2e/Setup.exe"); }),
     L"", true, 4, {kBoxPolicy}, kManifestOnly, FileLeft::None},
    {"Digest63Characters", with([](ServerCase& c) { c.payload = payload("1.0.1", "https://localhost" + kInstaller, std::string(63, 'a')); }),
     L"", true, 4, {kBoxPolicy}, kManifestOnly, FileLeft::None},
    {"UnparsableVersion", with([](ServerCase& c) { c.payload = payload("1.0"); }), L"", true, 4, {kBoxPolicy}, kManifestOnly, FileLeft::None},
    {"UnparsableVersionVerifyOnly", with([](ServerCase& c) { c.payload = payload("1.0.1 "); }), L"--verify-only", true, 4, {kBoxPolicy}, kManifestOnly, FileLeft::None},
    // Version comparison.
    {"Offered100IsLatest", with([](ServerCase& c) { c.payload = payload("1.0.0"); }), L"", true, 0, {kBoxLatest}, kManifestOnly, FileLeft::None},
    {"Offered100Rc1IsLatest", with([](ServerCase& c) { c.payload = payload("1.0.0-rc.1"); }), L"", true, 0, {kBoxLatest}, kManifestOnly, FileLeft::None},
    {"Offered101BetaIsOffered", with([](ServerCase& c) { c.payload = payload("1.0.1-beta"); }), L"", false, 0, {question(L"1.0.1-beta")}, kManifestOnly, FileLeft::None},
    // Digest.
    {"DigestMismatchLeavesNoFile", with([](ServerCase& c) { c.payload = payload("1.0.1", "https://localhost" + kInstaller, std::string(64, '0')); }),
     L"", true, 6, {question(L"1.0.1"), kBoxDigest}, kBoth, FileLeft::None},
    {"NonHexDigestNeverMatches", with([](ServerCase& c) { c.payload = payload("1.0.1", "https://localhost" + kInstaller, std::string(64, 'g')); }),
     L"", true, 6, {question(L"1.0.1"), kBoxDigest}, kBoth, FileLeft::None},
    // Transport: status, redirects, cut connections, size, TLS.
    {"Manifest404", with([](ServerCase& c) { c.manifest = "404"; }), L"", true, 2, {kBoxFetch}, kManifestOnly, FileLeft::None},
    {"Manifest304", with([](ServerCase& c) { c.manifest = "304"; }), L"", true, 2, {kBoxFetch}, kManifestOnly, FileLeft::None},
    {"ManifestRedirectToAnotherServer", with([](ServerCase& c) { c.manifest = "redirect"; }), L"--verify-only", true, 2, {kBoxFetch}, kManifestOnly, FileLeft::None},
    {"ManifestCutMidBody", with([](ServerCase& c) { c.manifest = "cut"; }), L"", true, 2, {kBoxFetch}, kManifestOnly, FileLeft::None},
    {"ManifestAbove64MiB", with([](ServerCase& c) { c.manifest = "oversize"; }), L"", true, 2, {kBoxFetch}, kManifestOnly, FileLeft::None},
    {"Installer404", with([](ServerCase& c) { c.installer = "404"; }), L"", true, 5, {question(L"1.0.1"), kBoxDownload}, kBoth, FileLeft::None},
    {"InstallerRedirectToAnotherServer", with([](ServerCase& c) { c.installer = "redirect"; }), L"", true, 5, {question(L"1.0.1"), kBoxDownload}, kBoth, FileLeft::None},
    {"InstallerCutMidBody", with([](ServerCase& c) { c.installer = "cut"; }), L"", true, 5, {question(L"1.0.1"), kBoxDownload}, kBoth, FileLeft::None},
    {"InstallerAbove64MiB", with([](ServerCase& c) { c.installer = "oversize"; }), L"", true, 5, {question(L"1.0.1"), kBoxDownload}, kBoth, FileLeft::None},
    {"UntrustedCertificate", with([](ServerCase& c) { c.tls = "untrusted"; }), L"", true, 2, {kBoxFetch}, {}, FileLeft::None},
    {"CertificateForAnotherName", with([](ServerCase& c) { c.tls = "othername"; }), L"", true, 2, {kBoxFetch}, {}, FileLeft::None},
    // The installer file.
    {"TemporaryFolderMissing", {}, L"", true, 7, {question(L"1.0.1")}, kBoth, FileLeft::None, TempFolder::Missing},
    {"TemporaryFolderTooLong", {}, L"", true, 7, {question(L"1.0.1")}, kBoth, FileLeft::None, TempFolder::TooLong},
    // Start.
    {"InstallerThatIsNotAProgram", with([](ServerCase& c) { c.installer = "text"; }), L"", true, 9, {question(L"1.0.1"), kBoxStart}, kBoth, FileLeft::Text},
};

INSTANTIATE_TEST_SUITE_P(Updater, UpdaterTable, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// A server that sends one byte a second. These run beside the table (each
// takes its case only until its slow request has arrived), so their minute
// does not add to the run.
struct TrickleRun {
  int exitCode = -1;
  std::vector<ShownBox> boxes;
  ULONGLONG slowRequestAtMs = 0;  // when the test saw the trickled request arrive
  bool installerLeft = true;
  bool markerLeft = true;
};

// Waits until the server has seen the request for path, then gives the case
// back; the slow answer goes on with the case it started with.
void releaseOnceSeen(CaseLease& lease, const std::string& shortPath, ULONGLONG& seenAtMs) {
  bool userAgentOk = false;
  std::vector<std::string> seen;
  EXPECT_TRUE(harness::waitUntil(
      [&] {
        seen = seenByServer(userAgentOk);
        for (const auto& s : seen) {
          if (s == shortPath) return true;
        }
        return false;
      },
      30000))
      << "the server never saw " << shortPath;
  seenAtMs = GetTickCount64();
  lease.end();
}

TrickleRun runTrickle(const ServerCase& serverCase, bool slowInstaller) {
  TrickleRun run;
  CaseLease lease(serverCase);
  EXPECT_TRUE(lease.held()) << "the update server is not running (fixture updater_server_start)";
  if (!lease.held()) return run;

  harness::TempDir temp(L"updslow");
  harness::TempDir markerDir(L"markslow");
  const std::wstring marker = markerDir.file(L"installed.txt");
  harness::Process updater = harness::launch(
      updaterPath(), L"", {{L"TMP", temp.path()}, {L"TEMP", temp.path()}, {L"HALCYRA_TEST_INSTALLER_MARKER", marker}},
      markerDir.path());
  EXPECT_TRUE(updater.valid()) << "cannot start " << harness::narrow(updaterPath());
  if (!updater.valid()) return run;

  if (!slowInstaller) releaseOnceSeen(lease, "M", run.slowRequestAtMs);
  run.boxes = answerBoxes(updater, true, 100000, [&] {
    if (slowInstaller) releaseOnceSeen(lease, "I", run.slowRequestAtMs);
  });
  auto code = updater.waitExit(30000);
  EXPECT_TRUE(code.has_value()) << "the updater did not end";
  if (code) run.exitCode = static_cast<int>(*code);
  run.installerLeft = harness::fileExists(temp.file(L"Halcyra-SignedUpdate.exe"));
  Sleep(50);
  run.markerLeft = harness::fileExists(marker);
  return run;
}

TEST(UpdaterTrickle, ManifestAtOneBytePerSecondGivesUpAfterAMinute) {
  ServerCase c;
  c.manifest = "trickle";
  const TrickleRun run = runTrickle(c, false);
  EXPECT_EQ(run.exitCode, 2);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(harness::narrow(run.boxes[0].text), harness::narrow(kBoxFetch));
  // 60 s from the request; the request arrived a moment before it was seen.
  const double seconds = (run.boxes[0].shownAtMs - run.slowRequestAtMs) / 1000.0;
  EXPECT_GE(seconds, 57.0);
  EXPECT_LE(seconds, 66.0);
  EXPECT_FALSE(run.installerLeft);
  EXPECT_FALSE(run.markerLeft) << "something was started";
}

TEST(UpdaterTrickle, InstallerAtOneBytePerSecondGivesUpAfterHalfAMinute) {
  ServerCase c;
  c.installer = "trickle";
  const TrickleRun run = runTrickle(c, true);
  EXPECT_EQ(run.exitCode, 5);
  ASSERT_EQ(run.boxes.size(), 2u);
  EXPECT_EQ(harness::narrow(run.boxes[0].text), harness::narrow(question(L"1.0.1")));
  EXPECT_EQ(harness::narrow(run.boxes[1].text), harness::narrow(kBoxDownload));
  const double seconds = (run.boxes[1].shownAtMs - run.slowRequestAtMs) / 1000.0;
  EXPECT_GE(seconds, 27.0);
  EXPECT_LE(seconds, 36.0);
  EXPECT_FALSE(run.installerLeft) << "an installer file was left behind";
  EXPECT_FALSE(run.markerLeft) << "something was started";
}

}  // namespace
