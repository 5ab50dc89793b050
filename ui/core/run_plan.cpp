/*
 * Works out what a run does after a picture's result arrives, and the file names and animation
 * pictures that go with a run. PlanResult finds the picture's place in the list, derives from it
 * whether the run is over, and only then picks how the run ends. It keeps no state, so the caller
 * has to pass the number of results delivered so far.
 */
#include "run_plan.h"

#include "recognition_mode.h"
#include "text_pattern.h"

size_t FindJobIndex(const std::vector<std::wstring>& paths, std::wstring_view path) {
    for (size_t i = 0; i < paths.size(); ++i)
        if (paths[i] == path) return i;
    return paths.size();
}

bool IsBatch(size_t pictures, int mode) { return mode != IdCardOcr && pictures > 1; }

// The position delivered is tried before a search, so a path listed twice counts properly: for two
// equal paths and delivered 1 the index is 1 and the run completes, where a search alone would
// stop at 0.
ResultPlan PlanResult(const std::vector<std::wstring>& paths, std::wstring_view path, int mode, bool merged,
                      size_t delivered) {
    ResultPlan plan;
    plan.total = paths.size();
    // An identity-card run answers once, for its last picture.
    size_t index = mode == IdCardOcr && !paths.empty()                  ? paths.size() - 1
                   : delivered < paths.size() && paths[delivered] == path ? delivered
                                                                          : FindJobIndex(paths, path);
    // For a path not found among 3, index is 3 and finished becomes 4.
    plan.finished = index + 1;
    // A path the list does not hold counts past the end: the run is over.
    plan.complete = plan.finished >= plan.total;
    bool single = plan.total == 1 || mode == IdCardOcr;
    // Exactly one of the three endings is set once the run is complete.
    if (plan.complete) {
        plan.showResultPage = single;
        plan.listBatch = !single && !merged;
        plan.finishMerged = !single && merged;
    }
    plan.batchText = !(plan.total < 2 || mode == IdCardOcr);
    return plan;
}

std::wstring FileNamePart(std::wstring_view path) {
    size_t slash = path.find_last_of(L"\\/");
    return std::wstring(slash == std::wstring_view::npos ? path : path.substr(slash + 1));
}

std::wstring TextFileName(std::wstring_view picturePath, size_t number) {
    std::wstring name = FileNamePart(picturePath);
    // A path ending in a slash has no name part, so number 3 gives "3.txt".
    if (name.empty()) name = std::to_wstring(number);
    return name + L".txt";
}

int NextAnimationFrame(int frame) { return (frame + 1) % kAnimationFrames; }

std::wstring AnimationImage(int frame) {
    // The frames lie side by side, 191 wide: frame 2 spans 382 to 573.
    int x = 191 * frame;
    return FormatText(L"file = '../default/gif/scan.png' source = '%d,0,%d,158'", {x, x + 191});
}
