#include "page_view.h"

#include <gtest/gtest.h>

#include <limits>

using namespace webview;

TEST(PicturePathFromAddress, TakesEverythingAfterTheFirstQuestionMark) {
    struct Case {
        const wchar_t* address;
        const wchar_t* path;
    } cases[] = {
        {L"file:///C:/Program Files/X/image.html?C:\\pics\\a.png", L"C:\\pics\\a.png"},
        // Spaces, "#" and a second "?" are part of the path, never unescaped or cut.
        {L"file:///C:/X/image.html?C:\\my pics\\#1 scan.png", L"C:\\my pics\\#1 scan.png"},
        {L"file:///C:/X/image.html?C:\\a?b\\c%20d.png", L"C:\\a?b\\c%20d.png"},
        {L"file:///C:/X/image.html?\\\\server\\share\\\x56fe.jpg", L"\\\\server\\share\\\x56fe.jpg"},
        {L"file:///C:/X/image.html?", L""},
        {L"file:///C:/X/image.html", L""},
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(PicturePathFromAddress(c.address), c.path) << c.address;
}

TEST(IsRotateScript, KnowsOnlyTheRotationCall) {
    for (const wchar_t* yes : {L"butt()", L"  butt();", L"butt() ;\n"}) EXPECT_TRUE(IsRotateScript(yes)) << yes;
    for (const wchar_t* no : {L"", L" ", L"butt", L"butt(1)", L"xbutt()", L"butt();butt()", L";"})
        EXPECT_FALSE(IsRotateScript(no)) << no;
}

TEST(PlacePicture, ShrinksToFitNeverEnlargesAndScalesByZoom) {
    struct Case {
        int vw, vh, pw, ph, turns;
        float zoom;
        double w, h;
    } cases[] = {
        {400, 300, 200, 100, 0, 1.0f, 200, 100},    // small picture keeps its size
        {400, 300, 800, 300, 0, 1.0f, 400, 150},    // too wide: width decides
        {400, 300, 300, 600, 0, 1.0f, 150, 300},    // too tall: height decides
        {400, 300, 800, 300, 0, 0.5f, 200, 75},     // zoom scales the fitted size
        {400, 300, 200, 100, 0, 2.0f, 400, 200},    // and may enlarge beyond the view
        {400, 300, 600, 200, 1, 1.0f, 300, 100},    // turned: 200 wide, 600 tall in the view
        {400, 300, 600, 200, 2, 1.0f, 400, 400.0 / 3},
    };
    for (const Case& c : cases) {
        Placement p = PlacePicture(c.vw, c.vh, c.pw, c.ph, c.turns, c.zoom);
        EXPECT_TRUE(p.visible);
        EXPECT_NEAR(p.width, c.w, 1e-3) << c.pw << "x" << c.ph << " turns " << c.turns << " zoom " << c.zoom;
        EXPECT_NEAR(p.height, c.h, 1e-3) << c.pw << "x" << c.ph << " turns " << c.turns << " zoom " << c.zoom;
        EXPECT_DOUBLE_EQ(p.x, c.vw / 2.0);
        EXPECT_DOUBLE_EQ(p.y, c.vh / 2.0);
    }
}

TEST(PlacePicture, TurnsWrapAndNothingIsDrawnWithoutZoomOrSize) {
    EXPECT_EQ(PlacePicture(100, 100, 10, 10, 5, 1).quarterTurns, 1);
    EXPECT_EQ(PlacePicture(100, 100, 10, 10, 4, 1).quarterTurns, 0);
    EXPECT_EQ(PlacePicture(100, 100, 10, 10, -1, 1).quarterTurns, 3);
    // Ten steps of -0.1 from 1.0 leave a tiny positive or negative factor.
    for (float zoom : {0.0f, -0.1f, 1.0e-8f}) EXPECT_FALSE(PlacePicture(400, 300, 200, 100, 0, zoom).visible) << zoom;
    EXPECT_FALSE(PlacePicture(0, 300, 200, 100, 0, 1).visible);
    EXPECT_FALSE(PlacePicture(400, 300, 0, 100, 0, 1).visible);
}

TEST(PlacePicture, ZoomedPictureMovesUntilItsEdgeMeetsTheView) {
    struct Case {
        const char* what;
        int turns;
        float zoom;
        double panX, panY;  // asked
        double x, y;        // centre used
    } cases[] = {
        // 200x100 in 400x300, zoom 4: 800x400, may move 200 sideways and 50 up or down.
        {"inside the range", 0, 4.0f, 120, -30, 320, 120},
        {"held at the edges", 0, 4.0f, 1000, -1000, 400, 100},
        {"held at the other edges", 0, 4.0f, -1000, 1000, 0, 200},
        // Turned a quarter, the box is 400 wide and 800 tall: 0 sideways, 250 up or down.
        {"turned: the sides swap", 1, 4.0f, 90, 400, 200, 400},
        {"a picture that fits stays centred", 0, 1.0f, 50, 50, 200, 150},
    };
    for (const Case& c : cases) {
        Placement p = PlacePicture(400, 300, 200, 100, c.turns, c.zoom, c.panX, c.panY);
        EXPECT_DOUBLE_EQ(p.x, c.x) << c.what;
        EXPECT_DOUBLE_EQ(p.y, c.y) << c.what;
        EXPECT_DOUBLE_EQ(p.panX, c.x - 200) << c.what;
        EXPECT_DOUBLE_EQ(p.panY, c.y - 150) << c.what;
    }
    // A move that is not a number is no move.
    EXPECT_DOUBLE_EQ(PlacePicture(400, 300, 200, 100, 0, 4.0f, std::numeric_limits<double>::quiet_NaN(), 10).x, 200);
}
