/*
 * Turns a seed file into a torrent task in the download engine and reports the progress of the
 * task and its files as packed binary records. The constructor parses the seed into a list of
 * files; CreateWith passes the selected files and the trackers to the engine and keeps the handle
 * that updates need. UpdateInfo polls the engine, marks what changed and announces how many bytes
 * and records there are, and AppendChangeRecord must then write exactly those before the next
 * update. Properties and handlers work on the same seed, selection and records, so a change to one
 * shows in the others.
 */
#include "haulder/tasks/bt_task.h"

#include <algorithm>
#include <cstring>

#include "common/base/text.h"
#include "common/com/variant.h"
#include "haulder/tasks/byte_array.h"
#include "haulder/tasks/entry_parser.h"
#include "haulder/tasks/task_values.h"

namespace ovix::haulder {
namespace {

constexpr size_t kTrackerUnits = 1024;
// A unit is two bytes, so one tracker field takes 2048 bytes; ReadTrackerList divides by this to
// bound the count.
constexpr size_t kTrackerBytes = kTrackerUnits * 2;
// The engine's file states.
constexpr uint32_t kEngineFileIdle = 0;
constexpr uint32_t kEngineFileDownloading = 1;
// The states that go into the records. UpdateFileInfo translates the engine's file states into the
// first three, while a task's own state is taken from the engine's record as it is.
constexpr int32_t kFileDownloading = 0;
constexpr int32_t kFileNotDownloading = 10;
constexpr int32_t kComplete = 11;
constexpr int32_t kEnded = 12;
// More peers than this from the engine are not shown.
constexpr uint32_t kMostPeers = 5000;

// clang-format off
const PropertyDescriptor kBTTable[] = {
    {vrnTaskProp_Title, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_Publisher, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_PublisherURL, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_BTUsingResCount, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_BTSumResCount, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_BTSeedCount, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_BTPeerCount, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_BTAllPeerCount, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_HealthyGrade, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_BTFilesTotalSize, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_BTFilesSelList, true, true, 1, &CDownloadTask::ClassSetter, &CDownloadTask::ClassGetter},
    {vrnTaskProp_BTFilesList, true, false, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_BTTrackerList, true, true, 1, nullptr, &CDownloadTask::ClassGetter},
    {vrnTaskProp_BTSeedURL, true, true, 1, nullptr, nullptr},
    {vrnTaskProp_BTSeedRefURL, true, true, 1, nullptr, nullptr},
    {vrnTaskProp_BTSeedStatRefURL, true, true, 1, nullptr, nullptr},
    {vrnTaskProp_BTDownloadOrder, true, true, 1, &CDownloadTask::ClassSetter, nullptr},
};
// clang-format on

// The URLs of a tracker list: u32 n, then n texts of 1024 units. The count is bounded by the
// bytes that are there and by the most that a seed may have.
std::optional<std::vector<std::wstring>> ReadTrackerList(const VARIANT& value) {
  const auto bytes = ReadByteArray(value, 4);
  if (!bytes) return std::nullopt;
  base::ByteReader reader(*bytes);
  const auto count = reader.Read<uint32_t>();
  // Dividing the bytes that are left, not multiplying the count, keeps a huge count from
  // overflowing. With 5000 bytes left, 5000 / 2048 is 2, so a count of 3 is refused. Bytes after
  // the last text are ignored.
  if (count > BTSeedInfo::kMostTrackers || count > reader.remaining() / kTrackerBytes)
    return std::nullopt;
  std::vector<std::wstring> urls;
  for (uint32_t i = 0; i < count; ++i) {
    const std::wstring field = reader.ReadUtf16(kTrackerUnits);
    urls.emplace_back(base::FieldText(std::span(field.data(), field.size())));
  }
  return urls;
}

// Writes the layout that ReadTrackerList takes, so the tracker property has one form whether the
// list was stored by a caller or comes from the seed.
void WriteTrackerList(base::ByteWriter& writer, const std::vector<std::wstring>& urls) {
  writer.Write<uint32_t>(static_cast<uint32_t>(urls.size()));
  for (const std::wstring& url : urls) WriteTextField(writer, url, kTrackerUnits);
}

// A list of u32 file indexes: u32 n, then n indexes, each naming a file of the seed.
std::optional<std::vector<uint32_t>> ReadIndexList(const VARIANT& value, size_t file_count) {
  const auto bytes = ReadByteArray(value, 4);
  if (!bytes) return std::nullopt;
  base::ByteReader reader(*bytes);
  const auto count = reader.Read<uint32_t>();
  // A count of zero passes and gives an empty list, which is not the same as the nothing returned
  // for a malformed one. Duplicates pass too: in a seed of two files, the indexes 1, 1 are
  // accepted, but 2 is refused in the loop.
  if (count > file_count || count > reader.remaining() / 4) return std::nullopt;
  std::vector<uint32_t> indexes;
  for (uint32_t i = 0; i < count; ++i) {
    const auto index = reader.Read<uint32_t>();
    if (index >= file_count) return std::nullopt;
    indexes.push_back(index);
  }
  return indexes;
}

// A missing slot or a value that is not a string gives empty text, so properties that were not set
// reach the engine as empty texts.
std::wstring_view StoredText(const VARIANT* value) {
  return value && value->vt == VT_BSTR ? com::TextOf(*value).value_or(L"") : L"";
}

}  // namespace

// Writes one of two forms, and the leading size tells a reader which. The constants must follow
// any change to the fields, since UpdateFileInfo announces kChangeSize bytes for the short form
// before it is written.
void BTFileInfo::AppendTo(base::ByteWriter& writer, bool whole) const {
  writer.Write<uint32_t>(whole ? kSize : kChangeSize);
  writer.Write<uint32_t>(vrnTaskType_BTFile);
  writer.Write<uint32_t>(id);
  writer.Write<int32_t>(state);
  writer.Write<uint8_t>(changed);
  // Four 32-bit values, the flag byte and these 7 zeros make 24 bytes, so the 64-bit size begins
  // at a multiple of eight.
  writer.WriteZeros(7);
  writer.Write<uint64_t>(size);
  writer.Write<uint64_t>(completed);
  writer.Write<uint32_t>(index);
  writer.WriteBytes(field_changed);
  writer.WriteZeros(1);
  // The short form ends here. Selection, path and name go only into the whole form, which the file
  // list property uses.
  if (!whole) return;
  writer.Write<uint32_t>(selected);
  WriteTextField(writer, path, kPathUnits);
  WriteTextField(writer, name, kNameUnits);
  writer.WriteZeros(4);
}

// The index is the file's position in the seed and is what the engine calls use to name the file;
// the id is drawn separately and goes into the file's records.
CBTFileEntry::CBTFileEntry(const BTSeedInfo::File& file, uint32_t index) {
  record_.id = NextTaskId();
  record_.size = file.size;
  record_.index = index;
  record_.path = file.path;
  record_.name = file.name;
}

// Polls one file and tells the caller how many bytes and records it will add. Both start at zero,
// so an unselected file or a failed engine call reports nothing, and the size and progress from
// the last good update stay in place.
void CBTFileEntry::UpdateFileInfo(const DownloadEngineTable& engine, dunmere::Handle handle,
                                  uint32_t& bytes, uint32_t& count, bool final) {
  bytes = 0;
  count = 0;
  // What the last update marked is not reported twice.
  record_.changed = 0;
  if (!handle || !selected_) return;
  uint64_t size = 0;
  uint64_t completed = 0;
  uint32_t engine_state = 0;
  if (OVIX_ENGINE(engine, get_bt_file_info)(handle, record_.index, &size, &completed,
                                            &engine_state) != 0) {
    return;
  }
  // Engine state 1 becomes 0, state 0 becomes 10, and any other value stays at 11.
  int32_t state = kComplete;
  if (engine_state == kEngineFileDownloading) state = kFileDownloading;
  if (engine_state == kEngineFileIdle) state = kFileNotDownloading;
  // A last report carries state -1 whatever the engine says. The mark set by mark_final_report is
  // used up here, so it forces -1 once; an engine failure above leaves it for the next update.
  if (final || final_report_) {
    state = -1;
    final_report_ = false;
  }
  // The comparison has to come before the new values are stored, or nothing would ever differ. If
  // only completed moves, from 100 to 200, the flags are 0, 0, 1 and changed is 1.
  record_.field_changed = {record_.state != state, record_.size != size,
                           record_.completed != completed};
  record_.changed = record_.field_changed[0] | record_.field_changed[1] | record_.field_changed[2];
  record_.state = state;
  record_.size = size;
  record_.completed = completed;
  if (record_.changed) {
    bytes = BTFileInfo::kChangeSize;
    count = 1;
  }
  if (state == kComplete) ReadIds(engine, handle);
}

// The test must agree with what UpdateFileInfo counted, otherwise the records written would not
// match the announced size.
void CBTFileEntry::AppendFileRecord(base::ByteWriter& writer) const {
  if (selected_ && record_.changed) record_.AppendTo(writer, false);
}

// The engine's answer is two fields, each a 32-bit length followed by 20 bytes. A length above 20
// is cut to 20, because taking more from a 20-byte span is undefined. The full 20 bytes are
// consumed even for a shorter id, so the second length is read from offset 24.
bool CBTFileEntry::ReadIds(const DownloadEngineTable& engine, dunmere::Handle handle) {
  uint8_t ids[dunmere::kBtFileIdsSize] = {};
  if (!handle || OVIX_ENGINE(engine, get_bt_file_id)(handle, record_.index, ids) != 0) return false;
  base::ByteReader reader(ids);
  const auto cid_count = std::min<uint32_t>(reader.Read<uint32_t>(), 20);
  const base::ByteSpan cid = reader.ReadBytes(20).first(cid_count);
  const auto gcid_count = std::min<uint32_t>(reader.Read<uint32_t>(), 20);
  const base::ByteSpan gcid = reader.ReadBytes(20).first(gcid_count);
  // Assigned only after the engine succeeded, so a failed read keeps the ids from an earlier one.
  cid_ = BytesToHexText(cid);
  gcid_ = BytesToHexText(gcid);
  return true;
}

// The flags stand in the order in which AppendTo writes the fields, with the state first. A new
// field needs its flag at the matching place in this list.
void BTTaskInfo::Fold(const BTTaskInfo& newer) {
  const decltype(field_changed) differs = {state != newer.state,
                                           download_speed != newer.download_speed,
                                           upload_speed != newer.upload_speed,
                                           size != newer.size,
                                           completed != newer.completed,
                                           in_use != newer.in_use,
                                           in_all != newer.in_all,
                                           received != newer.received,
                                           sent != newer.sent,
                                           file_created != newer.file_created,
                                           seeds != newer.seeds,
                                           peers != newer.peers,
                                           all_peers != newer.all_peers,
                                           health != newer.health};
  FoldRecord(*this, newer, differs);
}

// The bytes written must add up to kSize, as UpdateInfo announces that number for this record.
void BTTaskInfo::AppendTo(base::ByteWriter& writer) const {
  WriteRecordHead(writer, kSize, vrnTaskType_BT, *this);
  writer.Write<uint64_t>(download_speed);
  writer.Write<uint64_t>(upload_speed);
  writer.Write<uint64_t>(size);
  writer.Write<uint64_t>(completed);
  writer.Write<uint32_t>(in_use);
  writer.Write<uint32_t>(in_all);
  writer.Write<uint64_t>(received);
  writer.Write<uint64_t>(sent);
  writer.Write<uint32_t>(file_created);
  writer.Write<uint32_t>(seeds);
  writer.Write<uint32_t>(peers);
  writer.Write<uint32_t>(all_peers);
  writer.Write<uint32_t>(health);
  writer.WriteBytes(field_changed);
  writer.WriteZeros(6);
}

const PropertyMap CBTTask::kMap = {&CDownloadTask::kBaseMap, kBTTable};

CBTTask::CBTTask(TaskOwner& owner, const DownloadEngineTable* engine, const std::wstring* url)
    : CDownloadTask(owner, engine, url) {
  SetTaskTypeProperty(vrnTaskType_BT);
  record_.task_id = task_id();
  if (engine_) {
    // Without an engine, or when parsing fails, the seed stays empty: there are no files,
    // FileIndex refuses every index, and the file list properties give nothing. The unsafe flag is
    // kept for CreateWith to act on.
    if (auto seed = ParseSeedFile(*engine_, url_, &seed_unsafe_)) seed_ = std::move(*seed);
  }
  file_name_ = seed_.title;
  // The CID property of a torrent task therefore gives the info hash, while each file has ids of
  // its own from ReadIds.
  cid_text_ = BytesToHexText(seed_.info_hash);
  for (uint32_t index = 0; index < seed_.files.size(); ++index) {
    files_.emplace_back(seed_.files[index], index);
    // Counts every file, selected or not; the record's size covers only the selected ones.
    total_size_ += seed_.files[index].size;
    priority_list_.push_back(index);
  }
}

const PropertyMap* CBTTask::GetPropertyMap() const {
  return &kMap;
}

// Takes 64 bits so that a large number is refused and not shortened to a valid index: 4294967296
// cut to 32 bits would name file 0. With three files, 0 to 2 pass.
std::optional<uint32_t> CBTTask::FileIndex(int64_t value) const {
  if (value < 0 || static_cast<uint64_t>(value) >= files_.size()) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// A stored list that can be read and is not empty replaces the seed's trackers entirely; the two
// are not merged. The tracker property follows the same rule.
std::vector<std::wstring> CBTTask::TrackersForCreation() {
  if (const VARIANT* stored = FindSlot(vrnTaskProp_BTTrackerList)) {
    if (auto urls = ReadTrackerList(*stored); urls && !urls->empty()) return std::move(*urls);
  }
  return seed_.trackers;
}

// Shared by the new, continued and upload cases, which differ only in the engine function passed
// in. The handle is stored only on success.
bool CBTTask::CreateWith(Create* create) {
  // The engine would save the files of such a seed outside the folder.
  if (seed_unsafe_) return false;
  // Both are rebuilt from the current selection, so a second attempt after a failure does not add
  // to what the first one left.
  selection_.clear();
  record_.size = 0;
  for (const CBTFileEntry& file : files_) {
    if (!file.selected()) continue;
    selection_.push_back(file.record().index);
    record_.size += file.record().size;
  }
  base::ByteWriter trackers;
  const std::vector<std::wstring> urls = TrackersForCreation();
  for (const std::wstring& url : urls) {
    // Cut to one byte less than the field, so at least one zero always follows the text. Each
    // tracker is a 32-bit length without the padding, then a field of kTrackerSize bytes.
    const std::string narrow(
        base::CutText(base::ToNarrow(url), dunmere::seed_record::kTrackerSize - 1));
    trackers.Write<uint32_t>(static_cast<uint32_t>(narrow.size()));
    trackers.WriteText(narrow);
    trackers.WriteZeros(dunmere::seed_record::kTrackerSize - narrow.size());
  }
  // Named locals keep the texts alive until the engine call below has returned.
  const EngineText seed(url_);
  const EngineText folder(file_path_);
  dunmere::Handle handle = 0;
  // A zero status is not enough: a zero handle also counts as failure, since zero means elsewhere
  // that there is no engine task.
  if (create(seed.data(), seed.size(), folder.data(), folder.size(),
             static_cast<uint32_t>(selection_.size()), selection_.data(),
             static_cast<uint32_t>(urls.size()), trackers.bytes().data(), &handle) != 0 ||
      handle == 0) {
    return false;
  }
  engine_handle_ = handle;
  return true;
}

bool CBTTask::CreateNewTask() {
  return CreateWith(OVIX_ENGINE(engine(), create_new_bt_task));
}

bool CBTTask::CreateContinuedTask() {
  return CreateWith(OVIX_ENGINE(engine(), create_continued_bt_task));
}

bool CBTTask::CreateUploadTask() {
  // A task that already has a handle is not created again, which would overwrite that handle. It
  // can serve as an upload only when its last update found it complete.
  if (engine_handle_) return record_.state == kComplete;
  return CreateWith(OVIX_ENGINE(engine(), create_upload_bt_task));
}

bool CBTTask::IsTempFileExist() {
  const EngineText folder(file_path_);
  const EngineText seed(url_);
  return OVIX_ENGINE(engine(), is_bt_tempfile_exist)(folder.data(), folder.size(), seed.data(),
                                                     seed.size()) != 0;
}

bool CBTTask::IsEnded() {
  // No code here sets this state; it arrives in the engine's task record through UpdateInfo.
  return record_.state == kEnded;
}

int32_t CBTTask::GetState() {
  // Without a handle the answer is -1, the same value that a final report carries.
  return engine_handle_ ? record_.state : -1;
}

bool CBTTask::ApplyTaskSettings() {
  if (!CDownloadTask::ApplyTaskSettings()) return false;
  std::wstring seed_url(StoredText(FindSlot(vrnTaskProp_BTSeedURL)));
  int32_t flag = 0;
  if (!seed_url.empty()) {
    const TaskEntryParser link(com::Variant::Text(seed_url).get(), engine_);
    // A seed URL may itself be a wrapped link. The engine then gets the inner address, and the
    // flag tells it that there was a wrapping.
    if (link.is_quillon_link) {
      seed_url = link.inner_url;
      flag = 1;
    }
  }
  const EngineText url(seed_url);
  const EngineText referer(StoredText(FindSlot(vrnTaskProp_BTSeedRefURL)));
  const EngineText statistics(StoredText(FindSlot(vrnTaskProp_BTSeedStatRefURL)));
  // Here each length comes before its text, the reverse of the create calls. The result is not
  // looked at, so a refusal of these texts does not fail the task.
  OVIX_ENGINE(engine(), set_bt_task_stat_para)
  (engine_handle_, url.size(), url.data(), referer.size(), referer.data(), statistics.size(),
   statistics.data(), flag);
  return true;
}

// The bytes and count returned describe what AppendChangeRecord will write. If one of two selected
// files changed, that is one short file record and one task record: kChangeSize + kSize bytes and
// a count of 2. The result is true when there is at least one record.
bool CBTTask::UpdateInfo(uint32_t& bytes, uint32_t& count, bool final) {
  bytes = 0;
  count = 0;
  pending_file_records_ = 0;
  if (!engine_handle_) return false;
  uint8_t engine_record[dunmere::kBtTaskRecordSize] = {};
  if (OVIX_ENGINE(engine(), get_bt_task_info)(engine_handle_, engine_record) != 0) {
    // Nothing is reported, and nothing that an earlier update marked stays marked. The files are
    // not read, so that no change of theirs is taken in unreported.
    for (CBTFileEntry& file : files_) file.forget_change();
    record_.changed = 0;
    record_.connection_events = 0;
    return false;
  }
  BTTaskInfo newer;
  base::ByteReader reader(engine_record);
  // The reads follow the engine's layout, and moving one shifts all after it. Received begins at
  // offset 12, after three 32-bit values, where a struct with default alignment would not place
  // it. Size and completed are not taken from here but summed from the files below.
  newer.state = reader.Read<int32_t>();
  newer.in_use = reader.Read<uint32_t>();
  newer.in_all = reader.Read<uint32_t>();
  newer.received = reader.Read<uint64_t>();
  newer.sent = reader.Read<uint64_t>();
  newer.file_created = reader.Read<uint32_t>();
  newer.seeds = reader.Read<uint32_t>();
  newer.peers = reader.Read<uint32_t>();
  newer.all_peers = reader.Read<uint32_t>();
  newer.health = reader.Read<uint32_t>();
  bool any_downloading = false;
  for (CBTFileEntry& file : files_) {
    if (!file.selected()) continue;
    uint32_t file_bytes = 0;
    uint32_t file_count = 0;
    file.UpdateFileInfo(engine(), engine_handle_, file_bytes, file_count, final);
    bytes += file_bytes;
    count += file_count;
    // A file whose engine call failed still adds its last known values, so the totals do not drop
    // for one bad poll.
    newer.size += file.record().size;
    newer.completed += file.record().completed;
    any_downloading |= file.record().state == kFileDownloading;
    // The task record still holds the previous update's state here, because Fold comes later.
    // Files of a task that was already complete are kept complete, but any_downloading has by then
    // taken the state that the engine gave.
    if (record_.state == kComplete && !final) file.record().state = kComplete;
  }
  // One file still downloading outweighs the engine's task state, and a final update outweighs
  // both, so the order of these two lines matters.
  if (any_downloading) newer.state = kFileDownloading;
  if (final) newer.state = -1;

  // Both samplers are fed at every successful poll, whatever the state, and before their speeds
  // are read. The record shows a download speed only while downloading, but an upload speed in any
  // state, as a complete torrent may still be sending.
  download_sampler_.AddSample(newer.received);
  upload_sampler_.AddSample(newer.sent);
  newer.download_speed = newer.state == 0 ? download_sampler_.Speed() : 0;
  newer.upload_speed = upload_sampler_.Speed();
  // Has to be saved before Fold takes in the new state.
  pre_state_ = record_.state;
  record_.Fold(newer);

  // At this point the count covers file records only; the task's own record is added further down.
  pending_file_records_ = count;
  // The call also fills the connection log, so it stands on its own line. Inside the condition
  // below, a changed record would cause it to be skipped.
  record_.connection_events = QueryConnectionInfo() ? 1 : 0;
  if (record_.changed || record_.connection_events || count > 0) {
    bytes += BTTaskInfo::kSize;
    ++count;
  }
  return count > 0;
}

// Repeats the condition under which UpdateInfo counted the task record. That record goes last, and
// is written even when only a file changed.
void CBTTask::AppendChangeRecord(base::ByteWriter& writer) {
  if (!record_.changed && !record_.connection_events && pending_file_records_ == 0) return;
  for (const CBTFileEntry& file : files_) file.AppendFileRecord(writer);
  record_.AppendTo(writer);
}

bool CBTTask::QueryConnectionInfo() {
  const auto events = ReadConnectEvents();
  // Only events with resource -1 enter the log, but any event makes the result true. A single
  // event with resource 3 logs nothing and still causes the task record to be sent.
  for (const EngineConnectEvent& event : events)
    if (event.resource == -1) connection_log_.Append(event.record);
  return !events.empty();
}

void CBTTask::CollectFinalInfo() {
  CDownloadTask::CollectFinalInfo();
  // Ids can be read only while there is a handle. Taking them now, for unselected files too, lets
  // the CID and GCID handlers answer from the stored texts later.
  for (CBTFileEntry& file : files_) file.ReadIds(engine(), engine_handle_);
}

bool CBTTask::GetClassValue(uint32_t id, VARIANT& out) {
  // An empty result means that the id is not one of the record's, and the search goes on. A result
  // of false is an answer and ends it.
  if (const auto given = GiveRecordValue(id, record_, out)) return *given;
  switch (id) {
    case vrnTaskProp_FileSize:
      return GiveInteger(out, VT_UI8, static_cast<int64_t>(record_.size));
    case vrnTaskProp_CID:
      return GiveText(out, cid_text_);
    case vrnTaskProp_DownloadSpd:
      // Comes straight from the sampler, so it can be above zero while the record shows 0 because
      // the task is not downloading.
      return GiveInteger(out, VT_UI8, static_cast<int64_t>(download_sampler_.Speed()));
    case vrnTaskProp_UploadSpd:
      return GiveInteger(out, VT_UI8, static_cast<int64_t>(upload_sampler_.Speed()));
    case vrnTaskProp_TaskInfo: {
      base::ByteWriter writer;
      record_.AppendTo(writer);
      return GiveByteArray(out, writer.bytes());
    }
    case vrnTaskProp_PeersInfo: {
      if (!engine_handle_) return false;
      dunmere::PeerList list{};
      if (OVIX_ENGINE(engine(), get_bt_peer_info_list)(engine_handle_, &list) != 0) return false;
      // Set up only after the engine filled the list, so a failed call releases nothing and every
      // later way out releases it once.
      const base::ScopeExit release([&] {
        OVIX_ENGINE(engine(), release_bt_peer_info_list)(&list);
      });
      const uint32_t count = list.entries ? std::min(list.count, kMostPeers) : 0;
      base::ByteWriter writer;
      writer.Write<uint32_t>(vrnTaskType_BT);
      writer.Write<uint32_t>(count);
      for (uint32_t i = 0; i < count; ++i) {
        const base::ByteSpan entry(list.entries + size_t{i} * dunmere::kBtPeerEntrySize,
                                   dunmere::kBtPeerEntrySize);
        // Reads a text of the engine's entry: a 32-bit length, then a fixed field of the given
        // size. For the text at 4, the length is at 4 to 7 and the bytes at 8 to 71, which is why
        // the next field is at 72. A length of 70 in a field of 64 is cut to 64.
        const auto text = [&](size_t length_at, size_t size, size_t units) {
          uint32_t length = 0;
          std::memcpy(&length, entry.data() + length_at, 4);
          const std::string_view bytes(reinterpret_cast<const char*>(entry.data() + length_at + 4),
                                       std::min<size_t>(length, size));
          WriteTextField(writer, base::ToWide(base::FieldText(std::span(bytes))), units);
        };
        // The size of the record with this value included: 52 bytes up to the first text, two
        // texts of 128, one of 16, and 4 zeros make 328. The fixed fields are moved ahead of the
        // texts, unlike in the engine's entry.
        writer.Write<uint32_t>(328);
        writer.WriteBytes(entry.subspan(0, 4));
        writer.WriteBytes(entry.subspan(72, 4));
        writer.WriteZeros(4);
        writer.WriteBytes(entry.subspan(76, 36));
        text(4, 64, 64);
        text(112, 64, 64);
        text(180, 8, 8);
        writer.WriteZeros(4);
      }
      return GiveByteArray(out, writer.bytes());
    }
    case vrnTaskProp_Title:
      return GiveText(out, seed_.title);
    case vrnTaskProp_Publisher:
      return GiveText(out, seed_.publisher);
    case vrnTaskProp_PublisherURL:
      return GiveText(out, seed_.publisher_url);
    case vrnTaskProp_BTUsingResCount:
      return GiveInteger(out, VT_I4, record_.in_use);
    case vrnTaskProp_BTSumResCount:
      return GiveInteger(out, VT_I4, record_.in_all);
    case vrnTaskProp_BTSeedCount:
      return GiveInteger(out, VT_I4, record_.seeds);
    case vrnTaskProp_BTPeerCount:
      return GiveInteger(out, VT_I4, record_.peers);
    case vrnTaskProp_BTAllPeerCount:
      return GiveInteger(out, VT_I4, record_.all_peers);
    case vrnTaskProp_HealthyGrade:
      return GiveInteger(out, VT_I4, record_.health);
    case vrnTaskProp_BTFilesTotalSize:
      return GiveInteger(out, VT_UI8, static_cast<int64_t>(total_size_));
    case vrnTaskProp_BTFilesSelList: {
      if (files_.empty()) return false;
      base::ByteWriter writer;
      writer.Write<uint32_t>(static_cast<uint32_t>(files_.size()));
      // One value for each file in seed order, the same layout that SetClassValue takes back.
      for (const CBTFileEntry& file : files_) writer.Write<uint32_t>(file.selected() ? 1 : 0);
      return GiveByteArray(out, writer.bytes());
    }
    case vrnTaskProp_BTFilesList: {
      if (files_.empty()) return false;
      base::ByteWriter writer;
      writer.Write<uint32_t>(static_cast<uint32_t>(files_.size()));
      writer.WriteBytes(seed_.info_hash);
      WriteTextField(writer, seed_.title, BTSeedInfo::kTitleUnits);
      WriteTextField(writer, seed_.publisher, BTSeedInfo::kPublisherUnits);
      WriteTextField(writer, seed_.publisher_url, BTSeedInfo::kPublisherUrlUnits);
      // The whole form is used and unselected files are included, so the position in this list is
      // the index that the handlers expect.
      for (const CBTFileEntry& file : files_) file.record().AppendTo(writer, true);
      return GiveByteArray(out, writer.bytes());
    }
    case vrnTaskProp_BTTrackerList: {
      if (const VARIANT* stored = FindSlot(id)) {
        const auto urls = ReadTrackerList(*stored);
        // The stored value is handed back as it is, under the same test as TrackersForCreation, so
        // the property shows the list that a creation would use.
        if (urls && !urls->empty()) return CopyValue(out, *stored);
      }
      if (seed_.trackers.empty()) return false;
      base::ByteWriter writer;
      WriteTrackerList(writer, seed_.trackers);
      return GiveByteArray(out, writer.bytes());
    }
  }
  return false;
}

bool CBTTask::SetClassValue(uint32_t id, const VARIANT& value) {
  switch (id) {
    case vrnTaskProp_BTFilesSelList: {
      const auto bytes = ReadByteArray(value, 4);
      if (!bytes) return false;
      base::ByteReader reader(*bytes);
      const auto count = reader.Read<uint32_t>();
      // The list must cover every file: for three files, a count of 3 and three values, 16 bytes
      // in all. The check comes before the loop, so a refused list changes no selection. The
      // engine is not told here; CreateWith reads the selection, and a running task is changed
      // through ResetBTDownloadFile.
      if (count != files_.size() || reader.remaining() / 4 < count) return false;
      for (CBTFileEntry& file : files_) file.set_selected(reader.Read<uint32_t>() != 0);
      return true;
    }
    case vrnTaskProp_BTDownloadOrder: {
      if (!engine_handle_) return false;
      const auto order = OVIX_ENGINE(engine(), set_bt_file_download_order);
      // An empty variant is passed on as a list of no files. A malformed list is refused without
      // reaching the engine.
      if (value.vt == VT_EMPTY) return order(engine_handle_, 0, nullptr) == 0;
      const auto indexes = ReadIndexList(value, files_.size());
      return indexes &&
             order(engine_handle_, static_cast<uint32_t>(indexes->size()), indexes->data()) == 0;
    }
  }
  return false;
}

bool CBTTask::InvokeHandler(vrnTaskHandler handler, const VARIANT& in, VARIANT& out) {
  const auto number = com::IntegerOf(in);
  switch (handler) {
    case vrnTaskHandler_ResetBTDownloadFile: {
      if (!engine_handle_ || !number) return false;
      // The number holds the file index in the upper 32 bits and the selection in the lower.
      // 8589934593 is 2 * 4294967296 + 1, so it selects file 2; 8589934592 deselects it.
      const auto packed = static_cast<uint64_t>(*number);
      const bool flag = static_cast<uint32_t>(packed) != 0;
      const auto index = FileIndex(static_cast<int64_t>(packed >> 32));
      if (!index) return false;
      CBTFileEntry& target = files_[*index];
      // The engine takes the complete list of wanted files, not the difference. With files 0 and 2
      // selected, deselecting 2 sends only 0.
      std::vector<uint32_t> wanted;
      for (const CBTFileEntry& file : files_) {
        const uint32_t at = file.record().index;
        if ((at != *index && file.selected()) || (at == *index && flag)) wanted.push_back(at);
      }
      if (OVIX_ENGINE(engine(), reset_bt_task_need_download_file)(
              engine_handle_, static_cast<uint32_t>(wanted.size()), wanted.data()) != 0) {
        return false;
      }
      // Marked only once the engine took the change, so a refused one sends no final record.
      if (!flag && target.selected()) target.mark_final_report();
      // The report goes out while a file being dropped is still selected. UpdateFileInfo and
      // AppendFileRecord pass over unselected files, so changing the selection first would lose
      // its final record.
      owner().ReportTaskNow(false);
      target.set_selected(flag);
      return true;
    }
    case vrnTaskHandler_GetBTFileCID:
    case vrnTaskHandler_GetBTFileGCID: {
      if (in.vt != VT_I4) return false;
      const auto index = FileIndex(in.lVal);
      if (!index) return false;
      CBTFileEntry& file = files_[*index];
      // With a handle the ids are read afresh; without one, or when that read fails, the texts
      // from an earlier read are used. A file with no id yet gives false.
      if (engine_handle_) file.ReadIds(engine(), engine_handle_);
      const auto& text = handler == vrnTaskHandler_GetBTFileCID ? file.cid() : file.gcid();
      return text && !text->empty() && GiveText(out, *text);
    }
    case vrnTaskHandler_GetPlayURL: {
      if (!engine_handle_ || !number) return false;
      const auto index = FileIndex(*number);
      if (!index) return false;
      const auto url = MakePlayUrl(static_cast<int32_t>(*index), files_[*index].record().path);
      return url && GiveText(out, *url);
    }
    case vrnTaskHandler_BTKivList: {
      if (!engine_handle_ || !number) return false;
      const auto index = FileIndex(*number);
      if (!index) return false;
      // The requested file goes first, even if it is not selected, and the other selected files
      // follow in seed order. With files 0 to 3 selected, a request for 2 gives 2, 0, 1, 3. The
      // stored list is replaced even when the engine refuses it.
      priority_list_.assign(1, *index);
      for (const CBTFileEntry& file : files_)
        if (file.selected() && file.record().index != *index)
          priority_list_.push_back(file.record().index);
      return OVIX_ENGINE(engine(), set_kiv_priority_list)(
                 engine_handle_, static_cast<uint32_t>(priority_list_.size()),
                 priority_list_.data()) == 0;
    }
    default:
      return CDownloadTask::InvokeHandler(handler, in, out);
  }
}

}  // namespace ovix::haulder
