// The main window's kinds of recognition, the buttons that choose them, how
// the intake page looks for each and which request a run sends.
#pragma once
#include <string_view>

#include "request_types.h"

enum RecognitionMode : int {
    NoMode = 0,
    PicOcr = 1,
    ScreenshotOcr = 2,
    CardPageOcr = 3,
    IdCardOcr = 4,
    BankCardOcr = 5,
    DrivingOcr = 6,
    VehicleOcr = 7,
    ReceiptOcr = 8,
    BusinessOcr = 9,
    ScannerOcr = 10,
    PassportOcr = 11,
    BanklicenseOcr = 12,
};

// Title key of the "Text" table and icon file of the intake page; both
// empty for a mode that has none.
struct IntakeLook {
    std::wstring_view titleKey;
    std::wstring_view icon;  // file name under "../default/images/"
};
IntakeLook IntakeLookFor(int mode);

// The mode a button of the home or card page sets before it opens the
// intake page ("Pic-OCR" and the eight card buttons); NoMode for any other name.
RecognitionMode IntakeModeForButton(std::wstring_view controlName);

// Request type of a run started in mode.
OcrRequestType RequestTypeForMode(int mode);

// Modes whose intake page is reached through the card page (4 to 12 but 10).
bool IsCardPageMode(int mode);
