#pragma once

#include <array>
#include <string>
#include <vector>

// The rows of the catalogue databases, as the channel-list window shows them.
namespace ovix::marlet {

struct ChannelInfo {
  int channel_id = 0;
  std::wstring name;
  std::vector<int> movie_ids;
};

struct MovieTypeEntry {
  int channel_id = 0;
  std::wstring name;
};

struct MovieTypeInfo {
  int type_no = 0;
  std::wstring name;
  std::vector<MovieTypeEntry> entries;
};

// The 19 columns of a movie row: six numbers, then thirteen texts.
struct MovieInfo {
  static constexpr int kNumberColumns = 6;
  static constexpr int kTextColumns = 13;

  int channel_id = 0;
  std::array<int, kNumberColumns> numbers{};
  std::array<std::wstring, kTextColumns> texts;

  int movie_id() const { return numbers[0]; }
  // The number the trees show in their second column.
  int listed_number() const { return numbers[2]; }
  int picture_format() const { return numbers[3]; }
  const std::wstring& name() const { return texts[0]; }
  const std::wstring& director() const { return texts[1]; }
  const std::wstring& actors() const { return texts[2]; }
  const std::wstring& description() const { return texts[5]; }
};

// A playable part of a movie: four numbers, then name, a text, the url and a text.
struct MovieSubInfo {
  std::array<int, 4> numbers{};
  std::array<std::wstring, 4> texts;

  int movie_id() const { return numbers[0]; }
  int sub_id() const { return numbers[1]; }
  const std::wstring& name() const { return texts[0]; }
  const std::wstring& url() const { return texts[2]; }
};

// A radio station: column 0 is its name, column 4 its url.
struct RadioInfo {
  std::array<std::wstring, 6> texts;

  void Reset() { texts = {}; }
  const std::wstring& name() const { return texts[0]; }
  const std::wstring& url() const { return texts[4]; }
};

}  // namespace ovix::marlet
