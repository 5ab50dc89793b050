// The picture page's script (skin/image.html), run by Node with a stand-in
// browser, and our engine's PictureView take the same user steps and must
// put the picture in the same place: the page is what the pane does.
#include "page_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace webview;

namespace {

// What the page gives for the steps, one line per "place".
std::vector<std::string> RunPageScript(const std::string& steps) {
    const std::string file = testing::TempDir() + "page_steps.txt";
    std::ofstream(file) << steps;
    const std::string command =
        std::string("node '") + KOVA_PAGE_CHECK + "' '" + KOVA_IMAGE_PAGE + "' '" + file + "' 2>&1";
    std::vector<std::string> lines;
    FILE* out = popen(command.c_str(), "r");
    if (!out) return lines;
    char line[512];
    while (std::fgets(line, sizeof line, out)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        lines.push_back(text);
    }
    EXPECT_EQ(pclose(out), 0) << "node failed";
    return lines;
}

// The same steps through PictureView, in the same form.
std::vector<std::string> RunPictureView(const std::string& steps) {
    std::vector<std::string> lines;
    PictureView view;
    int viewW = 0, viewH = 0;
    std::istringstream in(steps);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string what, flag1, flag2;
        double a = 0, b = 0;
        words >> what;
        if (what == "view") {
            words >> viewW >> viewH;
            view.Resize(viewW, viewH);
        } else if (what == "picture") {
            words >> a >> b;
            view = PictureView();  // a page is loaded at zoom 1
            view.Resize(viewW, viewH);
            view.Load(int(a), int(b));
        } else if (what == "zoom") {
            words >> a;
            view.SetZoom(float(a));
        } else if (what == "rotate") {
            view.Rotate();
        } else if (what == "down") {
            words >> a >> b;
            view.MouseDown(int(a), int(b));
        } else if (what == "move") {
            words >> a >> b >> flag1;
            view.MouseMove(int(a), int(b), flag1 != "up");
        } else if (what == "up") {
            view.MouseUp();
        } else if (what == "wheel") {
            words >> a >> flag1 >> flag2;
            view.Wheel(int(a), flag1 == "shift" || flag2 == "shift", flag1 == "ctrl" || flag2 == "ctrl");
        } else if (what == "place") {
            Placement p = view.Place();
            char text[160];
            if (!p.visible) std::snprintf(text, sizeof text, "hidden");
            else std::snprintf(text, sizeof text, "%.3f %.3f %.3f %.3f %d.000", p.x, p.y, p.width, p.height,
                               p.quarterTurns);
            lines.push_back(text);
        } else if (what == "step") {
            lines.push_back(std::to_string(int(kWheelStep)));
        }
    }
    return lines;
}

void ExpectSamePlaces(const std::string& steps) {
    std::vector<std::string> page = RunPageScript(steps), engine = RunPictureView(steps);
    ASSERT_EQ(page.size(), engine.size()) << (page.empty() ? "" : page.back());
    for (size_t i = 0; i < page.size(); ++i) {
        std::istringstream p(page[i]), e(engine[i]);
        for (double pv, ev; e >> ev;) {
            ASSERT_TRUE(p >> pv) << "place " << i << ": page " << page[i] << ", engine " << engine[i];
            EXPECT_NEAR(pv, ev, 0.01) << "place " << i << ": page " << page[i] << ", engine " << engine[i];
        }
        EXPECT_EQ(page[i] == "hidden", engine[i] == "hidden") << "place " << i;
    }
}

}  // namespace

TEST(PicturePage, PageAndEngineFitZoomAndTurnAlike) {
    ExpectSamePlaces(
        "view 400 300\npicture 200 100\nplace\nzoom 0.5\nplace\nzoom 2.5\nplace\nrotate\nplace\n"
        "view 150 500\nplace\npicture 800 300\nplace\nrotate\nplace\nzoom 0.1\nplace\nstep\n");
}

TEST(PicturePage, PageAndEngineMoveAZoomedPictureAlike) {
    ExpectSamePlaces(
        "view 400 300\npicture 200 100\nzoom 4\nplace\n"
        // drag within reach, then far beyond an edge, then back
        "down 200 150\nmove 260 170\nplace\nmove 900 -900\nplace\nmove 100 100\nplace\nup\n"
        // a move after the button went up elsewhere does nothing
        "move 50 50 up\nplace\n"
        // the wheel: down, up, sideways with Shift; Ctrl is the host's
        "wheel -120\nplace\nwheel 120\nwheel 120\nplace\nwheel -120 shift\nplace\nwheel 120 ctrl\nplace\n"
        // zooming keeps the point at the centre; turning re-checks the reach
        "zoom 6\nplace\nzoom 2\nplace\nzoom 6\nplace\nrotate\nplace\nview 200 200\nplace\n"
        // a picture that fits cannot be moved
        "zoom 1\ndown 10 10\nmove 300 300\nplace\nup\nwheel -120\nplace\n");
}
