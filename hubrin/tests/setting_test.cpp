#include "hubrin/setting.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/files.h"

namespace ovix::hubrin {
namespace {

TEST(SettingTest, CachesTheFirstOfRepeatedKeysAndWritesThrough) {
  const test::TemporaryFolder folder;
  const std::wstring path = folder / L"Hubrin.ini";
  std::string long_section = "[Long]\r\n";
  for (int i = 0; i < 400; ++i) long_section += "key" + std::to_string(i) + "=value\r\n";
  test::WriteWholeFile(path,
                       "[data_center_hub]\r\nhub_host=first\r\nhub_host=second\r\n"
                       "hub_port=abc\r\n" +
                           long_section);
  CSetting::Load(path);

  EXPECT_EQ(CSetting::GetString(L"data_center_hub", L"hub_host", L""), L"first");
  EXPECT_EQ(CSetting::GetInt(L"data_center_hub", L"hub_port", 16000), 0);
  EXPECT_EQ(CSetting::GetInt(L"data_center_hub", L"missing", 16000), 16000);
  EXPECT_EQ(CSetting::GetString(L"Long", L"key399", L""), L"value");

  ASSERT_TRUE(CSetting::WriteString(L"Common", L"LastStaticFile", L"C:\\x\\LastStatic0.txt"));
  EXPECT_EQ(CSetting::GetString(L"Common", L"LastStaticFile", L""), L"C:\\x\\LastStatic0.txt");
  wchar_t stored[MAX_PATH] = {};
  GetPrivateProfileStringW(L"Common", L"LastStaticFile", L"", stored, MAX_PATH, path.c_str());
  EXPECT_STREQ(stored, L"C:\\x\\LastStatic0.txt");
}

}  // namespace
}  // namespace ovix::hubrin
