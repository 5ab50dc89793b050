// The HTTPS double of the OCR service, started once per test program as a
// separate process on a free loopback port, and its control requests.
#pragma once
#include <string>

#include <json/value.h>

namespace service_double {

// Starts the double on first use; false when it did not come up.
bool Running();
std::string Host();         // "localhost:<port>"
std::string CaFile();       // the CA that issued the double's certificate
std::string OtherCaFile();  // an unrelated CA

void Reset();  // rules, record and issued tokens
// Appends rules (a JSON array text, see ocr_service_double.py).
void Script(const std::string& rules);
// Every recorded request: objects with method, path, query, body, content_type.
Json::Value Requests();

}  // namespace service_double
