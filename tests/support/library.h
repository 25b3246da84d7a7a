#pragma once

#include <gtest/gtest.h>

#include "common/base/module.h"

namespace ovix::test {

// A library of the program folder, loaded by name as its clients load it.
class Library {
 public:
  explicit Library(const wchar_t* name) : module_(LoadLibraryW(name)) {}

  HMODULE get() const { return module_.get(); }

  // A missing export fails the test and gives null.
  template <class Function>
  Function* Bind(const char* name) const {
    Function* function = nullptr;
    EXPECT_TRUE(base::BindExport(module_.get(), name, function)) << name;
    return function;
  }

 private:
  base::UniqueModule module_;
};

}  // namespace ovix::test
