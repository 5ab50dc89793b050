// Bookkeeping of a recognition run in the main window: where a finished
// picture stands in the run, what the window does with it, and the names of
// the batch's text files.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// Index of the first entry equal to path (unit for unit); paths.size() when
// none is.
size_t FindJobIndex(const std::vector<std::wstring>& paths, std::wstring_view path);

// What the window does for one WM_OCR_RESULT that carries a result.
struct ResultPlan {
    size_t finished = 0;       // k: pictures done, this one included
    size_t total = 0;          // n
    bool complete = false;     // the run ends with this picture
    bool showResultPage = false;  // complete, and a single picture or an identity card
    bool listBatch = false;       // complete batch saved file by file: page 5 with its rows
    bool batchText = false;       // the text is saved or merged (a batch outside identity-card mode)
    bool finishMerged = false;    // complete merged batch: page 4 with the merged text
};
// delivered: results the window has had in this run before this one. The
// runner answers in list order, so that is the picture's place whenever the
// entry there is this path; a picture listed twice is then counted twice.
ResultPlan PlanResult(const std::vector<std::wstring>& paths, std::wstring_view path, int mode, bool merged,
                      size_t delivered);

// A batch: more than one picture outside identity-card mode.
bool IsBatch(size_t pictures, int mode);

// The file-name part of a path (after the last "\" or "/").
std::wstring FileNamePart(std::wstring_view path);

// Name of the text file saved for a picture: its file name and ".txt", or
// its 1-based number and ".txt" when the path has no file name.
std::wstring TextFileName(std::wstring_view picturePath, size_t number);

// Progress animation: 44 frames of 191 x 158 pixels side by side.
constexpr int kAnimationFrames = 44;
int NextAnimationFrame(int frame);
std::wstring AnimationImage(int frame);
