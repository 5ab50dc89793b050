// Result files on disk: output folders that runs never share.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "result_files_win.h"
#include "test_support.h"

TEST(OutputFolders, RunsStartedTogetherEachGetAFolderOfTheirOwn) {
    testing_support::TestProfile profile(L"own-folders");
    const std::wstring parent = profile.path(L"out\\results");  // made on first use
    constexpr int kRuns = 8, kRounds = 10;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::wstring> folders(kRuns);
        std::vector<bool> made(kRuns);
        std::atomic<int> ready{0};
        std::vector<std::thread> runs;
        for (int i = 0; i < kRuns; ++i)
            runs.emplace_back([&, i] {
                ++ready;
                while (ready < kRuns) std::this_thread::yield();
                std::wstring folder;
                made[i] = CreateOwnOutputFolder(parent, L"kovaOCR", folder);
                folders[i] = folder;
            });
        for (std::thread& t : runs) t.join();
        std::set<std::wstring> distinct(folders.begin(), folders.end());
        EXPECT_EQ(distinct.size(), size_t(kRuns)) << "two runs were given the same folder in round " << round;
        for (int i = 0; i < kRuns; ++i) EXPECT_TRUE(made[i]) << folders[i];
    }
    std::wstring first;
    ASSERT_TRUE(CreateOwnOutputFolder(parent, L"new", first));
    EXPECT_EQ(first, parent + L"\\new");

    // A name taken by a file is skipped; a parent that cannot be made fails.
    ASSERT_TRUE(testing_support::WriteFileBytes(parent + L"\\taken", "x"));
    std::wstring folder;
    ASSERT_TRUE(CreateOwnOutputFolder(parent, L"taken", folder));
    EXPECT_EQ(folder, parent + L"\\taken1");
    EXPECT_FALSE(CreateOwnOutputFolder(parent + L"\\taken\\below", L"kovaOCR", folder));
}
