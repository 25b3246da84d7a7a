#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/base/handle.h"
#include "common/xml/document.h"

namespace ovix::seekra {

// One XML file of the content cache, kept loaded and reloaded when another writer has changed it.
// All processes of the suite share the file; a change goes to the disk whole, through a sibling
// file, so a reader never sees half of it.
class CacheFile {
 public:
  CacheFile(std::wstring path, std::wstring root_name);

  const std::wstring& path() const { return path_; }
  // Missing only when no document could be made.
  xml::Node root() const { return document_.root(); }

  // Reloads the file if it changed since this object last read or wrote it. A missing or
  // malformed file becomes an empty document; one that cannot be read now keeps what is in
  // memory. True when the document was replaced. Nothing is written.
  bool Refresh();

  // Writes the document in place of a missing or malformed file, unless another writer has
  // replaced that file since. Under the cache lock. True when the file was written.
  bool RepairIfDamaged();

  // False when the file could not be written; the document keeps the change.
  bool Save();

 private:
  struct Stamp {
    uint64_t write_time = 0;
    uint64_t size = 0;
    bool operator==(const Stamp&) const = default;
  };
  std::optional<Stamp> StampOfFile() const;
  bool StartEmpty();

  std::wstring path_;
  std::wstring root_name_;
  xml::Document document_;
  // The file as this object last read or wrote it; none before the first load.
  std::optional<Stamp> stamp_;
  bool loaded_ = false;
  // Set while the document stands for a file that was missing (none) or malformed.
  std::optional<std::optional<Stamp>> damaged_;
};

// The named mutex that serialises changes of the cache files between processes. An abandoned
// mutex counts as acquired.
class CacheLock {
 public:
  CacheLock();
  ~CacheLock();
  CacheLock(const CacheLock&) = delete;
  CacheLock& operator=(const CacheLock&) = delete;

  bool acquired() const { return acquired_; }

 private:
  base::UniqueHandle mutex_;
  bool acquired_ = false;
};

}  // namespace ovix::seekra
