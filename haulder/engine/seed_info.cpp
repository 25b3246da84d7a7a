#include "haulder/engine/seed_info.h"

#include <algorithm>
#include <cstring>

#include "common/base/path.h"
#include "common/base/text.h"
#include "common/base/unique_resource.h"

namespace ovix::haulder {
namespace {

namespace at = dunmere::seed_record;

// A u32 length and the text after it, converted and cut to `units`. The length is bounded by the
// field, whatever the engine wrote.
std::wstring CountedText(base::ByteSpan record, size_t offset, size_t field_size, size_t units) {
  base::ByteReader reader(record.subspan(offset));
  const auto length =
      std::min<uint32_t>(reader.Read<uint32_t>(), static_cast<uint32_t>(field_size));
  const std::string_view text =
      base::FieldText(std::span(reinterpret_cast<const char*>(record.data() + offset + 4), length));
  const std::wstring wide = base::ToWide(text);
  return std::wstring(base::CutText(wide, units - 1));
}

const uint8_t* PointerAt(const uint8_t* record, size_t offset) {
  const uint8_t* pointer = nullptr;
  std::memcpy(&pointer, record + offset, sizeof(pointer));
  return pointer;
}

// The record's head, then its file and tracker entries where its pointers say. Nothing when a
// count is out of bounds, a list that has entries has no pointer, or a file would leave the folder
// that the task saves into.
std::optional<BTSeedInfo> ReadSeedRecord(const uint8_t* record) {
  const base::ByteSpan head(record, at::kSize);
  BTSeedInfo seed;
  std::memcpy(seed.info_hash.data(), record + at::kInfoHash, seed.info_hash.size());
  seed.title = CountedText(head, at::kTitleLength, at::kTitleSize, BTSeedInfo::kTitleUnits);
  seed.publisher =
      CountedText(head, at::kPublisherLength, at::kPublisherSize, BTSeedInfo::kPublisherUnits);
  seed.publisher_url = CountedText(head, at::kPublisherUrlLength, at::kPublisherUrlSize,
                                   BTSeedInfo::kPublisherUrlUnits);
  const auto file_count = base::ByteReader(head.subspan(at::kFileCount)).Read<uint32_t>();
  const auto tracker_count = base::ByteReader(head.subspan(at::kTrackerCount)).Read<uint32_t>();
  const uint8_t* files = PointerAt(record, at::kFiles);
  const uint8_t* trackers = PointerAt(record, at::kTrackers);
  if (file_count > BTSeedInfo::kMostFiles || tracker_count > BTSeedInfo::kMostTrackers ||
      (file_count > 0 && !files) || (tracker_count > 0 && !trackers)) {
    return std::nullopt;
  }
  for (uint32_t i = 0; i < file_count; ++i) {
    const base::ByteSpan entry(files + size_t{i} * at::kFileEntrySize, at::kFileEntrySize);
    BTSeedInfo::File file;
    std::memcpy(&file.size, entry.data(), 8);
    file.name = CountedText(entry, 8, at::kFileNameSize, BTSeedInfo::kNameUnits);
    file.path =
        CountedText(entry, 8 + 4 + at::kFileNameSize, at::kFilePathSize, BTSeedInfo::kPathUnits);
    // The engine saves each file at its path below the task's folder.
    if (!base::IsPathBelowFolder(file.path) || !base::IsBareFileName(file.name))
      return std::nullopt;
    seed.files.push_back(std::move(file));
  }
  for (uint32_t i = 0; i < tracker_count; ++i) {
    const base::ByteSpan entry(trackers + size_t{i} * at::kTrackerEntrySize, at::kTrackerEntrySize);
    seed.trackers.push_back(CountedText(entry, 0, at::kTrackerSize, BTSeedInfo::kTrackerUnits));
  }
  return seed;
}

}  // namespace

std::optional<BTSeedInfo> ParseSeedFile(const DownloadEngineTable& engine, const std::wstring& path,
                                        bool* unsafe) {
  if (unsafe) *unsafe = false;
  const EngineText narrow(path);
  const uint8_t* record = nullptr;
  if (OVIX_ENGINE(engine, parse_seed_file)(narrow.data(), narrow.size(), &record) != 0 || !record)
    return std::nullopt;
  // The engine's record is released whatever it holds.
  const base::ScopeExit release([&] { OVIX_ENGINE(engine, release_seed_file_info)(record); });
  auto seed = ReadSeedRecord(record);
  if (!seed && unsafe) *unsafe = true;
  return seed;
}

void Ed2kLinkInfo::AppendTo(base::ByteWriter& writer) const {
  writer.Write<uint64_t>(file_size);
  const std::wstring_view name = base::CutText(file_name, kNameUnits - 1);
  writer.WriteUtf16(name);
  writer.WriteZeros((kNameUnits - name.size()) * 2);
  writer.WriteBytes(hash);
}

std::optional<Ed2kLinkInfo> ParseEd2kLink(const DownloadEngineTable& engine,
                                          std::wstring_view link) {
  uint8_t record[dunmere::kEd2kRecordSize + 4] = {};
  const EngineText narrow(link);
  if (!OVIX_ENGINE(engine, parse_ed2k_url)(narrow.data(), narrow.size(), record))
    return std::nullopt;
  Ed2kLinkInfo info;
  std::memcpy(&info.file_size, record + dunmere::ed2k_record::kSize, 8);
  info.file_name = std::wstring(
      base::CutText(base::ToWide(base::FieldText(std::span(
                        reinterpret_cast<const char*>(record) + dunmere::ed2k_record::kName,
                        dunmere::ed2k_record::kNameSize))),
                    Ed2kLinkInfo::kNameUnits));
  std::memcpy(info.hash.data(), record + dunmere::ed2k_record::kHash, info.hash.size());
  return info;
}

}  // namespace ovix::haulder
