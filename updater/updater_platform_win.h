// The updater's platform calls: WinHTTP, BCrypt, crypt32, message boxes and
// files, gathered into the seam that runUpdater drives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "updater/body_reader.h"
#include "updater/update_flow.h"

namespace updater {

std::wstring utf8ToWide(const std::string& text);
std::string wideToUtf8(const std::wstring& text);

bool httpsGet(const std::string& host, const std::string& path, const TransferPace& pace,
              std::vector<uint8_t>& body);
std::vector<uint8_t> decodeBase64(const std::string& text);
bool verifySignature(const uint8_t (&updatePublicKey)[64], const std::vector<uint8_t>& payload,
                     const std::vector<uint8_t>& signature);
bool sha256(const uint8_t* data, std::size_t size, uint8_t (&digest)[32]);

// The seam filled with the real calls above and the box and file calls.
const UpdaterPlatform& windowsPlatform();

}  // namespace updater
