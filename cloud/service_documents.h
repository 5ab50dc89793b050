// What the client hands on in place of a service answer when the answer never
// came or cannot be used, and the limits it holds the service and the
// pictures to. The reader of answers turns each of these documents into the
// message the user sees.
#pragma once
#include <cstdint>
#include <string>

#include <json/value.h>

// Answers above this size are cut off and reported instead of being read.
inline constexpr size_t kMaxAnswerBytes = 16u << 20;

// The service takes pictures whose base64 form is at most 4 MiB; a picture
// of more bytes than this is refused before it is read or sent.
inline constexpr uint64_t kMaxUploadPictureBytes = 3u << 20;

// The libcurl code the client reports for an answer over kMaxAnswerBytes
// (CURLE_FILESIZE_EXCEEDED).
inline constexpr int kAnswerTooLargeCode = 63;

// The service's own error for a picture that is too large.
inline constexpr int kPictureSizeErrorCode = 216202;

// {"curl_error_code": code}: the transfer failed.
Json::Value TransportFailureDocument(int code);
// Whether the document says the service could not be reached at all (its
// name not resolved, no connection, no answer within the time limit, the
// connection dropped): a transfer failure, not an answer of the service.
bool ServiceUnreachable(const Json::Value& answer);
// {"http_status": status}: a status outside 2xx without a service error code.
Json::Value HttpFailureDocument(long status);
// {"answer_error": description}: a body that is not a JSON object.
Json::Value UnreadableAnswerDocument(const std::string& description);
// {"token_error": description, "credentials_missing": true when the program
// has no API key or secret key}: no access token could be had.
Json::Value TokenFailureDocument(const std::string& description, bool credentialsMissing);
// TokenFailureDocument with "service_host": host: the host is not the
// built-in one and no account was given for it, so nothing was sent there.
Json::Value HostCredentialsMissingDocument(const std::string& host);
// The answer the service gives for a picture over its size limit.
Json::Value PictureTooLargeDocument();

// Whether a picture of this many bytes may be sent at all.
inline bool PictureFitsUpload(uint64_t bytes) { return bytes <= kMaxUploadPictureBytes; }

// Parses an answer body with the reader's default settings. False, with the
// reader's description in errors, for a body that is not JSON, including one
// nested deeper than the reader goes (which it reports by throwing).
bool ParseAnswerBody(const std::string& body, Json::Value& doc, std::string& errors);

// The document for an HTTP answer: the parsed body when it is a JSON object
// and either the status is 2xx or the body carries a service "error_code";
// otherwise the failure document for the status or the unreadable body.
// parsed: whether the body parsed; errors: the JSON reader's description.
Json::Value AnswerDocument(long status, bool parsed, Json::Value body, const std::string& errors);

// The failure document for a token answer that carries no access token
// (its "error_description" or "error", else the HTTP status).
Json::Value TokenAnswerFailure(long status, const Json::Value& body, bool credentialsMissing);

// A service number as a 64-bit value: beyond the 64-bit range it counts as
// the nearest bound, so that no answer can make reading it throw; text and
// other kinds are format errors (jsoncpp's exception).
int64_t ReadServiceInteger(const Json::Value& value);
// The same within the 32-bit range.
int32_t ReadServiceInt32(const Json::Value& value);
