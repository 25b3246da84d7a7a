// Tembrox: the player control. It lives on its creator's thread, builds each item's graph on a
// worker, and fires every event from its own window's messages, so no event reaches a caller inside
// one of its calls.

#include "common/interfaces/tembrox.h"

#include <windows.h>

#include <ocidl.h>
#include <olectl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "common/base/format.h"
#include "common/base/text.h"
#include "common/base/worker.h"
#include "common/com/connection_point.h"
#include "common/com/dual.h"
#include "common/com/server.h"
#include "common/com/variant.h"
#include "platform/tembrox/media_graph.h"
#include "platform/tembrox/media_source.h"
#include "platform/tembrox/notifier.h"
#include "platform/tembrox/video_view.h"

namespace ovix::tembrox {
namespace {

enum class EventId : DISPID {
  kPlayerMessage = 1,
  kMediaOpened = 2,
  kBuffering = 6,
  kPlayError = 7,
  kPlayStarted = 8,
  kMissCodec = 9,
};

// The four player interfaces, one table: each is the start of the next.
class PlayerFaces : public com::Dual<IOvix4> {
 public:
  void* FindInterface(REFIID iid) {
    const bool known = iid == IID_IOvix || iid == IID_IOvix2 || iid == IID_IOvix3 ||
                       iid == IID_IOvix4 || iid == IID_IDispatch;
    return known ? static_cast<IOvix4*>(this) : nullptr;
  }
};

enum class State { kIdle, kOpening, kOpened, kPlaying, kPaused, kEnded };

// How long a build may take. Parsers read the whole index of some files, and the first build of a
// process also loads the registry of the system's decoders; a build that takes longer does not end.
constexpr std::chrono::milliseconds kBuildBound = std::chrono::seconds(20);
// How long a built graph may take to reach running or paused. One whose parser or decoder cannot
// start stays in between for good, without a frame or an event.
constexpr std::chrono::milliseconds kSettleBound = std::chrono::seconds(8);

// What a failed open reports: a file in a known container that could not be decoded asks for the
// codec of its family, so that the player can offer it; anything else fails as it is.
CodecKind CodecToOffer(PlayError error, MediaFamily family, CodecKind stream) {
  switch (error) {
    case PlayError::kMissingCodec:
      return MissingCodecOf(family, stream);
    case PlayError::kInvalidFormat:
    case PlayError::kRenderFailed:
    case PlayError::kPlayFailed:
      return family == MediaFamily::kUnknown ? CodecKind::kNone : MissingCodecOf(family, stream);
    default:
      return CodecKind::kNone;
  }
}

// One open that a worker builds; shared, since a worker that is given up on ends by itself.
struct OpenJob {
  std::shared_ptr<MediaGraph> graph;
  std::wstring source;
  BuildResult result;
};

class CTembrox : public com::Object<PlayerFaces, com::EventSource<_IOvixEvents>,
                                    com::Chain<IOleInPlaceObject, IOleWindow>, IOleObject> {
 public:
  HRESULT FinalConstruct() {
    return notifier_.Create([this](Notifier::Note note, WPARAM wparam) { OnNote(note, wparam); })
               ? S_OK
               : E_FAIL;
  }

  ~CTembrox() override {
    CloseItem();
    spare_graph_.reset();
    view_.Destroy();
  }

  // IOvix
  STDMETHODIMP Reserved7() override { return E_NOTIMPL; }
  STDMETHODIMP SetPlayerId(LONG id) override {
    player_id_ = id;
    return S_OK;
  }

  STDMETHODIMP Open(BSTR url, LONG autoplay, LONG, LONG* accepted) override {
    if (!accepted) return E_POINTER;
    *accepted = 0;
    return com::Guard([&] {
      CloseItem();
      last_error_ = PlayError::kNone;
      autoplay_ = autoplay != 0;
      const std::wstring source = TrimmedSource(base::ViewOf<wchar_t>(url));
      if (IsLoadingAnimation(source)) {
        view_.ShowAnimation(true);
        state_ = State::kOpened;
        notifier_.Post(Notifier::Note::kOpened, generation_);
        *accepted = 1;
        return S_OK;
      }
      if (source.empty()) {
        last_error_ = PlayError::kFileMissing;
        return S_OK;
      }
      family_ = FamilyOf(source);
      auto job = std::make_shared<OpenJob>();
      job->graph = spare_graph_ ? std::move(spare_graph_) : MediaGraph::Create();
      if (!job->graph) {
        last_error_ = PlayError::kCreateFailed;
        return S_OK;
      }
      job->source = source;
      job_ = job;
      state_ = State::kOpening;
      const HWND notifier = notifier_.window();
      const WPARAM generation = generation_;
      if (!worker_.Start([job, notifier, generation](const base::StopToken& stop) {
            job->result = BuildSource(*job->graph, job->source, stop);
            Notifier::Post(notifier, Notifier::Note::kBuilt, generation);
          })) {
        job_.reset();
        state_ = State::kIdle;
        last_error_ = PlayError::kCreateFailed;
        return S_OK;
      }
      Watch(Watching::kBuild);
      *accepted = 1;
      return S_OK;
    });
  }

  STDMETHODIMP Stop() override {
    return com::Guard([&] {
      CloseItem();
      return S_OK;
    });
  }

  STDMETHODIMP GetDuration(LONG* duration) override {
    return Answer(duration, [&] { return graph_ ? graph_->Duration() : 0; });
  }
  STDMETHODIMP GetPosition(LONG* position) override {
    return Answer(position, [&] { return graph_ ? graph_->Position() : 0; });
  }
  STDMETHODIMP GetVideoWidth(LONG* width) override {
    return Answer(width, [&] { return graph_ ? graph_->VideoSize().cx : 0; });
  }
  STDMETHODIMP GetVideoHeight(LONG* height) override {
    return Answer(height, [&] { return graph_ ? graph_->VideoSize().cy : 0; });
  }

  STDMETHODIMP SetPosition(LONG position) override {
    return com::Guard([&] {
      if (!graph_) return E_UNEXPECTED;
      // Moving a graph stops it first, and a graph on its way to a state answers only once it
      // is there: the move waits for that.
      if (!graph_->Settled()) {
        pending_position_ = position;
        return S_OK;
      }
      if (!graph_->Seek(position)) return E_FAIL;
      // A paused item stays paused, showing the picture at its new place.
      if (state_ == State::kPaused) {
        if (!graph_->Pause()) return E_FAIL;
        WatchUntilSettled();
      } else {
        StartPlaying();
      }
      return S_OK;
    });
  }

  STDMETHODIMP Reserved16() override { return E_NOTIMPL; }

  STDMETHODIMP Pause(LONG) override {
    return com::Guard([&] {
      if (!graph_ || state_ != State::kPlaying || !graph_->Settled()) return E_UNEXPECTED;
      if (!graph_->Pause()) return E_FAIL;
      state_ = State::kPaused;
      WatchUntilSettled();
      return S_OK;
    });
  }

  STDMETHODIMP Play() override {
    return com::Guard([&] {
      if (!graph_) return E_UNEXPECTED;
      if (state_ == State::kEnded) graph_->Seek(0);
      StartPlaying();
      return S_OK;
    });
  }

  STDMETHODIMP Reserved19() override { return E_NOTIMPL; }

  STDMETHODIMP SetVolume(LONG level) override {
    volume_ = std::clamp<LONG>(level, 0, 100);
    if (graph_) graph_->SetVolume(volume_);
    return S_OK;
  }

  STDMETHODIMP IsSeekable(LONG* seekable) override {
    return Answer(seekable, [&] { return graph_ && graph_->Seekable() ? 1 : 0; });
  }
  STDMETHODIMP IsRunning(LONG* running) override {
    return Answer(running, [&] {
      return state_ == State::kPlaying || state_ == State::kPaused || state_ == State::kEnded ? 1
                                                                                              : 0;
    });
  }
  STDMETHODIMP IsEnded(LONG* ended) override {
    return Answer(ended, [&] { return state_ == State::kEnded ? 1 : 0; });
  }

  STDMETHODIMP Reserved24() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved25() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved26() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved27() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved28() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved29() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved30() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved31() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved32() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved33() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved34() override { return E_NOTIMPL; }
  STDMETHODIMP SetCompatibilityMode(LONG) override { return S_OK; }

  // IOvix2
  STDMETHODIMP GetBufferedPosition(LONG* position) override {
    return Answer(position, [&] {
      return graph_ ? static_cast<LONG>(static_cast<LONGLONG>(graph_->Duration()) *
                                        graph_->BufferedPercent() / 100)
                    : 0;
    });
  }
  STDMETHODIMP SetBufferingEvents(LONG) override { return S_OK; }
  STDMETHODIMP GetLastError(LONG* code) override {
    return Answer(code, [&] { return static_cast<LONG>(last_error_); });
  }

  // IOvix3
  STDMETHODIMP SetRenderEvents(LONG) override { return S_OK; }
  STDMETHODIMP Reserved40() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved41() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved42() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved43() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved44() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved45() override { return E_NOTIMPL; }

  // IOvix4
  STDMETHODIMP SetDebugInfoEnable(LONG flag) override {
    debug_info_ = flag != 0;
    return S_OK;
  }

  // IOleWindow, IOleInPlaceObject
  STDMETHODIMP GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    *window = view_.window();
    return *window ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP InPlaceDeactivate() override {
    if (graph_) graph_->Hide();
    // Its picture's window would go with the view.
    spare_graph_.reset();
    view_.SetGraph(nullptr);
    view_.Destroy();
    return S_OK;
  }
  STDMETHODIMP UIDeactivate() override { return S_OK; }
  STDMETHODIMP SetObjectRects(LPCRECT position, LPCRECT) override {
    if (!position) return E_POINTER;
    if (!view_.window()) return E_UNEXPECTED;
    MoveWindow(view_.window(), position->left, position->top, position->right - position->left,
               position->bottom - position->top, TRUE);
    return S_OK;
  }
  STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }

  // IOleObject: what a host needs to place the control in a window.
  STDMETHODIMP SetClientSite(IOleClientSite* site) override {
    site_ = site;
    return S_OK;
  }
  STDMETHODIMP GetClientSite(IOleClientSite** site) override { return site_.CopyTo(site); }
  STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP Close(DWORD) override {
    CloseItem();
    InPlaceDeactivate();
    return S_OK;
  }
  STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite*, LONG, HWND parent,
                      LPCRECT position) override {
    if (verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_SHOW && verb != OLEIVERB_UIACTIVATE)
      return OLEOBJ_S_INVALIDVERB;
    if (!parent || !position) return E_INVALIDARG;
    if (view_.window()) return SetObjectRects(position, position);
    if (!view_.Create(parent, *position, [this](UINT message, WPARAM wparam, LPARAM lparam) {
          OnViewInput(message, wparam, lparam);
        }))
      return E_FAIL;
    if (graph_) AttachGraph();
    return S_OK;
  }
  STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
  STDMETHODIMP Update() override { return S_OK; }
  STDMETHODIMP IsUpToDate() override { return S_OK; }
  STDMETHODIMP GetUserClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_Tembrox;
    return S_OK;
  }
  STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return OLE_S_USEREG; }
  STDMETHODIMP SetExtent(DWORD, SIZEL*) override { return S_OK; }
  STDMETHODIMP GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  STDMETHODIMP Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP Unadvise(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  STDMETHODIMP GetMiscStatus(DWORD, DWORD* status) override {
    if (!status) return E_POINTER;
    *status = OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST | OLEMISC_INSIDEOUT;
    return S_OK;
  }
  STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

 private:
  // A failed call leaves a zero behind, so callers that don't look at the result read nothing old.
  template <class Compute>
  static HRESULT Answer(LONG* out, Compute&& compute) {
    if (!out) return E_POINTER;
    *out = 0;
    return com::Guard([&] {
      *out = compute();
      return S_OK;
    });
  }

  // Forgets the item: a worker still building is left to end by itself with its graph, and its
  // result dropped.
  void CloseItem() {
    ++generation_;
    worker_.StopWithin(std::chrono::milliseconds(0));
    job_.reset();
    if (graph_) {
      graph_->NotifyTo(nullptr, 0);
      if (graph_->Settled()) {
        graph_->Close();
        graph_->Park();
        KeepForNextOpen(std::move(graph_));
      } else {
        graph_->Hide();
        LetGo(std::move(graph_));
      }
    }
    pending_position_.reset();
    view_.SetGraph(nullptr);
    view_.ShowAnimation(false);
    notifier_.StopTicks();
    Watch(Watching::kNothing);
    reported_percent_ = -1;
    state_ = State::kIdle;
  }

  enum class Watching { kNothing, kBuild, kSettle };

  void Watch(Watching what) {
    watching_ = what;
    watch_since_ = GetTickCount64();
    watched_bytes_ = graph_ ? graph_->ReceivedBytes() : 0;
    if (what == Watching::kNothing) {
      notifier_.StopWatch();
    } else {
      notifier_.StartWatch();
    }
  }

  void WatchUntilSettled() {
    if (graph_ && !graph_->Settled()) Watch(Watching::kSettle);
  }

  void OnWatch() {
    if (watching_ == Watching::kSettle) {
      if (!graph_ || graph_->Settled()) {
        Watch(Watching::kNothing);
        if (const auto position = std::exchange(pending_position_, std::nullopt))
          SetPosition(*position);
        return;
      }
      // A parser that still receives a download may wait for its bytes as long as they come.
      if (graph_->ReceivedBytes() != watched_bytes_) return Watch(Watching::kSettle);
    }
    const auto bound = watching_ == Watching::kBuild ? kBuildBound : kSettleBound;
    if (watching_ == Watching::kNothing ||
        GetTickCount64() - watch_since_ < static_cast<ULONGLONG>(bound.count()))
      return;
    // The graph is given up on; a worker still building it ends by itself.
    CloseItem();
    Fail(PlayError::kPlayFailed, CodecKind::kNone);
  }

  void Fail(PlayError error, CodecKind stream) {
    const CodecKind codec = CodecToOffer(error, family_, stream);
    if (codec != CodecKind::kNone) {
      last_error_ = PlayError::kMissingCodec;
      Fire(EventId::kMissCodec, static_cast<LONG>(codec));
    } else {
      last_error_ = error;
      Fire(EventId::kPlayError);
    }
  }

  // Stopping a graph that has not reached its state waits until it does, which may be never: such a
  // graph stops on a thread of its own, left to end by itself, and serves nothing again.
  static void LetGo(std::shared_ptr<MediaGraph> graph) {
    base::Worker stopper;
    if (!stopper.Start([graph](const base::StopToken&) {
          const HRESULT apartment = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
          graph->Close();
          if (SUCCEEDED(apartment)) CoUninitialize();
        }))
      return;
    stopper.StopWithin(std::chrono::milliseconds(0));
  }

  // A graph that played and that no worker builds any more serves the next open.
  void KeepForNextOpen(std::shared_ptr<MediaGraph> graph) {
    graph->Reset();
    spare_graph_ = std::move(graph);
  }

  void AttachGraph() {
    view_.SetGraph(graph_);
    graph_->ShowIn(view_.window());
  }

  void OnNote(Notifier::Note note, WPARAM generation) {
    // Notes of an item that has since been closed are dropped; the timers' and the graph's own are
    // always read.
    if (note != Notifier::Note::kGraph && note != Notifier::Note::kTick &&
        note != Notifier::Note::kWatch && !Notifier::IsCurrent(generation, generation_))
      return;
    switch (note) {
      case Notifier::Note::kBuilt:
        FinishOpen();
        break;
      case Notifier::Note::kOpened:
        Fire(EventId::kMediaOpened);
        Fire(EventId::kBuffering, 100);
        break;
      case Notifier::Note::kStarted:
        Fire(EventId::kPlayStarted);
        break;
      case Notifier::Note::kGraph:
        OnGraphNotices();
        break;
      case Notifier::Note::kTick:
        ReportBuffering();
        break;
      case Notifier::Note::kWatch:
        OnWatch();
        break;
    }
  }

  void FinishOpen() {
    const std::shared_ptr<OpenJob> job = std::move(job_);
    worker_.Stop();
    Watch(Watching::kNothing);
    if (!job) return;
    const BuildResult& result = job->result;
    if (result.error != PlayError::kNone) {
      // A graph that failed to build is not trusted with the next item; having never run, it
      // leaves nothing behind when it goes.
      state_ = State::kIdle;
      Fail(result.error, result.missing_codec);
      return;
    }
    graph_ = job->graph;
    graph_->SetVolume(volume_);
    graph_->NotifyTo(notifier_.window(), Notifier::kGraphMessage);
    if (view_.window()) AttachGraph();
    state_ = State::kOpened;
    Fire(EventId::kMediaOpened);
    ReportBuffering();
    if (result.missing_codec != CodecKind::kNone)
      Fire(EventId::kMissCodec, static_cast<LONG>(MissingCodecOf(family_, result.missing_codec)));
    if (autoplay_ && graph_ && state_ == State::kOpened) StartPlaying();
  }

  // Reports the download's progress until it is whole; a file is whole at once.
  void ReportBuffering() {
    if (!graph_) return;
    const int percent = graph_->BufferedPercent();
    if (percent != reported_percent_) {
      reported_percent_ = percent;
      Fire(EventId::kBuffering, percent);
    }
    if (percent >= 100) {
      notifier_.StopTicks();
    } else {
      notifier_.StartTicks();
    }
  }

  void StartPlaying() {
    if (!graph_) return;
    const bool was_running = state_ == State::kPlaying;
    if (!graph_->Run()) {
      last_error_ = PlayError::kPlayFailed;
      notifier_.Post(Notifier::Note::kGraph, generation_);
      return;
    }
    state_ = State::kPlaying;
    WatchUntilSettled();
    if (!was_running) notifier_.Post(Notifier::Note::kStarted, generation_);
  }

  void OnGraphNotices() {
    if (!graph_) return;
    const MediaGraph::Notice notice =
        last_error_ == PlayError::kPlayFailed ? MediaGraph::Notice::kFailed : graph_->TakeNotices();
    if (notice == MediaGraph::Notice::kEnded) {
      state_ = State::kEnded;
    } else if (notice == MediaGraph::Notice::kFailed) {
      if (last_error_ == PlayError::kNone) last_error_ = PlayError::kPlayFailed;
      CloseItem();
      Fire(EventId::kPlayError);
    }
  }

  void OnViewInput(UINT message, WPARAM wparam, LPARAM lparam) {
    Fire(EventId::kPlayerMessage, static_cast<LONG>(message), static_cast<LONG>(wparam),
         static_cast<LONG>(lparam));
  }

  template <class... Arguments>
  void Fire(EventId id, Arguments... arguments) {
    if (debug_info_) {
      OutputDebugStringA(base::Format("Tembrox: player %ld fires event %ld\n",
                                      static_cast<long>(player_id_), static_cast<long>(id))
                             .c_str());
    }
    // Dispatch arguments stand in reverse order.
    LONG values[] = {player_id_, arguments...};
    constexpr size_t kCount = sizeof...(Arguments) + 1;
    VARIANT parameters[kCount];
    for (size_t i = 0; i < kCount; ++i) {
      VariantInit(&parameters[i]);
      parameters[i].vt = VT_I4;
      parameters[i].lVal = values[kCount - 1 - i];
    }
    DISPPARAMS dispatch = {.rgvarg = parameters, .cArgs = kCount};
    const com::Ptr<CTembrox> alive(this);
    for (const auto& sink : sinks())
      sink->Invoke(static_cast<DISPID>(id), IID_NULL, 0, DISPATCH_METHOD, &dispatch, nullptr,
                   nullptr, nullptr);
  }

  static std::wstring TrimmedSource(std::wstring_view url) {
    constexpr std::wstring_view kBlanks = L" \t\r\n";
    const size_t first = url.find_first_not_of(kBlanks);
    if (first == std::wstring_view::npos) return {};
    return std::wstring(url.substr(first, url.find_last_not_of(kBlanks) - first + 1));
  }

  Notifier notifier_;
  VideoView view_;
  com::Ptr<IOleClientSite> site_;
  base::Worker worker_;
  std::shared_ptr<OpenJob> job_;
  std::shared_ptr<MediaGraph> graph_;
  std::shared_ptr<MediaGraph> spare_graph_;
  State state_ = State::kIdle;
  MediaFamily family_ = MediaFamily::kUnknown;
  // A move asked for while the graph was on its way to a state, made once it is there.
  std::optional<LONG> pending_position_;
  Watching watching_ = Watching::kNothing;
  ULONGLONG watch_since_ = 0;
  uint64_t watched_bytes_ = 0;
  PlayError last_error_ = PlayError::kNone;
  WPARAM generation_ = 0;
  LONG player_id_ = 0;
  LONG volume_ = 100;
  int reported_percent_ = -1;
  bool autoplay_ = false;
  bool debug_info_ = false;
};

constexpr com::ClassInfo kClasses[] = {
    {.clsid = CLSID_Tembrox,
     .construct = com::Construct<CTembrox>,
     .prog_id = L"Tembrox.OVIX",
     .description = L"Tembrox Player Control",
     .control = true},
};

}  // namespace
}  // namespace ovix::tembrox

namespace ovix::com {

const ServerInfo& ThisServer() {
  static constexpr ServerInfo kServer = {L"Tembrox", &LIBID_TembroxLib, tembrox::kClasses};
  return kServer;
}

}  // namespace ovix::com
