#include <gtest/gtest.h>

#include "result_message.h"

using kova::recognizer::DecodeResultMessage;
using kova::recognizer::EncodeResultMessage;
using kova::recognizer::ResultMessage;

TEST(ResultMessage, RoundTripKeepsEveryByte) {
    const ResultMessage cases[] = {
        {"", "", ""},
        {std::string("\xD6\xD0\r\n\0tail", 8), "C:\\in\\recog1_1_0.bmp", "1\n0\t0\t4\t2\t\xD6\xD0\n"},
        {std::string(200000, 'x'), "p", ""},
        {"KOVA-RESULT 1\n3\nabc", "12\n", "\n\n"},
    };
    for (const ResultMessage& m : cases) {
        ResultMessage back{"old", "old", "old"};
        ASSERT_TRUE(DecodeResultMessage(EncodeResultMessage(m), back));
        EXPECT_EQ(back.text, m.text);
        EXPECT_EQ(back.picture, m.picture);
        EXPECT_EQ(back.lines, m.lines);
    }
}

TEST(ResultMessage, AnythingButOneWholeMessageIsRefused) {
    const std::string good = EncodeResultMessage({"text", "picture", "lines"});
    const std::string cases[] = {
        "",
        good.substr(0, good.size() - 1),                 // cut off
        good + "x",                                      // something after it
        "KOVA-RESULT 3\n" + good.substr(14),             // a version to come
        "KOVA-RESULT 1\n4\ntext7\npicture",              // a field missing
        "KOVA-RESULT 1\n99999999999\n",                  // a count too long to be one
        "KOVA-RESULT 1\n-1\n",                           // no number
        "KOVA-RESULT 1\n\ntext",                         // no count
        "KOVA-RESULT 1\n4 \ntext0\n0\n",                 // a blank in the count
        "KOVA-RESULT 1\n9\ntext0\n0\n",                  // a count past the end
        "KOVA-RESULT 1\n04\ntext0\n0\n",                 // a count with a leading zero
    };
    for (const std::string& bytes : cases) {
        ResultMessage m{"kept", "kept", "kept"};
        EXPECT_FALSE(DecodeResultMessage(bytes, m)) << bytes;
        EXPECT_EQ(m.text, "kept");
    }
}

// Flags travel in a message of version 2; one without them stays version 1.
TEST(ResultMessage, FlagsTravelInVersion2) {
    const std::string flagged =
        EncodeResultMessage({"text", "picture", "lines", kova::recognizer::kResultNeuralUnavailable});
    EXPECT_EQ(flagged, "KOVA-RESULT 2\n4\ntext7\npicture5\nlines1\n1");
    ResultMessage back;
    ASSERT_TRUE(DecodeResultMessage(flagged, back));
    EXPECT_EQ(back.flags, kova::recognizer::kResultNeuralUnavailable);
    EXPECT_EQ(back.lines, "lines");
    EXPECT_EQ(EncodeResultMessage({"text", "picture", "", 0}), "KOVA-RESULT 1\n4\ntext7\npicture0\n");
    ASSERT_TRUE(DecodeResultMessage("KOVA-RESULT 1\n4\ntext7\npicture0\n", back));
    EXPECT_EQ(back.text, "text");
    EXPECT_EQ(back.flags, 0u);
    const std::string refused[] = {
        "KOVA-RESULT 2\n4\ntext7\npicture0\n",            // no flags
        "KOVA-RESULT 2\n4\ntext7\npicture0\n1\n0",        // no flags written as 0: that is version 1
        "KOVA-RESULT 2\n4\ntext7\npicture0\n1\nx",        // flags that are no number
        "KOVA-RESULT 2\n4\ntext7\npicture0\n2\n01",       // written with a leading zero
        "KOVA-RESULT 2\n4\ntext7\npicture0\n10\n4294967296",  // beyond 32 bits
        "KOVA-RESULT 1\n4\ntext7\npicture0\n1\n1",        // flags in a version 1 message
    };
    for (const std::string& bytes : refused) {
        ResultMessage m{"kept", "kept", "kept", 7};
        EXPECT_FALSE(DecodeResultMessage(bytes, m)) << bytes;
        EXPECT_EQ(m.flags, 7u);
    }
}

// A kept recognizer's stream: messages one after the other, each taken off
// the front once whole, however the pipe cut the bytes.
TEST(ResultMessage, StreamOfMessagesIsTakenOneByOne) {
    using kova::recognizer::kNotAMessage;
    using kova::recognizer::LeadingMessageLength;
    const std::string first = EncodeResultMessage({"一", "C:\\a.bmp", "1\n"});
    const std::string second = EncodeResultMessage({"two\r\n", "C:\\b.bmp", "", 1});
    const std::string stream = first + second;
    // Every cut before the first message's end waits for more.
    for (size_t cut = 0; cut < first.size(); ++cut)
        EXPECT_EQ(LeadingMessageLength(std::string_view(stream).substr(0, cut)), 0u) << cut;
    for (size_t cut = first.size(); cut <= stream.size(); ++cut)
        EXPECT_EQ(LeadingMessageLength(std::string_view(stream).substr(0, cut)), first.size()) << cut;
    EXPECT_EQ(LeadingMessageLength(second), second.size());
    ResultMessage back;
    ASSERT_TRUE(DecodeResultMessage(std::string_view(stream).substr(0, first.size()), back));
    EXPECT_EQ(back.picture, "C:\\a.bmp");

    const struct {
        const char* why;
        std::string bytes;
    } broken[] = {
        {"another header", "KOVA-RESULT 3\n0\n"},
        {"not a header at all", "hello"},
        {"a count that is no number", "KOVA-RESULT 1\n1x\nabc"},
        {"a count with a leading zero", "KOVA-RESULT 1\n01\na"},
        {"a count that never ends", "KOVA-RESULT 1\n" + std::string(11, '1')},
        {"a count beyond any message", "KOVA-RESULT 1\n999999999\n"},
    };
    for (const auto& b : broken) EXPECT_EQ(LeadingMessageLength(b.bytes), kNotAMessage) << b.why;
}
