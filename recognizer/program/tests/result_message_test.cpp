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
        "KOVA-RESULT 2\n" + good.substr(14),             // another version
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
