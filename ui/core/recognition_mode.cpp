/*
 * Keeps what belongs to a mode in one constant table, kRows, and answers the lookups from it by
 * mode or by button name. A mode without a row gets an empty look and the general request, so a
 * new intake mode needs its row here.
 */
#include "recognition_mode.h"

namespace {

struct ModeRow {
    RecognitionMode mode;
    std::wstring_view button;
    std::wstring_view titleKey;
    std::wstring_view icon;
    OcrRequestType request;
};

// Modes that open the intake page, with their look and request type.
constexpr ModeRow kRows[] = {
    {PicOcr, L"Pic-OCR", L"LicenseTitlePic", L"pic_icon.png", GeneralText},
    {IdCardOcr, L"IdCardOCR", L"", L"", IdCardPair},
    {BankCardOcr, L"BankCardOCR", L"LicenseTitleBankcard", L"bankcard_icon.png", BankCard},
    {DrivingOcr, L"DrivingOCR", L"LicenseTitleDriving", L"driving_icon.png", DrivingLicense},
    {VehicleOcr, L"VehicleOCR", L"LicenseTitleVehicle", L"vehicle_icon.png", VehicleLicense},
    {ReceiptOcr, L"ReceiptOCR", L"LicenseTitleReceipt", L"receipt_icon.png", VatInvoice},
    {BusinessOcr, L"BusinessOCR", L"LicenseTitleBusiness", L"business_icon.png", BusinessLicense},
    {PassportOcr, L"PassportOCR", L"LicenseTitlePassport", L"passport_icon.png", Passport},
    {BanklicenseOcr, L"BanklicenseOCR", L"LicenseTitleBankLicense", L"banklicense_icon.png", AccountPermit},
};

// Null for modes without a row, such as ScreenshotOcr or ScannerOcr; callers must test for it.
const ModeRow* RowFor(int mode) {
    for (const ModeRow& row : kRows)
        if (row.mode == mode) return &row;
    return nullptr;
}

}  // namespace

IntakeLook IntakeLookFor(int mode) {
    const ModeRow* row = RowFor(mode);
    // The views point at string literals, so they stay valid after the return.
    return row ? IntakeLook{row->titleKey, row->icon} : IntakeLook{};
}

RecognitionMode IntakeModeForButton(std::wstring_view controlName) {
    for (const ModeRow& row : kRows)
        if (row.button == controlName) return row.mode;
    return NoMode;
}

OcrRequestType RequestTypeForMode(int mode) {
    const ModeRow* row = RowFor(mode);
    return row ? row->request : GeneralText;
}

// Relies on the enum's numbering: a new mode numbered between IdCardOcr and BanklicenseOcr counts
// as a card mode unless it is excluded here.
bool IsCardPageMode(int mode) { return mode >= IdCardOcr && mode <= BanklicenseOcr && mode != ScannerOcr; }
