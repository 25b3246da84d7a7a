#include "player/app/statistics.h"

#include <ctime>
#include <string>

#include "common/base/format.h"
#include "common/base/text.h"
#include "player/playback/codec_kind.h"

namespace ovix::player {
namespace {

constexpr size_t kLongestText = 253;
// A failure's text is formatted into 256 bytes.
constexpr size_t kLongestFailure = 255;

}  // namespace

void Statistics::Start(int version, int origin) {
  start_tick_ = ticks_();
  Integer(8001, "PSKEY_VERSION", version);
  Integer(8002, "PSKEY_STARTFROM", origin);
}

void Statistics::Exit() {
  Integer(8003, "PSKEY_ONLINETIME", SecondsSince(start_tick_));
  Integer(8007, "PSKEY_EXITTIME", int(std::time(nullptr)));
}

void Statistics::Play(const PlayItem& item) {
  play_tick_ = ticks_();
  Text(8700, "PSKEY_PLAYURL", base::FieldText(item.url), kLongestText);
  Text(8701, "PSKEY_PLAYCID", base::FieldText(item.content_id), kLongestText);
  Text(8705, "PSKEY_PLAYNAME", base::FieldText(item.display_name), kLongestText);
  Integer(8008, "PSKEY_MEDIAFROM", int(item.media_from));
}

void Statistics::OpenFrom(int open_from) {
  Integer(8010, "PSKEY_OPENFROM", open_from);
}

void Statistics::InstallFrom(int install_from) {
  Integer(8011, "PSKEY_INSTALLFROM", install_from);
}

void Statistics::Close() {
  Integer(8004, "PSKEY_PLAYTIME", SecondsSince(play_tick_));
  Integer(8006, "PSKEY_CLOSETIME", int(std::time(nullptr)));
}

void Statistics::PlaybackStarted() {
  Integer(8009, "PSKEY_OPENTIME", SecondsSince(play_tick_));
}

void Statistics::LyricShown() {
  Integer(8005, "PSKEY_LYRICTIME", SecondsSince(play_tick_));
}

void Statistics::PlayFailed(std::string_view error) {
  Text(8702, "PSKEY_PLAYFAILED", "Play failed: " + std::string(error), kLongestFailure);
}

void Statistics::MissingCodec(int kind) {
  const char* name = CodecKindName(kind);
  Text(8702, "PSKEY_PLAYFAILED", "Miss codec: " + std::string(name ? name : ""), kLongestFailure);
}

void Statistics::Integer(int key, const char* name, int value) {
  marlet_.Log(base::Format("OVIX: %s - %d", name, value));
  marlet_.SetStatInteger(key, value);
}

void Statistics::Text(int key, const char* name, std::string_view text, size_t limit) {
  const std::string cut(base::CutText(text, limit));
  marlet_.Log(base::Format("OVIX: %s - %s", name, cut.c_str()));
  marlet_.SetStatText(key, cut);
}

}  // namespace ovix::player
