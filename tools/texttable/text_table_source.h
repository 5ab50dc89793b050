// Readable sources of the text tables: UTF-8 text, "[Text]" and "[Message]"
// section lines, one key=value per line, "#" comment lines. In values, "\n"
// stands for a line break and "\\" for a backslash.
#pragma once
#include <string>
#include <string_view>

#include "text_table_format.h"

namespace texttable {

struct TextTableSource {
    Records text;
    Records message;
};

// Parses a source file. Rejects what would make a broken table: malformed
// UTF-8, NUL characters, lines outside a section, lines without "=", empty or duplicate
// keys, values longer than a lookup returns, and the credential keys (they
// come only from the credentials file).
bool ParseSource(std::string_view utf8, TextTableSource& out, std::string& error);

// Parses the credentials file: lines AAI=<application id>, AAK=<API key>,
// ASK=<secret key> in plain text; blank and "#" lines are skipped. Appends
// the entries to records with their values base64-encoded.
bool ParseCredentials(std::string_view utf8, Records& records, std::string& error);

// Scrambled stream bytes for records; fails when the stream would not fit the
// reader's buffer.
bool BuildStream(const Records& records, uint32_t mask, std::string& bytes, std::string& error);

bool IsCredentialKey(std::string_view key);

}  // namespace texttable
