#pragma once

#include <memory>
#include <string>
#include <vector>

#include "marlet/catalogue/data/video_channel.h"

// What the rows of the channel tree and the search tree show, and what expanding one adds.
namespace ovix::marlet {

enum class TreeItemKind { kChannel = 0, kMovieType = 1, kTypeEntry = 2, kMovie = 3, kSubItem = 4 };

// The record behind a row. Channels, types and entries point into the lists of the last tree
// load, which live until the next; movies and sub-items own a copy.
struct TreeItemData {
  TreeItemKind kind;
  const ChannelInfo* channel = nullptr;
  const MovieTypeInfo* type = nullptr;
  const MovieTypeEntry* entry = nullptr;
  std::unique_ptr<MovieInfo> movie;
  std::unique_ptr<MovieSubInfo> sub;

  bool can_expand() const { return kind != TreeItemKind::kSubItem; }
};

struct TreeRow {
  std::wstring text;
  // The second column: a movie's listed number.
  std::wstring second;
  std::unique_ptr<TreeItemData> data;
};

TreeRow ChannelRow(const ChannelInfo& channel);
TreeRow MovieTypeRow(const MovieTypeInfo& type);
TreeRow MovieRow(const MovieInfo& movie);

// The rows that expanding `item` adds, in order. A channel's movies come from one query.
std::vector<TreeRow> ChildRows(const TreeItemData& item, CVideoChannel& catalogue);

}  // namespace ovix::marlet
