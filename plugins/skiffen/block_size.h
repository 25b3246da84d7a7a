#pragma once

#include <cstdint>

// A file travels in blocks, each verified by its SHA-1 once it is written. Larger files get larger
// blocks, so that the count of hash queries stays small.
namespace ovix::skiffen {

constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = 1024 * kKiB;
constexpr uint64_t kGiB = 1024 * kMiB;

constexpr uint64_t calc_block_size(uint64_t file_size) {
  if (file_size < 256 * kKiB) return file_size;
  if (file_size >= 4 * kGiB) return 2 * kMiB;
  if (file_size <= 128 * kMiB) return 256 * kKiB;
  if (file_size <= 256 * kMiB) return 512 * kKiB;
  if (file_size <= 512 * kMiB) return 1 * kMiB;
  return 2 * kMiB;
}

// Rounded up; an empty file has none.
constexpr uint64_t calc_block_count(uint64_t file_size) {
  const uint64_t block_size = calc_block_size(file_size);
  return block_size == 0 ? 0 : (file_size + block_size - 1) / block_size;
}

}  // namespace ovix::skiffen
