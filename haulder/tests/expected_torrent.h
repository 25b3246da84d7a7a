/*
 * Turns the `key=value` lines of a text fixture into a struct of wide strings, for tests to
 * compare a torrent reader's results with.
 */
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/base/text.h"
#include "tests/support/files.h"

namespace ovix::haulder::test {

// What the build's own reader found in the torrent that mktorrent made (`album.expected`).
struct ExpectedTorrent {
  std::wstring hash;
  std::wstring title;
  // Size and path inside the torrent.
  std::vector<std::pair<uint64_t, std::wstring>> files;
  std::vector<std::wstring> trackers;
};

inline ExpectedTorrent ReadExpectedTorrent() {
  ExpectedTorrent torrent;
  std::istringstream text(ovix::test::ReadWholeFile(ovix::test::FixturePath(L"album.expected")));
  for (std::string line; std::getline(text, line);) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    const std::wstring value = base::FromUtf8(line.substr(equals + 1));
    if (key == "hash") torrent.hash = value;
    if (key == "title") torrent.title = value;
    if (key == "tracker") torrent.trackers.push_back(value);
    if (key == "file") {
      const size_t bar = value.find(L'|');
      // The value is `size|path`: `7|a.mp3` gives the pair 7 and `a.mp3`. A size that does not
      // start with a number makes stoull throw.
      torrent.files.emplace_back(std::stoull(value.substr(0, bar)), value.substr(bar + 1));
    }
  }
  return torrent;
}

}  // namespace ovix::haulder::test
