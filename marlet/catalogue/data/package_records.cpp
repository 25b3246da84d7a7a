#include "marlet/catalogue/data/package_records.h"

namespace ovix::marlet {

std::optional<std::vector<PackageRecord>> ReadPackageRecords(base::ByteSpan package) {
  if (package.size() < kPackageMark.size() ||
      base::AsText(package.first(kPackageMark.size())) != kPackageMark) {
    return std::nullopt;
  }
  std::vector<PackageRecord> records;
  base::ByteReader reader(package);
  reader.Skip(kPackageHeaderSize);
  while (reader.ok() && reader.remaining() > 0) {
    const std::string_view name = reader.ReadText(reader.Read<uint32_t>());
    const base::ByteSpan data = reader.ReadBytes(reader.Read<uint32_t>());
    if (!reader.ok() || name.find('\0') != std::string_view::npos) return std::nullopt;
    records.push_back({name, data});
  }
  // A package cut inside its header is no package either.
  if (!reader.ok()) return std::nullopt;
  return records;
}

}  // namespace ovix::marlet
