/*
 * Hashes the bytes in one call to the system's CryptoAPI and writes the digest as hex; a failed
 * step leaves the result empty.
 */
#include "md5.h"

#include <windows.h>
#include <wincrypt.h>

std::string Md5Hex(std::string_view bytes) {
    HCRYPTPROV provider = 0;
    // CRYPT_VERIFYCONTEXT asks for no stored key container, which hashing does not need.
    if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) return {};
    std::string hex;
    HCRYPTHASH hash = 0;
    if (CryptCreateHash(provider, CALG_MD5, 0, 0, &hash)) {
        BYTE digest[16];
        DWORD length = sizeof digest;
        if (CryptHashData(hash, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()), 0) &&
            CryptGetHashParam(hash, HP_HASHVAL, digest, &length, 0) && length == 16) {
            static const char kHex[] = "0123456789abcdef";
            for (BYTE b : digest) {
                // High half first: the byte 0x2F becomes "2f".
                hex += kHex[b >> 4];
                hex += kHex[b & 15];
            }
        }
        CryptDestroyHash(hash);
    }
    CryptReleaseContext(provider, 0);
    return hex;
}
