#pragma once

#include <windows.h>

#include <dshow.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/base/worker.h"
#include "common/com/ptr.h"
#include "platform/tembrox/download.h"
#include "platform/tembrox/media_family.h"
#include "platform/tembrox/remuxed_file.h"

// The DirectShow headers leave these out.
__CRT_UUID_DECL(IMediaEventEx, 0x56a868c0, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7,
                0x70)
__CRT_UUID_DECL(IBasicAudio, 0x56a868b3, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7,
                0x70)
__CRT_UUID_DECL(IBasicVideo, 0x56a868b5, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7,
                0x70)
__CRT_UUID_DECL(IVideoWindow, 0x56a868b4, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7,
                0x70)

namespace ovix::tembrox {

// The reasons that the control reports, as its last error.
enum class PlayError : LONG {
  kNone = 0,
  kUnknown = 1,
  kFileMissing = 2,
  kInvalidFormat = 3,
  kOpenFailed = 4,
  kPlayFailed = 5,
  kProtected = 6,
  kMissingCodec = 7,
  kNetwork = 8,
  kCreateFailed = 9,
  kRenderFailed = 10,
  kModuleMissing = 11,
};

struct BuildResult {
  PlayError error = PlayError::kNone;
  CodecKind missing_codec = CodecKind::kNone;
};

// How a failed build of a graph reads to the user.
BuildResult ClassifyRenderFailure(HRESULT result, bool file_exists);

bool HasSoundDevice();

// An item's DirectShow graph. It is made on the control's thread, so that the video renderer's
// window belongs to that thread, and built by `Build` on a worker; every other method belongs to
// the control's thread and is called only after the build has succeeded. One graph serves item
// after item: the system's renderers keep a thread and memory of every one made that has played,
// so a graph keeps the renderers that its item used and hands them to the next build.
class MediaGraph {
 public:
  // Null when DirectShow cannot make a graph.
  static std::shared_ptr<MediaGraph> Create();

  // Empties the graph for the next build, on the control's thread once no worker builds it any
  // more: everything but its renderers goes, and the events of the item before are dropped.
  void Reset();

  // Both run on a worker: they may take long, and they are never waited for.
  BuildResult Build(const std::wstring& source);
  BuildResult BuildFromHttp(const std::wstring& url);

  // Keeps the program stream that a transport stream was rewritten into for as long as the item
  // plays it; on the worker, before the build.
  void Hold(std::unique_ptr<RemuxedFile> file);

  // The graph's events arrive at `window` as `message`.
  void NotifyTo(HWND window, UINT message);
  // The picture goes into `owner`, whose messages also receive the picture's mouse and keys.
  void ShowIn(HWND owner);
  void Hide();
  // Hides the picture but leaves its window in the owner, where the next item shows.
  void Park();

  bool Run();
  bool Pause();
  void Stop();
  // Stops for good: also a download that a parser waits for.
  void Close();

  // 0 to 100; always 100 for a file.
  int BufferedPercent() const;
  // What the download has received so far; 0 for a file.
  uint64_t ReceivedBytes() const;
  // Whether the graph has reached the state it was last sent to: one whose filters cannot
  // start stays in between for good.
  bool Settled() const;

  // Tenths of a second.
  LONG Duration() const;
  LONG Position() const;
  bool Seekable() const;
  bool Seek(LONG position);

  void SetVolume(LONG level);
  SIZE VideoSize() const;
  // Keeps the picture's aspect in the owner's client area, with black around it.
  void FitVideo(const RECT& client);

  enum class Notice { kNone, kEnded, kFailed };
  // Reads the events that the graph has queued.
  Notice TakeNotices();

 private:
  MediaGraph() = default;
  BuildResult Render(const std::wstring& source);
  BuildResult Finish(BuildResult outcome);
  void AddVideoRenderer();

  // First, so that it goes only after the graph, whose reader holds it open.
  std::unique_ptr<RemuxedFile> remuxed_;
  com::Ptr<IGraphBuilder> builder_;
  com::Ptr<IMediaControl> control_;
  com::Ptr<IMediaSeeking> seeking_;
  com::Ptr<IMediaEventEx> events_;
  com::Ptr<IBasicAudio> audio_;
  com::Ptr<IBasicVideo> video_;
  com::Ptr<IVideoWindow> video_window_;
  std::shared_ptr<Download> download_;
  // Renderers that the item did not use, out of the graph; they go on the control's thread, where
  // the video renderer's window belongs.
  std::vector<com::Ptr<IBaseFilter>> unused_renderers_;
  // What the sound renderer played last, kept with it from item to item.
  std::vector<uint8_t> sound_format_;
  bool has_video_ = false;
};

}  // namespace ovix::tembrox
