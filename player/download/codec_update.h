#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/base/worker.h"

// The codec road: a missing codec is offered, downloaded through Marlet's codec exports, checked,
// installed, and the item reopened.
namespace ovix::player {

// What the codec update asks of Marlet's codec exports and of the machine, so that a test can
// play them. Every method may be called from the update thread.
class CodecHost {
 public:
  virtual ~CodecHost() = default;

  virtual void Log(std::string_view line) = 0;
  // The version in the server's codec list, or -1 when the list cannot be had.
  virtual int ServerVersion(const char* kind_name) = 0;
  // The installed version, from the registry value of that name; 0 when missing.
  virtual int LocalVersion(const wchar_t* value_name) = 0;
  // 1 when the download was requested.
  virtual int CreateTask(const char* kind_name) = 0;
  // 0 to 10000, or negative when no codec can be had.
  virtual int Progress() = 0;
  // The checked installer's path; empty when there is none.
  virtual std::wstring InstallerPath() = 0;
  virtual void CancelTask() = 0;
};

// The name that Marlet knows a kind of `OnMissCodec` by, and the registry value that holds its
// installed version; nothing for a kind outside 1 to 6.
std::optional<const char*> CodecKindName(int kind);
std::optional<const wchar_t*> CodecVersionValue(int kind);

// True when the codec is installed, or is not to be installed because the server's version cannot
// be had.
bool CheckCodecInstallStatus(int kind, CodecHost& host);

// How far an update has come, as the update thread posts it to the window.
enum class CodecStep : WPARAM {
  kDownloading = 1,
  kNotFound,
  kClose,
  kInstalling,
  kInstallFailed,
  kInstalled,
};

// The one codec update of the player. The update thread touches only the host and posted
// messages: each step goes to `window` as `message` with wParam = the update's serial and lParam =
// step | percent << 8; the window's thread shows the texts, so a step posted by an update that was
// cancelled meanwhile is known by its serial and dropped.
class CodecUpdate {
 public:
  CodecUpdate(std::shared_ptr<CodecHost> host, HWND window, UINT message)
      : host_(std::move(host)), window_(window), message_(message) {}
  CodecUpdate(const CodecUpdate&) = delete;
  CodecUpdate& operator=(const CodecUpdate&) = delete;
  ~CodecUpdate() { Cancel(); }

  enum class Offer {
    // The download runs.
    kStarted,
    // Nothing more happens; the item stays closed without a word.
    kEnded,
    // The open fails with the code in `failure`.
    kFailed,
  };
  struct OfferResult {
    Offer offer;
    int failure = 0;
  };

  // After `OnMissCodec` of the main player, which has stopped. `reopen`: this open is the one after
  // an install. `ask` puts the question to the user and answers whether the user agreed.
  OfferResult OfferCodecInstall(int kind, bool reopen, const std::function<bool()>& ask);

  // Stops a running update: its task is cancelled and its thread ends without another step.
  void CancelCodecUpdate();
  bool running() const { return worker_.running(); }

  // Whether a posted step or reopen comes from the update that runs now.
  bool IsCurrent(WPARAM serial) const { return serial == serial_; }

  static CodecStep StepOf(LPARAM lparam) { return CodecStep(lparam & 0xFF); }
  static int PercentOf(LPARAM lparam) { return int(lparam >> 8 & 0xFF); }
  // The text of a step for the information lines; empty for one that shows nothing.
  static std::wstring TextOf(CodecStep step, int percent);

 private:
  void Cancel();

  std::shared_ptr<CodecHost> host_;
  HWND window_;
  UINT message_;
  WPARAM serial_ = 0;
  base::Worker worker_;
};

// The reopen that a finished install posts, with the update's serial in wParam.
inline constexpr UINT WM_CODEC_INSTALLED = 3003;
// The steps of the update thread, as above.
inline constexpr UINT WM_CODEC_UPDATE_STEP = WM_APP + 0x108;
// The player restarts itself once a reopen after an install has failed, outside the events of the
// player control that reported the failure.
inline constexpr UINT WM_RESTART_AFTER_CODEC = WM_APP + 0x109;

}  // namespace ovix::player
