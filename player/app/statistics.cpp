#include "player/app/statistics.h"

#include <ctime>
#include <string>

#include "common/base/format.h"
#include "common/base/text.h"

namespace ovix::player {
namespace {

constexpr size_t kLongestText = 253;

}  // namespace

void Statistics::Start(int version, int origin) {
  start_tick_ = GetTickCount();
  Integer(8001, "PSKEY_VERSION", version);
  Integer(8002, "PSKEY_STARTFROM", origin);
}

void Statistics::Exit() {
  Integer(8003, "PSKEY_ONLINETIME", SecondsSince(start_tick_));
  Integer(8007, "PSKEY_EXITTIME", int(std::time(nullptr)));
}

void Statistics::Play(const PlayItem& item) {
  play_tick_ = GetTickCount();
  Text(8700, "PSKEY_PLAYURL", base::FieldText(item.url));
  Text(8701, "PSKEY_PLAYCID", base::FieldText(item.content_id));
  Text(8705, "PSKEY_PLAYNAME", base::FieldText(item.display_name));
  Integer(8008, "PSKEY_MEDIAFROM", int(item.media_from));
}

void Statistics::OpenFrom(int open_from) {
  Integer(8010, "PSKEY_OPENFROM", open_from);
}

void Statistics::InstallFrom(int install_from) {
  Integer(8011, "PSKEY_INSTALLFROM", install_from);
}

void Statistics::Integer(int key, const char* name, int value) {
  marlet_.Log(base::Format("OVIX: %s - %d", name, value));
  marlet_.SetStatInteger(key, value);
}

void Statistics::Text(int key, const char* name, std::string_view text) {
  const std::string cut(text.substr(0, kLongestText));
  marlet_.Log(base::Format("OVIX: %s - %s", name, cut.c_str()));
  marlet_.SetStatText(key, cut);
}

}  // namespace ovix::player
