// Entry point of every test program. Runs the tests like GoogleTest's own
// main and makes skips visible to CTest: a program whose tests passed but
// some of which skipped ends with KOVA_SKIP_EXIT_CODE, which CTest reports
// as a skip (cmake/Testing.cmake sets both). With KOVA_REQUIRE_ALL=1 in the
// environment (CI sets it) a skip is a failure instead: there everything a
// test needs is installed, so a skip would hide a fault.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool RequireAll() {
    const char* value = std::getenv("KOVA_REQUIRE_ALL");
    return value && *value && std::strcmp(value, "0") != 0;
}

// Brief output leaves skips out; name each one with its reason.
void ListSkips(const testing::UnitTest& unit, const char* verdict) {
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite* suite = unit.GetTestSuite(s);
        for (int t = 0; t < suite->total_test_count(); ++t) {
            const testing::TestInfo* info = suite->GetTestInfo(t);
            const testing::TestResult* result = info->result();
            if (!info->should_run() || !result->Skipped()) continue;
            std::printf("[  SKIPPED ] %s.%s (%s)", suite->name(), info->name(), verdict);
            for (int p = 0; p < result->total_part_count(); ++p) {
                const char* message = result->GetTestPartResult(p).message();
                if (message && *message) std::printf(": %s", message);
            }
            std::printf("\n");
        }
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    if (unit.skipped_test_count() == 0) return failed;
    const bool requireAll = RequireAll();
    ListSkips(unit, requireAll ? "not allowed: KOVA_REQUIRE_ALL is set" : "reported as a skip");
    if (failed || requireAll) return 1;
    return KOVA_SKIP_EXIT_CODE;
}
