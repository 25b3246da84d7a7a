#pragma once

#include <windows.h>

#include <oaidl.h>

#include <cstdint>
#include <string>

#include "common/interfaces/haulder.h"
#include "haulder/engine/download_engine.h"
#include "haulder/tasks/entry_text.h"

namespace ovix::haulder {

// What a task entry asks for: a URL download, a torrent file or an ed2k link, with the file name
// that it gives. Built, read and thrown away.
struct TaskEntryParser {
  TaskEntryParser(const VARIANT& entry, const DownloadEngineTable* engine);

  // The address that the engine receives: a wrapped link's inner URL, else the entry itself.
  const std::wstring& url() const { return is_quillon_link ? inner_url : entry_text; }

  std::wstring entry_text;
  std::wstring inner_url;
  vrnTaskType entry_type = vrnTaskType_Unknown;
  bool is_quillon_link = false;
  std::wstring file_name;
  std::wstring hash_text;
  uint64_t file_size = 0;

 private:
  void Parse(const VARIANT& entry, const DownloadEngineTable* engine);
};

}  // namespace ovix::haulder
