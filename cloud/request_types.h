// Request kinds of a recognition run, their service endpoints and form fields.
#pragma once
#include <cstdint>
#include <map>
#include <string>

enum OcrRequestType : int32_t {
    GeneralText = 0,
    GeneralTextCloud = 1,
    IdCardPair = 5,
    IdCardFront = 6,
    IdCardBack = 7,
    BankCard = 8,
    DrivingLicense = 9,
    VehicleLicense = 10,
    VatInvoice = 11,
    BusinessLicense = 12,
    Passport = 13,
    AccountPermit = 14,
};

// Form fields and query parameters; std::string compares bytes as unsigned
// values, so iteration is in ascending byte order of the keys.
using RequestOptions = std::map<std::string, std::string>;

// The runner's fixed choices for general text.
struct GeneralTextOptions {
    std::string languageType = "CHN_ENG";
    bool detectDirection = true;
    bool detectLanguage = true;
    bool withProbability = true;
};

inline constexpr const char* kTokenPath = "/oauth/2.0/token";

// True for the types a run may be started with: 0, 5 and 8 to 14.
bool IsRunRequestType(int type);

// Endpoint path of a per-picture type (0, 1, 6 to 14); nullptr for any other value.
const char* EndpointPath(OcrRequestType type);

// "front" for 6, "back" for 7, nullptr otherwise.
const char* CardSide(OcrRequestType type);

// Form fields besides "image" (and the card side) for a per-picture type.
RequestOptions BuildRequestOptions(OcrRequestType type, const GeneralTextOptions& general);
