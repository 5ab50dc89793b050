// Form bodies and query strings as the service expects them.
#pragma once
#include <string>
#include <string_view>

#include "request_types.h"

// Percent-escapes every byte except A-Z a-z 0-9 - . _ ~ (upper-case hex digits).
std::string EscapeFormComponent(std::string_view text);

// key=value& for every pair in key order; empty for an empty map.
std::string FormEncode(const RequestOptions& parameters);

// Address with the encoded parameters appended after "?" (or "&" when the
// address already holds a query); unchanged for an empty map.
std::string AppendQuery(const std::string& address, const RequestOptions& parameters);
