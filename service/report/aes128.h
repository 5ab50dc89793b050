// AES-128 encryption (FIPS 197) in ECB mode with PKCS#7 padding: the cipher
// the usage-report service expects its payload in. The tables are computed
// the first time they are needed.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace report {

using AesBlock = std::array<uint8_t, 16>;

// One block under a 16-byte key.
AesBlock EncryptAesBlock(const AesBlock& key, const AesBlock& plain);

// The whole text, padded to the next multiple of 16 bytes (a text that
// already is one gets a full block of sixteen 16s). Empty when the key is
// not exactly 16 bytes.
std::string EncryptAesEcbPkcs7(std::string_view key, std::string_view plain);

}  // namespace report
