// The catalogue's update package: its framing, the names of its entries and their gzip data.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/base/compression.h"
#include "common/base/path.h"
#include "marlet/catalogue/data/package_records.h"

using namespace ovix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto records = marlet::ReadPackageRecords({data, size});
  if (!records) return 0;
  for (const marlet::PackageRecord& record : *records) {
    if (record.data.data() < data || record.data.data() + record.data.size() > data + size) {
      std::abort();
    }
    base::IsPathBelowFolder(std::wstring(record.name.begin(), record.name.end()));
    base::Inflate(record.data, 1 << 20);
  }
  return 0;
}
