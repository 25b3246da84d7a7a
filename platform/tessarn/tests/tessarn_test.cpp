#include <gtest/gtest.h>

#include "common/base/module.h"
#include "platform/tessarn/crash_note.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace ovix::tessarn {
namespace {

TEST(TessarnTest, ACrashLeavesANoteBesideTheProgram) {
  const std::wstring program = base::ProgramFolder() + L"crashing.exe";
  ASSERT_TRUE(CopyFileW(test::FixturePath(L"crashing.exe").c_str(), program.c_str(), FALSE));
  const std::wstring note = CrashNotePath(program);
  DeleteFileW(note.c_str());
  {
    test::Process crashing(program, L"--film \"周杰伦.mp3\"");
    const auto exit_code = crashing.WaitForExit();
    ASSERT_TRUE(exit_code);
    EXPECT_EQ(*exit_code, 0xE0001234);
  }
  const std::string text = test::ReadWholeFile(note);
  EXPECT_NE(text.find("Product: OVIX\r\nVersion: 1.0.0.1\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("--film \"\xe5\x91\xa8\xe6\x9d\xb0\xe4\xbc\xa6.mp3\""), std::string::npos)
      << text;
  EXPECT_NE(text.find("Exception: 0xe0001234"), std::string::npos) << text;
}

}  // namespace
}  // namespace ovix::tessarn
