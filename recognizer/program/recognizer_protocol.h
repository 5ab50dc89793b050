// What kovaOCR and qnyzy32 agree on besides the command line: the result
// pipe (or, for a caller that gives none, the clipboard formats of the
// result) and the shared progress counter of a running recognizer.
#pragma once

namespace kova::recognizer {

// "/result:<handle in hexadecimal>" after the picture (and "/tw"): the write
// end of a pipe the recognizer inherited from its starter. The result goes
// there as a result_message.h message, and the clipboard is left alone.
inline constexpr char kResultChannelSwitch[] = "/result:";

// "/serve" in place of the picture (then "/tw", "/requests:<hex>" and
// "/result:<hex>"): the recognizer is kept for picture after picture. It
// reads picture paths from the requests pipe, one per line (ANSI, ended by
// "\n"; a path never holds one), and answers each with a result message on
// the result pipe (an empty text when the picture could not be read). It ends
// when the requests pipe closes.
inline constexpr char kServeSwitch[] = "/serve";
inline constexpr char kRequestChannelSwitch[] = "/requests:";
// The longest request line a kept recognizer takes; a longer one ends it.
inline constexpr unsigned kMaxRequestBytes = 32768;

// Without a result pipe, the recognised text on the clipboard: bytes in
// ResultCodePage up to a NUL.
inline constexpr char kResultFormat[] = "RZOCR_FMT";
// Set together with the result: the picture path the recognizer was given
// (ANSI, NUL-terminated). A reader accepts the result only when this names
// the picture it asked for, so a block another recognizer left is never
// taken for its own.
inline constexpr char kResultPictureFormat[] = "KovaOCR.RecognizedPicture";
// Set together with the result when the recognizer knows where its lines
// lie: the lines with their boxes (in pixels of the picture it was given) and
// confidences, as output/line_block.h lays them out, text in the same code
// page as the result. Optional: a reader without it, or with a block it
// cannot read, takes the text alone. It is taken only together with a
// "KovaOCR.RecognizedPicture" block naming its picture.
inline constexpr char kResultLinesFormat[] = "KovaOCR.RecognizedLines";

// The code page of the text: GB 2312/GBK (936), except that a recognizer
// told "/tw" (Traditional Chinese) on a Big5 system (ANSI code page 950)
// writes Big5.
inline unsigned ResultCodePage(bool traditional, unsigned systemAnsiCodePage) {
    return traditional && systemAnsiCodePage == 950 ? 950 : 936;
}

// Named shared memory of one LONG that the recognizer with process id N
// advances while it works: kProgressPrefix + decimal N. The starter creates
// it before the recognizer runs; a recognizer that finds none simply does
// not report.
inline constexpr char kProgressPrefix[] = "Local\\KovaOCR.RecognizerProgress.";

}  // namespace kova::recognizer
