#include <gmock/gmock.h>

#include "common/com/apartment.h"

int main(int argc, char** argv) {
  const ovix::com::Apartment apartment;
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
