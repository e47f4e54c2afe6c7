// The build settings of one updater program: the update server's host name
// and the public key that signs its manifests, pinned when the build is
// configured (updater/updater_config.cmake).
#pragma once

#include <cstdint>

namespace updater {

struct UpdaterConfig {
  // False when the build was configured without a server or key; such a
  // program refuses to fetch anything.
  bool configured = false;
  const char* host = "";
  // P-256 public key: X then Y, 32 bytes each, big-endian.
  uint8_t updatePublicKey[64] = {};
};

// Defined by the generated source of each updater program.
extern const UpdaterConfig updaterBuildConfig;

}  // namespace updater
