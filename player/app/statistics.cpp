#include "player/app/statistics.h"

#include <ctime>
#include <string>

#include "common/base/format.h"
#include "common/base/text.h"
#include "player/download/codec_update.h"

namespace ovix::player {
namespace {

constexpr size_t kLongestText = 253;
// A failure's text is formatted into 256 bytes.
constexpr size_t kLongestFailure = 255;

}  // namespace

void Statistics::Start(int version, int origin) {
  start_tick_ = ticks_();
  Integer(PSKEY_VERSION, "OVIX: PSKEY_VERSION - %d", version);
  Integer(PSKEY_STARTFROM, "OVIX: PSKEY_STARTFROM - %d", origin);
}

void Statistics::Exit() {
  Integer(PSKEY_ONLINETIME, "OVIX: PSKEY_ONLINETIME - %d", SecondsSince(start_tick_));
  Integer(PSKEY_EXITTIME, "OVIX: PSKEY_EXITTIME - %d", int(std::time(nullptr)));
}

void Statistics::Play(const PlayItem& item) {
  play_tick_ = ticks_();
  Text(PSKEY_PLAYURL, "OVIX: PSKEY_PLAYURL - %s", base::FieldText(item.url), kLongestText);
  Text(PSKEY_PLAYCID, "OVIX: PSKEY_PLAYCID - %s", base::FieldText(item.content_id), kLongestText);
  Text(PSKEY_PLAYNAME, "OVIX: PSKEY_PLAYNAME - %s", base::FieldText(item.display_name),
       kLongestText);
  Integer(PSKEY_MEDIAFROM, "OVIX: PSKEY_MEDIAFROM - %d", int(item.media_from));
}

void Statistics::OpenFrom(int open_from) {
  Integer(PSKEY_OPENFROM, "OVIX: PSKEY_OPENFROM - %d", open_from);
}

void Statistics::InstallFrom(int install_from) {
  Integer(PSKEY_INSTALLFROM, "OVIX: PSKEY_INSTALLFROM - %d", install_from);
}

void Statistics::Close() {
  Integer(PSKEY_PLAYTIME, "OVIX: PSKEY_PLAYTIME - %d", SecondsSince(play_tick_));
  Integer(PSKEY_CLOSETIME, "OVIX: PSKEY_CLOSETIME - %d", int(std::time(nullptr)));
}

void Statistics::PlaybackStarted() {
  Integer(PSKEY_OPENTIME, "OVIX: PSKEY_OPENTIME - %d", SecondsSince(play_tick_));
}

void Statistics::LyricShown() {
  Integer(PSKEY_LYRICTIME, "OVIX: PSKEY_LYRICTIME - %d", SecondsSince(play_tick_));
}

void Statistics::PlayFailed(std::string_view error) {
  Text(PSKEY_PLAYFAILED, "OVIX: PSKEY_PLAYFAILED - %s", "Play failed: " + std::string(error),
       kLongestFailure);
}

void Statistics::MissingCodec(int kind) {
  Text(PSKEY_PLAYFAILED, "OVIX: PSKEY_PLAYFAILED - %s",
       "Miss codec: " + std::string(CodecKindName(kind).value_or("")), kLongestFailure);
}

void Statistics::Integer(StatKeyId key, const char* log_format, int value) {
  marlet_.Log(base::Format(log_format, value));
  marlet_.SetStatInteger(key, value);
}

void Statistics::Text(StatKeyId key, const char* log_format, std::string_view text, size_t limit) {
  const std::string cut(base::CutText(text, limit));
  marlet_.Log(base::Format(log_format, cut));
  marlet_.SetStatText(key, cut);
}

}  // namespace ovix::player
