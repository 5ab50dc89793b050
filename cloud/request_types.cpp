/*
 * Maps request types to what a service call needs: the endpoint path, the card side and the form
 * fields. A run type and a picture type share one enum but are not interchangeable: an IdCardPair
 * run has no endpoint of its own, and its pictures go out as IdCardFront or IdCardBack. The
 * functions hold no state and can be called in any order.
 */
#include "request_types.h"

bool IsRunRequestType(int type) {
    return type == GeneralText || type == IdCardPair || (type >= BankCard && type <= AccountPermit);
}

const char* EndpointPath(OcrRequestType type) {
    switch (type) {
    case GeneralText:
    case GeneralTextCloud: return "/rest/2.0/ocr/v1/general_basic";
    case IdCardFront:
    case IdCardBack: return "/rest/2.0/ocr/v1/idcard";
    case BankCard: return "/rest/2.0/ocr/v1/bankcard";
    case DrivingLicense: return "/rest/2.0/ocr/v1/driving_license";
    case VehicleLicense: return "/rest/2.0/ocr/v1/vehicle_license";
    case VatInvoice: return "/rest/2.0/ocr/v1/vat_invoice";
    case BusinessLicense: return "/rest/2.0/ocr/v1/business_license";
    case Passport: return "/rest/2.0/ocr/v1/passport";
    case AccountPermit: return "/rest/2.0/ocr/v1/accurate_basic";
    default: return nullptr;
    }
}

const char* CardSide(OcrRequestType type) {
    if (type == IdCardFront) return "front";
    if (type == IdCardBack) return "back";
    return nullptr;
}

RequestOptions BuildRequestOptions(OcrRequestType type, const GeneralTextOptions& general) {
    auto flag = [](bool on) { return std::string(on ? "true" : "false"); };
    RequestOptions options;
    // The whole range 0 to 4 counts as general text, although just 0 and 1 have an endpoint. Flags
    // travel as the words "true" and "false" because form fields are strings.
    if (type >= 0 && type <= 4) {
        options["language_type"] = general.languageType;
        options["detect_direction"] = flag(general.detectDirection);
        options["detect_language"] = flag(general.detectLanguage);
        options["probability"] = flag(general.withProbability);
        return options;
    }
    switch (type) {
    case IdCardFront:
    case IdCardBack:
        options["detect_direction"] = "true";
        options["detect_risk"] = "false";
        break;
    case DrivingLicense: options["detect_direction"] = "true"; break;
    case VehicleLicense:
        options["detect_direction"] = "true";
        options["accuracy"] = "normal";
        break;
    // The remaining types, such as BankCard, send no extra fields.
    default: break;
    }
    return options;
}
