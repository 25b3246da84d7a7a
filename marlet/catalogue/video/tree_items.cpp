#include "marlet/catalogue/video/tree_items.h"

#include "common/base/format.h"

namespace ovix::marlet {
namespace {

TreeRow SubItemRow(const MovieSubInfo& sub) {
  auto data = std::make_unique<TreeItemData>(TreeItemData{.kind = TreeItemKind::kSubItem});
  data->sub = std::make_unique<MovieSubInfo>(sub);
  return {sub.name(), L"", std::move(data)};
}

TreeRow EntryRow(const MovieTypeEntry& entry) {
  return {entry.name, L"",
          std::make_unique<TreeItemData>(
              TreeItemData{.kind = TreeItemKind::kTypeEntry, .entry = &entry})};
}

}  // namespace

TreeRow ChannelRow(const ChannelInfo& channel) {
  return {channel.name, L"",
          std::make_unique<TreeItemData>(
              TreeItemData{.kind = TreeItemKind::kChannel, .channel = &channel})};
}

TreeRow MovieTypeRow(const MovieTypeInfo& type) {
  return {type.name, L"",
          std::make_unique<TreeItemData>(
              TreeItemData{.kind = TreeItemKind::kMovieType, .type = &type})};
}

TreeRow MovieRow(const MovieInfo& movie) {
  auto data = std::make_unique<TreeItemData>(TreeItemData{.kind = TreeItemKind::kMovie});
  data->movie = std::make_unique<MovieInfo>(movie);
  return {movie.name(), base::Format(L"%d", movie.listed_number()), std::move(data)};
}

std::vector<TreeRow> ChildRows(const TreeItemData& item, CVideoChannel& catalogue) {
  std::vector<TreeRow> rows;
  switch (item.kind) {
    case TreeItemKind::kChannel: {
      std::vector<MovieInfo> movies;
      catalogue.GetMovieInfoList(item.channel->channel_id, item.channel->movie_ids, &movies);
      for (const MovieInfo& movie : movies) rows.push_back(MovieRow(movie));
      break;
    }
    case TreeItemKind::kMovieType:
      for (const MovieTypeEntry& entry : item.type->entries) rows.push_back(EntryRow(entry));
      break;
    case TreeItemKind::kTypeEntry: {
      std::vector<MovieInfo> movies;
      catalogue.GetMovieInfoListByType(item.entry->channel_id, &movies);
      for (const MovieInfo& movie : movies) rows.push_back(MovieRow(movie));
      break;
    }
    case TreeItemKind::kMovie: {
      std::vector<MovieSubInfo> subs;
      catalogue.GetSubInfoList(item.movie->channel_id, item.movie->movie_id(), &subs);
      for (const MovieSubInfo& sub : subs) rows.push_back(SubItemRow(sub));
      break;
    }
    case TreeItemKind::kSubItem:
      break;
  }
  return rows;
}

}  // namespace ovix::marlet
