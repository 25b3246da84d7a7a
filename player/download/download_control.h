#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/com/ptr.h"
#include "common/interfaces/kivctrl.h"
#include "player/playback/play_item.h"

namespace ovix::player {

// The download control KivCtrl as the player uses it: the local play url of an online item, the
// item's download progress, the play position, and the next item downloaded ahead.
class DownloadControl {
 public:
  using Log = std::function<void(std::string_view)>;

  explicit DownloadControl(Log log) : log_(std::move(log)) {}

  // Made once at start-up, in process; false when neither of its interfaces can be had.
  bool Create();
  void Release() { control_.reset(); }
  explicit operator bool() const { return static_cast<bool>(control_); }

  // Whether an item of that kind is played through the control rather than by its own url.
  static bool Downloads(MediaFrom kind);

  // The url to play for an online item, or nothing; a failed call counts as no url.
  std::optional<std::wstring> PlayUrl(MediaFrom kind, const std::wstring& url);
  // The text for the last failure of `PlayUrl`: "下载失败（reason）。", or empty when the control
  // gives no text.
  std::wstring ErrorText();

  // The current item's download, 0 to 10000.
  int Progress();
  void PutPlayPosition(int seconds);
  // Downloads the row's item ahead: a video by its url, a music video by `DownURL2`.
  void PreDownload(MediaFrom kind, const std::wstring& url);

 private:
  HRESULT PutText(const wchar_t* name, const wchar_t* text);
  HRESULT PutInteger(const wchar_t* name, int value);

  Log log_;
  // Either interface; both have one table.
  com::Ptr<IKivCtrl> control_;
};

}  // namespace ovix::player
