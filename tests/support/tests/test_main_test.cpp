#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace ovix::test {
namespace {

TEST(TestMainTest, AFaultOnAnyThreadFailsTheProgram) {
  const Process program(FixturePath(L"faulting_test.exe"));
  const std::optional<DWORD> code = program.WaitForExit();
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
}

}  // namespace
}  // namespace ovix::test
