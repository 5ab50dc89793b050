/*
 * Checks how a picture type becomes a service request: the endpoint path, the form fields, the
 * side name of an identity card and the encoded body. BuildRequestOptions supplies the fields, the
 * image is added to them, and FormEncode writes them as one string. The last test asks something
 * else, which integers may start a run.
 */
#include <gtest/gtest.h>

#include "base64.h"
#include "form_encoding.h"
#include "request_types.h"

TEST(RequestTypes, EndpointAndFieldsPerPictureType) {
    struct Case {
        OcrRequestType type;
        const char* path;
        RequestOptions fields;
    };
    const RequestOptions general{{"detect_direction", "true"}, {"detect_language", "true"},
                                 {"language_type", "CHN_ENG"}, {"probability", "true"}};
    const RequestOptions card{{"detect_direction", "true"}, {"detect_risk", "false"}};
    const Case cases[] = {
        {GeneralText, "/rest/2.0/ocr/v1/general_basic", general},
        {GeneralTextCloud, "/rest/2.0/ocr/v1/general_basic", general},
        {IdCardFront, "/rest/2.0/ocr/v1/idcard", card},
        {IdCardBack, "/rest/2.0/ocr/v1/idcard", card},
        {BankCard, "/rest/2.0/ocr/v1/bankcard", {}},
        {DrivingLicense, "/rest/2.0/ocr/v1/driving_license", {{"detect_direction", "true"}}},
        {VehicleLicense, "/rest/2.0/ocr/v1/vehicle_license",
         {{"accuracy", "normal"}, {"detect_direction", "true"}}},
        {VatInvoice, "/rest/2.0/ocr/v1/vat_invoice", {}},
        {BusinessLicense, "/rest/2.0/ocr/v1/business_license", {}},
        {Passport, "/rest/2.0/ocr/v1/passport", {}},
        {AccountPermit, "/rest/2.0/ocr/v1/accurate_basic", {}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(EndpointPath(c.type), nullptr) << c.type;
        EXPECT_STREQ(EndpointPath(c.type), c.path) << c.type;
        EXPECT_EQ(BuildRequestOptions(c.type, {}), c.fields) << c.type;
    }
    // 5 may start a run, as the last test shows, yet it has no endpoint of its own.
    for (int unassigned : {2, 3, 4, 5, 15, -1}) EXPECT_EQ(EndpointPath(OcrRequestType(unassigned)), nullptr);
    EXPECT_STREQ(CardSide(IdCardFront), "front");
    EXPECT_STREQ(CardSide(IdCardBack), "back");
    EXPECT_EQ(CardSide(GeneralText), nullptr);
}

TEST(RequestTypes, GeneralFormBodyListsFieldsInByteOrder) {
    RequestOptions form = BuildRequestOptions(GeneralText, {});
    // The bytes FB FF encode to "+/8=", so the body needs three escapes: %2B, %2F and %3D. The
    // image is added last but is written third, because the fields go out sorted by name.
    form["image"] = EncodeBase64("\xFB\xFF");
    EXPECT_EQ(FormEncode(form),
              "detect_direction=true&detect_language=true&image=%2B%2F8%3D&language_type=CHN_ENG&"
              "probability=true&");
}

TEST(RequestTypes, GeneralFieldsFollowTheRunnerChoices) {
    GeneralTextOptions options;
    options.languageType = "ENG";
    options.detectLanguage = false;
    options.withProbability = false;
    RequestOptions fields = BuildRequestOptions(GeneralTextCloud, options);
    EXPECT_EQ(fields["language_type"], "ENG");
    EXPECT_EQ(fields["detect_direction"], "true");
    EXPECT_EQ(fields["detect_language"], "false");
    EXPECT_EQ(fields["probability"], "false");
}

TEST(RequestTypes, OnlyGeneralIdCardAndCardTypesStartARun) {
    for (int t = -1; t <= 16; ++t) {
        // 1 to 4, 6 and 7 lie between accepted values and are refused; -1, 15 and 16 test the ends
        // of the range.
        bool expected = t == 0 || t == 5 || (t >= 8 && t <= 14);
        EXPECT_EQ(IsRunRequestType(t), expected) << t;
    }
}
