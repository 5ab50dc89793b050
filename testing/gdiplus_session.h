// GDI+ started once for the whole test program that includes this header.
#pragma once
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
#include <gtest/gtest.h>

namespace testing_support {

class GdiplusSession : public ::testing::Environment {
public:
    void SetUp() override {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token_, &input, nullptr);
    }
    void TearDown() override { Gdiplus::GdiplusShutdown(token_); }

private:
    ULONG_PTR token_ = 0;
};

inline ::testing::Environment* const kGdiplusSession = ::testing::AddGlobalTestEnvironment(new GdiplusSession);

}  // namespace testing_support
