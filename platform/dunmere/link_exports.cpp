// The engine's readers of torrent files and ed2k links, and its eMule server list. The peer tasks
// that use them are elsewhere, so that a build of the engine may carry other ones.

#include <windows.h>

#include <algorithm>
#include <memory>

#include "common/base/bytes.h"
#include "common/base/text.h"
#include "common/interfaces/dunmere.h"
#include "platform/dunmere/ed2k_link.h"
#include "platform/dunmere/engine.h"
#include "platform/dunmere/export_text.h"
#include "platform/dunmere/seed_file.h"
#include "platform/dunmere/seed_reading.h"

using namespace ovix;
using namespace ovix::dunmere;

extern "C" {

// The result is one heap block: the head, then the file entries, then the tracker entries. On
// success the caller owns it and gives it back through release_seed_file_info; on failure *out is
// null.
int32_t parse_seed_file(const char* path, int32_t length, const uint8_t** out) {
  if (!out) return kFailed;
  *out = nullptr;
  const auto seed = ReadSeedFile(WideOf(path, length));
  if (!seed) return kFailed;
  namespace at = seed_record;
  // Two files and one tracker take kSize + 2 * kFileEntrySize + kTrackerEntrySize bytes. The loops
  // below advance by these same steps without a bounds check, so both places must change together.
  const size_t size = at::kSize + seed->files.size() * at::kFileEntrySize +
                      seed->trackers.size() * at::kTrackerEntrySize;
  // The pointer owns the block until the release at the end, so an exception from a text
  // conversion does not leak it.
  auto block = std::make_unique<uint8_t[]>(size);
  uint8_t* record = block.get();
  std::memset(record, 0, size);
  std::memcpy(record + at::kInfoHash, seed->info_hash.data(), seed->info_hash.size());
  PutCountedText(record, at::kTitleLength, at::kTitleSize + 4, AnsiOf(seed->title));
  Put<uint32_t>(record, at::kFileCount, static_cast<uint32_t>(seed->files.size()));
  // The entries follow the head in the same block, which the release frees as one.
  uint8_t* entry = record + at::kSize;
  // These are absolute pointers into the block, valid only until it is released. An empty list
  // gets null, because entry would then point at the trackers or at the end of the block.
  Put<const uint8_t*>(record, at::kFiles, seed->files.empty() ? nullptr : entry);
  for (const SeedFileEntry& file : seed->files) {
    Put<uint64_t>(entry, 0, file.size);
    PutCountedText(entry, 8, at::kFileNameSize + 4, AnsiOf(file.name));
    // The path begins after the 8 bytes of size and the name's 4 + kFileNameSize bytes.
    PutCountedText(entry, 8 + 4 + at::kFileNameSize, at::kFilePathSize + 4, AnsiOf(file.path));
    entry += at::kFileEntrySize;
  }
  Put<uint32_t>(record, at::kTrackerCount, static_cast<uint32_t>(seed->trackers.size()));
  // The file loop has left entry just past the last file, which is where the trackers begin, so
  // this must stay after that loop.
  Put<const uint8_t*>(record, at::kTrackers, seed->trackers.empty() ? nullptr : entry);
  for (const std::string& tracker : seed->trackers) {
    PutCountedText(entry, 0, at::kTrackerEntrySize, AnsiOf(tracker));
    entry += at::kTrackerEntrySize;
  }
  PutCountedText(record, at::kPublisherLength, at::kPublisherSize + 4, AnsiOf(seed->publisher));
  PutCountedText(record, at::kPublisherUrlLength, at::kPublisherUrlSize + 4,
                 AnsiOf(seed->publisher_url));
  *out = block.release();
  return kOk;
}

// Frees with the array form that matches the allocation in parse_seed_file, so only its records
// may come here. Null does nothing.
int32_t release_seed_file_info(const uint8_t* record) {
  std::unique_ptr<const uint8_t[]> owned(record);
  return kOk;
}

// The caller provides kEd2kRecordSize bytes. They are cleared only after the link has been read,
// so a refused link leaves them as they were.
int32_t parse_ed2k_url(const char* text, int32_t length, void* out) {
  const auto file = ReadEd2kLink(TextOf(text, length));
  if (!file || !out) return kNotParsed;
  auto* record = static_cast<uint8_t*>(out);
  std::memset(record, 0, kEd2kRecordSize);
  Put<uint64_t>(record, ed2k_record::kSize, file->size);
  PutText(record, ed2k_record::kName, ed2k_record::kNameSize, file->name);
  std::memcpy(record + ed2k_record::kHash, file->hash.data(), file->hash.size());
  return kParsed;
}

int32_t parse_ed2k_server_url(const char* text, int32_t length, char* host, int32_t host_size,
                              int32_t* host_length, int32_t* port) {
  const auto server = ParseEd2kServerLink(TextOf(text, length));
  if (!server || !host || !host_length || !port) return kNotParsed;
  // The size goes in as the room in host and comes out as GiveText leaves it. The length and port
  // are written only on success.
  int32_t size = host_size;
  if (GiveText(server->host, host, &size) != kOk) return kNotParsed;
  *host_length = size;
  *port = server->port;
  return kParsed;
}

int32_t get_emule_server_count() {
  return static_cast<int32_t>(Engine::Instance().servers().servers().size());
}

// Each record: u32 id, 128 bytes of name, 20 of "host:port", 256 of description, then the
// counts that a connected server would give (none here), and the priority at 440.
int32_t get_emule_server_list(void* out, int32_t count) {
  // A negative count must be refused before the cast below: -1 would become a huge size_t and lift
  // the limit on what is written.
  if (!out || count <= 0) return 0;
  const auto servers = Engine::Instance().servers().servers();
  // With 5 servers and room for 3, three records are written and 3 is returned.
  const size_t filled = std::min(servers.size(), static_cast<size_t>(count));
  auto* record = static_cast<uint8_t*>(out);
  for (size_t i = 0; i < filled; ++i, record += kEmuleServerRecordSize) {
    const ServerList::Server& server = servers[i];
    // Clears what is not set below, such as bytes 408 to 439, where the description ends and the
    // priority has not begun.
    std::memset(record, 0, kEmuleServerRecordSize);
    Put<uint32_t>(record, 0, server.id);
    PutText(record, 4, 128, server.name);
    PutText(record, 132, 20, server.address.host + ":" + std::to_string(server.address.port));
    PutText(record, 152, 256, FormatServerLink(server.address));
    Put<uint32_t>(record, 440, server.priority);
  }
  return static_cast<int32_t>(filled);
}

int32_t add_emule_server(const char* host, int32_t port, const char* name) {
  // The port is checked before it is narrowed to 16 bits, where 65537 would turn into 1.
  if (!host || port <= 0 || port > 65535) return 0;
  return static_cast<int32_t>(Engine::Instance().servers().Add(
      {std::string(host), static_cast<uint16_t>(port)}, name ? std::string(name) : std::string()));
}

// The server is added with an empty name; a null or unreadable link gives 0.
int32_t add_emule_server_byLink(const char* link) {
  const auto server = link ? ParseEd2kServerLink(link) : std::nullopt;
  return server ? static_cast<int32_t>(Engine::Instance().servers().Add(*server, {})) : 0;
}

int32_t delete_emule_server(int32_t id) {
  return Engine::Instance().servers().Remove(static_cast<uint32_t>(id)) ? 1 : 0;
}

int32_t get_ed2k_server_link(int32_t id, char* buffer, int32_t size) {
  const auto server = Engine::Instance().servers().Find(static_cast<uint32_t>(id));
  if (!server) return 0;
  // GiveText changes only the local copy of size, so the caller learns no length, just 1 or 0.
  return GiveText(FormatServerLink(server->address), buffer, &size) == kOk ? 1 : 0;
}

// The first number names the server, the second is its priority.
int32_t set_emule_server_priority(uint32_t id, uint32_t priority) {
  // Answers with kOk or kFailed, unlike the add and delete calls above.
  return Engine::Instance().servers().SetPriority(id, priority) ? kOk : kFailed;
}

// Without the eMule network no server is ever connected: connecting fails, and there is nothing
// to end.
int32_t connect_emule_server(int32_t) {
  return 0;
}

int32_t stop_emule_server() {
  return 1;
}

}  // extern "C"

OVIX_CHECK_SIGNATURE(parse_seed_file)
OVIX_CHECK_SIGNATURE(release_seed_file_info)
OVIX_CHECK_SIGNATURE(parse_ed2k_url)
OVIX_CHECK_SIGNATURE(parse_ed2k_server_url)
OVIX_CHECK_SIGNATURE(get_emule_server_count)
OVIX_CHECK_SIGNATURE(get_emule_server_list)
OVIX_CHECK_SIGNATURE(add_emule_server)
OVIX_CHECK_SIGNATURE(add_emule_server_byLink)
OVIX_CHECK_SIGNATURE(delete_emule_server)
OVIX_CHECK_SIGNATURE(get_ed2k_server_link)
OVIX_CHECK_SIGNATURE(set_emule_server_priority)
OVIX_CHECK_SIGNATURE(connect_emule_server)
OVIX_CHECK_SIGNATURE(stop_emule_server)
