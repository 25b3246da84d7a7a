#include "common/interfaces/vrnlog.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "common/base/file.h"
#include "common/base/format.h"
#include "common/base/module.h"
#include "common/base/strings.h"
#include "common/base/text.h"
#include "tests/support/files.h"
#include "tests/support/library.h"

namespace ovix {
namespace {

class VrnLogTest : public testing::Test {
 protected:
  template <class Function>
  Function* Bind(const char* name) {
    return library_.Bind<Function>(name);
  }

  IVrnLog* Instance(const wchar_t* name) {
    IVrnLog* instance = nullptr;
    EXPECT_TRUE(get_(name, &instance));
    return instance;
  }

  std::vector<std::string> Lines() {
    const std::string content = test::ReadWholeFile(folder_ / L"ovix.log");
    std::vector<std::string> lines;
    for (const std::string_view line : base::Split(content, '\n')) {
      if (!line.empty()) lines.emplace_back(line);
    }
    return lines;
  }

  const test::Library library_{L"VrnLog.dll"};
  decltype(&VrnL_GetVrnLog) get_ = Bind<decltype(VrnL_GetVrnLog)>("VrnL_GetVrnLog");
  decltype(&VrnL_LoadIniFile) load_ = Bind<decltype(VrnL_LoadIniFile)>("VrnL_LoadIniFile");
  decltype(&VrnL_Log) log_ = Bind<decltype(VrnL_Log)>("VrnL_Log");
  decltype(&VrnL_GetIsLoadIniOk) loaded_ =
      Bind<decltype(VrnL_GetIsLoadIniOk)>("VrnL_GetIsLoadIniOk");
  const test::TemporaryFolder folder_;
};

TEST_F(VrnLogTest, DropsLinesUntilItsSettingsNameAFile) {
  EXPECT_TRUE(Bind<decltype(VrnL_GetVrnLogFactroy)>("VrnL_GetVrnLogFactroy"));
  IVrnLog* const log = Instance(L"");
  ASSERT_TRUE(log);
  EXPECT_EQ(Instance(L""), log);
  EXPECT_NE(Instance(L"other"), log);

  EXPECT_LT(log_(log, 40, L"m", L"f", 1, L"lost"), 0);
  EXPECT_LT(load_(log, (folder_ / L"missing.ini").c_str()), 0);
  test::WriteWholeFile(folder_ / L"empty.ini", "[VrnLog]\r\n");
  EXPECT_LT(load_(log, (folder_ / L"empty.ini").c_str()), 0);
  test::WriteWholeFile(folder_ / L"nowhere.ini", "[VrnLog]\r\nFile=no\\such\\folder\\x.log\r\n");
  EXPECT_LT(load_(log, (folder_ / L"nowhere.ini").c_str()), 0);
  EXPECT_FALSE(loaded_(log));
  EXPECT_FALSE(base::FileExists(folder_ / L"ovix.log"));
}

TEST_F(VrnLogTest, AppendsWholeLinesFromManyThreads) {
  test::WriteWholeFile(folder_ / L"vrnlog.ini", "[VrnLog]\r\nFile=ovix.log\r\n");
  test::WriteWholeFile(folder_ / L"ovix.log", "earlier\r\n");
  IVrnLog* const log = Instance(L"threads");
  ASSERT_EQ(load_(log, (folder_ / L"vrnlog.ini").c_str()), 0);
  EXPECT_TRUE(loaded_(log));

  EXPECT_EQ(log_(log, 40, L"marlet", L".\\global", 81, L"中文 %s %d\r\nnext"), 0);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < 100; ++i) {
          log_(log, 10, L"w", L"f", t, base::Format(L"thread %d line %d", t, i).c_str());
        }
      });
    }
  }

  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 802u);
  EXPECT_EQ(lines[0], "earlier\r");
  EXPECT_TRUE(std::regex_match(
      lines[1],
      std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[\d+\] 40 marlet \.\\global\(81\) )"
                 "\xE4\xB8\xAD\xE6\x96\x87 %s %d  next\r")))
      << lines[1];
  for (size_t i = 2; i < lines.size(); ++i) {
    EXPECT_TRUE(std::regex_search(lines[i], std::regex(R"( 10 w f\((\d)\) thread \1 line \d+\r$)")))
        << lines[i];
  }
}

}  // namespace
}  // namespace ovix
