#pragma once

#include <windows.h>

#include <string_view>

#include "player/app/marlet_bridge.h"
#include "player/playback/play_item.h"

namespace ovix::player {

// The data center's keys of the player's values. Marlet reports 8703 and 8704 itself.
enum StatKeyId : int {
  PSKEY_VERSION = 8001,
  PSKEY_STARTFROM = 8002,
  PSKEY_ONLINETIME = 8003,
  PSKEY_PLAYTIME = 8004,
  PSKEY_LYRICTIME = 8005,
  PSKEY_CLOSETIME = 8006,
  PSKEY_EXITTIME = 8007,
  PSKEY_MEDIAFROM = 8008,
  PSKEY_OPENTIME = 8009,
  PSKEY_OPENFROM = 8010,
  PSKEY_INSTALLFROM = 8011,
  PSKEY_PLAYURL = 8700,
  PSKEY_PLAYCID = 8701,
  PSKEY_PLAYFAILED = 8702,
  PSKEY_PLAYNAME = 8705,
};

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
  // Each value is logged with its own line, a format of the one value.
  void Integer(StatKeyId key, const char* log_format, int value);
  // Cut to `limit` bytes, by whole characters.
  void Text(StatKeyId key, const char* log_format, std::string_view text, size_t limit);
  int SecondsSince(DWORD tick) const { return int((ticks_() - tick) / 1000); }

  MarletBridge& marlet_;
  TickSource ticks_;
  DWORD start_tick_;
  DWORD play_tick_;
};

}  // namespace ovix::player
