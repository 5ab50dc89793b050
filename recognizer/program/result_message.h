// The result of one recognition as qnyzy32 writes it into the pipe the
// bridge gave it: the text, the picture path it was given and its lines
// block, each as it would stand on the clipboard (without the NUL).
//   "KOVA-RESULT 1\n", then three times: the decimal byte count, "\n", the bytes.
// A result with flags is written as version 2: "KOVA-RESULT 2\n" and a
// fourth field, the flags in decimal (never 0). Each message has one form.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kova::recognizer {

struct ResultMessage {
    std::string text;     // in ResultCodePage
    std::string picture;  // ANSI path the recognizer was given
    std::string lines;    // output/line_block.h; may be empty
    uint32_t flags = 0;   // kResult… below
};

// The neural engine is installed but its runtime or models did not load:
// the text was read by the other engines alone.
inline constexpr uint32_t kResultNeuralUnavailable = 1;

// Largest message a reader takes: far beyond any text a picture can carry.
inline constexpr size_t kMaxResultMessageBytes = size_t(256) << 20;

// A kept recognizer writes one message after the other into its pipe.
// LeadingMessageLength tells how many bytes the message at the front of
// such a stream has: 0 while it is not whole yet, kNotAMessage when the
// bytes cannot begin one (a stream to give up on).
inline constexpr size_t kNotAMessage = SIZE_MAX;
size_t LeadingMessageLength(std::string_view bytes);

std::string EncodeResultMessage(const ResultMessage& message);
// False for anything but one whole message (truncated, extra bytes, a count
// that is no number or runs past the end).
bool DecodeResultMessage(std::string_view bytes, ResultMessage& message);

}  // namespace kova::recognizer
