// Which page of the main window's "tabMain" comes next.
#pragma once

enum MainPage : int {
    HomePage = 0,
    IntakePage = 1,
    CardPage = 2,
    AppPage = 3,
    ResultPage = 4,
    BatchPage = 5,
};

constexpr int kStayOnPage = -1;

// "Back" pressed on page current (when idle).
struct BackStep {
    int page = kStayOnPage;
    bool emptyPictureList = false;  // leaving the intake page drops its pictures
};
BackStep BackFrom(int currentPage, int mode);

// The single result and the batch list.
bool IsResultPage(int page);

// The page "BackResultOK" returns to in mode; kStayOnPage when none.
int PageAfterResults(int mode);
