// MD5 digests (system provider): names of cached files, not security.
#pragma once
#include <string>
#include <string_view>

// 32 lower-case hex digits of the MD5 digest of bytes; empty on failure.
std::string Md5Hex(std::string_view bytes);
