/*
 * Works out the next page from the current page and the mode, keeping no state. The functions only
 * give an answer; showing the page and emptying the list are up to the caller.
 */
#include "navigation.h"

#include "recognition_mode.h"

// In BankCardOcr the intake page leads to the card page and that one home; in PicOcr the intake
// page leads straight home.
BackStep BackFrom(int currentPage, int mode) {
    BackStep step;
    switch (currentPage) {
    case IntakePage:
    case CardPage:
    case AppPage:
        // Card modes go back through the card page; the card page itself
        // returns home.
        if (IsCardPageMode(mode)) step.page = currentPage == CardPage ? HomePage : CardPage;
        else step.page = HomePage;
        step.emptyPictureList = currentPage == IntakePage;
        break;
    case ResultPage:
    case BatchPage:
        // The picture list is not dropped on this step, only on the next one back from the intake
        // page.
        step.page = IntakePage;
        break;
    default:
        break;
    }
    return step;
}

bool IsResultPage(int page) { return page == ResultPage || page == BatchPage; }

int PageAfterResults(int mode) {
    switch (mode) {
    case ScreenshotOcr:
    case ScannerOcr:
        return HomePage;
    case CardPageOcr:
        return CardPage;
    case PicOcr:
    case IdCardOcr:
    case BankCardOcr:
    case DrivingOcr:
    case VehicleOcr:
    case ReceiptOcr:
    case BusinessOcr:
    case PassportOcr:
    case BanklicenseOcr:
        return IntakePage;
    default:
        return kStayOnPage;
    }
}
