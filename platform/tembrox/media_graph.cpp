#include "platform/tembrox/media_graph.h"

#include <evcode.h>
#include <mmsystem.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include <algorithm>
#include <cmath>

namespace ovix::tembrox {
namespace {

// DirectShow's unit of time is 100 ns; the control's is a tenth of a second.
constexpr LONGLONG kUnitsPerTenth = 1'000'000;
// The quietest level that IBasicAudio takes, in hundredths of a decibel.
constexpr long kSilence = -10'000;

bool IsConnected(IBaseFilter* filter) {
  com::Ptr<IEnumPins> pins;
  if (FAILED(filter->EnumPins(pins.put()))) return false;
  for (com::Ptr<IPin> pin; pins->Next(1, pin.put(), nullptr) == S_OK;) {
    com::Ptr<IPin> peer;
    if (SUCCEEDED(pin->ConnectedTo(peer.put())) && peer) return true;
  }
  return false;
}

void FreeMediaType(AM_MEDIA_TYPE* type) {
  if (type->cbFormat) CoTaskMemFree(type->pbFormat);
  if (type->pUnk) type->pUnk->Release();
  CoTaskMemFree(type);
}

com::Ptr<IPin> FirstPin(IBaseFilter* filter, PIN_DIRECTION wanted) {
  com::Ptr<IEnumPins> pins;
  if (FAILED(filter->EnumPins(pins.put()))) return nullptr;
  for (com::Ptr<IPin> pin; pins->Next(1, pin.put(), nullptr) == S_OK;) {
    PIN_DIRECTION direction;
    if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted) return pin;
  }
  return nullptr;
}

// What an output pin that leads nowhere carries: a stream that no filter could take.
CodecKind UnrenderedKind(IPin* pin) {
  PIN_DIRECTION direction;
  com::Ptr<IPin> peer;
  if (FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_OUTPUT ||
      (SUCCEEDED(pin->ConnectedTo(peer.put())) && peer))
    return CodecKind::kNone;
  com::Ptr<IEnumMediaTypes> types;
  AM_MEDIA_TYPE* type = nullptr;
  if (FAILED(pin->EnumMediaTypes(types.put())) || types->Next(1, &type, nullptr) != S_OK)
    return CodecKind::kNone;
  const GUID major = type->majortype;
  FreeMediaType(type);
  if (major == MEDIATYPE_Video) return CodecKind::kPicture;
  if (major == MEDIATYPE_Audio) return CodecKind::kSound;
  return CodecKind::kNone;
}

// The first stream of the graph that was left undecoded; a picture counts before sound.
CodecKind FindUnrenderedStream(IGraphBuilder* builder) {
  CodecKind found = CodecKind::kNone;
  com::Ptr<IEnumFilters> filters;
  if (FAILED(builder->EnumFilters(filters.put()))) return found;
  for (com::Ptr<IBaseFilter> filter; filters->Next(1, filter.put(), nullptr) == S_OK;) {
    com::Ptr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.put()))) continue;
    for (com::Ptr<IPin> pin; pins->Next(1, pin.put(), nullptr) == S_OK;) {
      const CodecKind kind = UnrenderedKind(pin.get());
      if (kind == CodecKind::kPicture) return kind;
      if (kind == CodecKind::kSound) found = kind;
    }
  }
  return found;
}

// Whether any filter consumes a stream without passing it on.
bool HasConnectedRenderer(IGraphBuilder* builder) {
  com::Ptr<IEnumFilters> filters;
  if (FAILED(builder->EnumFilters(filters.put()))) return false;
  for (com::Ptr<IBaseFilter> filter; filters->Next(1, filter.put(), nullptr) == S_OK;) {
    com::Ptr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.put()))) continue;
    bool has_output = false;
    bool has_connected_input = false;
    for (com::Ptr<IPin> pin; pins->Next(1, pin.put(), nullptr) == S_OK;) {
      PIN_DIRECTION direction;
      if (FAILED(pin->QueryDirection(&direction))) continue;
      com::Ptr<IPin> peer;
      if (direction == PINDIR_OUTPUT) has_output = true;
      if (direction == PINDIR_INPUT && SUCCEEDED(pin->ConnectedTo(peer.put())) && peer)
        has_connected_input = true;
    }
    if (has_connected_input && !has_output) return true;
  }
  return false;
}

// After a failed build: whether a parser reads the file, and then which of its streams no decoder
// takes. Nothing when no parser knows the file.
CodecKind ProbeUndecodedStream(const std::wstring& source) {
  com::Ptr<IGraphBuilder> builder;
  com::Ptr<IFilterMapper2> mapper;
  com::Ptr<IBaseFilter> reader;
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              builder.put_void())) ||
      FAILED(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IFilterMapper2, mapper.put_void())) ||
      FAILED(builder->AddSourceFilter(source.c_str(), L"Source", reader.put())))
    return CodecKind::kNone;
  const com::Ptr<IPin> output = FirstPin(reader.get(), PINDIR_OUTPUT);
  com::Ptr<IEnumMediaTypes> types;
  AM_MEDIA_TYPE* type = nullptr;
  if (!output || FAILED(output->EnumMediaTypes(types.put())) ||
      types->Next(1, &type, nullptr) != S_OK)
    return CodecKind::kNone;
  const GUID stream[] = {type->majortype, type->subtype};
  FreeMediaType(type);
  if (stream[1] == GUID_NULL) return CodecKind::kNone;

  com::Ptr<IEnumMoniker> parsers;
  if (FAILED(mapper->EnumMatchingFilters(parsers.put(), 0, FALSE, MERIT_DO_NOT_USE + 1, TRUE, 1,
                                         stream, nullptr, nullptr, FALSE, FALSE, 0, nullptr,
                                         nullptr, nullptr)))
    return CodecKind::kNone;
  for (com::Ptr<IMoniker> moniker; parsers->Next(1, moniker.put(), nullptr) == S_OK;) {
    com::Ptr<IBaseFilter> parser;
    if (FAILED(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, parser.put_void())) ||
        FAILED(builder->AddFilter(parser.get(), L"Parser")))
      continue;
    const com::Ptr<IPin> input = FirstPin(parser.get(), PINDIR_INPUT);
    if (input && SUCCEEDED(builder->ConnectDirect(output.get(), input.get(), nullptr))) {
      const CodecKind kind = FindUnrenderedStream(builder.get());
      // A parser that found no stream it knows leaves the file unrecognised.
      return kind;
    }
    builder->RemoveFilter(parser.get());
  }
  return CodecKind::kNone;
}

}  // namespace

bool HasSoundDevice() {
  return waveOutGetNumDevs() > 0;
}

BuildResult ClassifyRenderFailure(HRESULT result, bool file_exists) {
  if (!file_exists) return {PlayError::kFileMissing};
  switch (result) {
    case HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND):
    case HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND):
    case VFW_E_NOT_FOUND:
      return {PlayError::kFileMissing};
    case VFW_E_UNKNOWN_FILE_TYPE:
    case VFW_E_UNSUPPORTED_STREAM:
    case VFW_E_INVALID_FILE_FORMAT:
    case VFW_E_CANNOT_LOAD_SOURCE_FILTER:
    case VFW_E_NOT_COMMITTED:
    // The file reached no parser at all.
    case VFW_E_CANNOT_RENDER:
      return {PlayError::kInvalidFormat};
    case HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND):
      return {PlayError::kModuleMissing};
    case E_ACCESSDENIED:
    case HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION):
      return {PlayError::kOpenFailed};
    default:
      return {PlayError::kRenderFailed};
  }
}

std::shared_ptr<MediaGraph> MediaGraph::Create() {
  std::shared_ptr<MediaGraph> graph(new MediaGraph());
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              graph->builder_.put_void())))
    return nullptr;
  // The default renderer stays black on some displays; this one always draws.
  com::Ptr<IBaseFilter> renderer;
  if (SUCCEEDED(CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IBaseFilter, renderer.put_void())))
    graph->builder_->AddFilter(renderer.get(), L"Video Renderer");
  return graph;
}

BuildResult MediaGraph::Build(const std::wstring& source) {
  const HRESULT result = builder_->RenderFile(source.c_str(), nullptr);
  if (FAILED(result)) {
    BuildResult failure = ClassifyRenderFailure(result, true);
    if (result == VFW_E_CANNOT_RENDER) {
      failure.missing_codec = ProbeUndecodedStream(source);
      // Sound that cannot be played for want of a device needs no decoder.
      if (failure.missing_codec == CodecKind::kSound && !HasSoundDevice()) {
        failure.missing_codec = CodecKind::kNone;
        failure.error = PlayError::kRenderFailed;
      }
      if (failure.missing_codec != CodecKind::kNone) failure.error = PlayError::kMissingCodec;
    }
    return failure;
  }

  // Without a sound device no sound can be rendered, and that is no decoder's fault.
  BuildResult outcome;
  outcome.missing_codec = FindUnrenderedStream(builder_.get());
  if (outcome.missing_codec == CodecKind::kSound && !HasSoundDevice())
    outcome.missing_codec = CodecKind::kNone;

  com::Ptr<IBaseFilter> renderer;
  if (SUCCEEDED(builder_->FindFilterByName(L"Video Renderer", renderer.put()))) {
    has_video_ = IsConnected(renderer.get());
    if (!has_video_) builder_->RemoveFilter(renderer.get());
  }
  control_ = builder_.As<IMediaControl>();
  seeking_ = builder_.As<IMediaSeeking>();
  events_ = builder_.As<IMediaEventEx>();
  audio_ = builder_.As<IBasicAudio>();
  if (has_video_) {
    video_ = builder_.As<IBasicVideo>();
    video_window_ = builder_.As<IVideoWindow>();
  }
  if (!control_ || !seeking_ || !events_) {
    outcome.error = PlayError::kCreateFailed;
  } else if (outcome.missing_codec != CodecKind::kNone && !HasConnectedRenderer(builder_.get())) {
    // Nothing at all can be played.
    outcome.error = PlayError::kMissingCodec;
  }
  return outcome;
}

void MediaGraph::NotifyTo(HWND window, UINT message) {
  events_->SetNotifyWindow(reinterpret_cast<OAHWND>(window), message, 0);
}

void MediaGraph::ShowIn(HWND owner) {
  if (!video_window_) return;
  video_window_->put_Owner(reinterpret_cast<OAHWND>(owner));
  video_window_->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  video_window_->put_MessageDrain(reinterpret_cast<OAHWND>(owner));
  RECT client{};
  GetClientRect(owner, &client);
  FitVideo(client);
  video_window_->put_Visible(OATRUE);
}

void MediaGraph::Hide() {
  if (!video_window_) return;
  video_window_->put_Visible(OAFALSE);
  video_window_->put_MessageDrain(0);
  video_window_->put_Owner(0);
}

bool MediaGraph::Run() {
  return SUCCEEDED(control_->Run());
}

bool MediaGraph::Pause() {
  return SUCCEEDED(control_->Pause());
}

void MediaGraph::Stop() {
  control_->Stop();
}

LONG MediaGraph::Duration() const {
  LONGLONG duration = 0;
  if (FAILED(seeking_->GetDuration(&duration))) return 0;
  return static_cast<LONG>(duration / kUnitsPerTenth);
}

LONG MediaGraph::Position() const {
  LONGLONG position = 0;
  if (FAILED(seeking_->GetCurrentPosition(&position))) return 0;
  return static_cast<LONG>(position / kUnitsPerTenth);
}

bool MediaGraph::Seekable() const {
  DWORD capabilities = AM_SEEKING_CanSeekAbsolute;
  return seeking_->CheckCapabilities(&capabilities) == S_OK;
}

bool MediaGraph::Seek(LONG position) {
  LONGLONG target = std::clamp<LONGLONG>(position, 0, Duration()) * kUnitsPerTenth;
  // Moving a running graph leaves its clock behind; a stopped one starts afresh from there.
  control_->Stop();
  return SUCCEEDED(seeking_->SetPositions(&target, AM_SEEKING_AbsolutePositioning, nullptr,
                                          AM_SEEKING_NoPositioning));
}

void MediaGraph::SetVolume(LONG level) {
  if (!audio_) return;
  level = std::clamp<LONG>(level, 0, 100);
  const long volume =
      level == 0
          ? kSilence
          : std::max(kSilence, static_cast<long>(std::lround(2000.0 * std::log10(level / 100.0))));
  audio_->put_Volume(volume);
}

SIZE MediaGraph::VideoSize() const {
  long width = 0;
  long height = 0;
  if (!video_ || FAILED(video_->GetVideoSize(&width, &height))) return {};
  return {width, height};
}

void MediaGraph::FitVideo(const RECT& client) {
  if (!video_window_) return;
  const SIZE picture = VideoSize();
  const long area_width = client.right - client.left;
  const long area_height = client.bottom - client.top;
  if (picture.cx <= 0 || picture.cy <= 0 || area_width <= 0 || area_height <= 0) {
    video_window_->SetWindowPosition(0, 0, std::max(area_width, 1L), std::max(area_height, 1L));
    return;
  }
  // The widest picture of the right aspect that fits.
  long width = area_width;
  long height = static_cast<long>(static_cast<LONGLONG>(width) * picture.cy / picture.cx);
  if (height > area_height) {
    height = area_height;
    width = static_cast<long>(static_cast<LONGLONG>(height) * picture.cx / picture.cy);
  }
  video_window_->SetWindowPosition((area_width - width) / 2, (area_height - height) / 2,
                                   std::max(width, 1L), std::max(height, 1L));
}

MediaGraph::Notice MediaGraph::TakeNotices() {
  Notice notice = Notice::kNone;
  long code = 0;
  LONG_PTR first = 0;
  LONG_PTR second = 0;
  while (events_ && events_->GetEvent(&code, &first, &second, 0) == S_OK) {
    events_->FreeEventParams(code, first, second);
    if (code == EC_COMPLETE && notice == Notice::kNone) notice = Notice::kEnded;
    if (code == EC_ERRORABORT || code == EC_USERABORT) notice = Notice::kFailed;
  }
  return notice;
}

}  // namespace ovix::tembrox
