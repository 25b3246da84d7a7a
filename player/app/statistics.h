#pragma once

#include <windows.h>

#include <string_view>

#include "player/app/marlet_bridge.h"
#include "player/playback/play_item.h"

namespace ovix::player {

// The usage values the player hands to Marlet's data center, each logged as it goes. Durations are
// whole seconds of the tick count.
class Statistics {
 public:
  // Milliseconds, as GetTickCount counts them.
  using TickSource = DWORD(WINAPI*)();

  explicit Statistics(MarletBridge& marlet, TickSource ticks = &GetTickCount)
      : marlet_(marlet), ticks_(ticks), start_tick_(ticks()), play_tick_(ticks()) {}

  // `version` is the last number of the program's file version; `origin` 2 with a command line,
  // 1 without.
  void Start(int version, int origin);
  void Exit();
  void Play(const PlayItem& item);
  void OpenFrom(int open_from);
  void InstallFrom(int install_from);
  // The events of one item after its play event; each counts from that event.
  void Close();
  void PlaybackStarted();
  void LyricShown();
  // `error` is the text shown for the failure.
  void PlayFailed(std::string_view error);
  // `kind` as the missing-codec event gives it.
  void MissingCodec(int kind);

 private:
  void Integer(int key, const char* name, int value);
  // Cut to `limit` bytes, by whole characters.
  void Text(int key, const char* name, std::string_view text, size_t limit);
  int SecondsSince(DWORD tick) const { return int((ticks_() - tick) / 1000); }

  MarletBridge& marlet_;
  TickSource ticks_;
  DWORD start_tick_;
  DWORD play_tick_;
};

}  // namespace ovix::player
