#include "platform/tembrox/media_graph.h"

#include <evcode.h>
#include <mmsystem.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include <algorithm>
#include <cmath>

#include "common/base/text.h"
#include "platform/tembrox/http_source.h"

namespace ovix::tembrox {
namespace {

// The system's renderer that throws its samples away, on the clock.
constexpr CLSID kNullRenderer = {
    0xc1f400a4, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};

constexpr wchar_t kVideoRendererName[] = L"Video Renderer";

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

std::vector<com::Ptr<IBaseFilter>> FiltersOf(IGraphBuilder* builder) {
  std::vector<com::Ptr<IBaseFilter>> found;
  com::Ptr<IEnumFilters> filters;
  if (FAILED(builder->EnumFilters(filters.put()))) return found;
  for (com::Ptr<IBaseFilter> filter; filters->Next(1, filter.put(), nullptr) == S_OK;)
    found.push_back(filter);
  return found;
}

CLSID ClassOf(IBaseFilter* filter) {
  CLSID clsid = CLSID_NULL;
  if (FAILED(filter->GetClassID(&clsid))) return CLSID_NULL;
  return clsid;
}

// The renderers that a graph keeps from item to item: each of them, once made, holds on to a
// thread or memory of the system for good.
bool IsKeptRenderer(IBaseFilter* filter) {
  const CLSID clsid = ClassOf(filter);
  return clsid == CLSID_VideoRenderer || clsid == CLSID_DSoundRender;
}

// The format that the graph's sound renderer is connected with; empty when it has none.
std::vector<uint8_t> SoundFormatOf(IGraphBuilder* builder) {
  for (const com::Ptr<IBaseFilter>& filter : FiltersOf(builder)) {
    if (ClassOf(filter.get()) != CLSID_DSoundRender) continue;
    const com::Ptr<IPin> input = FirstPin(filter.get(), PINDIR_INPUT);
    AM_MEDIA_TYPE type{};
    if (!input || FAILED(input->ConnectionMediaType(&type))) return {};
    std::vector<uint8_t> format(type.pbFormat, type.pbFormat + type.cbFormat);
    if (type.cbFormat) CoTaskMemFree(type.pbFormat);
    if (type.pUnk) type.pUnk->Release();
    return format;
  }
  return {};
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

// Connects the file's reader to the first parser that takes it. Null when none does, which means
// that the file is in no format the system knows.
com::Ptr<IBaseFilter> AddParser(IGraphBuilder* builder, const std::wstring& source) {
  com::Ptr<IFilterMapper2> mapper;
  com::Ptr<IBaseFilter> reader;
  if (FAILED(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IFilterMapper2, mapper.put_void())) ||
      FAILED(builder->AddSourceFilter(source.c_str(), L"Source", reader.put())))
    return nullptr;
  const com::Ptr<IPin> output = FirstPin(reader.get(), PINDIR_OUTPUT);
  com::Ptr<IEnumMediaTypes> types;
  AM_MEDIA_TYPE* type = nullptr;
  if (!output || FAILED(output->EnumMediaTypes(types.put())) ||
      types->Next(1, &type, nullptr) != S_OK)
    return nullptr;
  const GUID stream[] = {type->majortype, type->subtype};
  FreeMediaType(type);

  com::Ptr<IEnumMoniker> parsers;
  if (FAILED(mapper->EnumMatchingFilters(parsers.put(), 0, FALSE, MERIT_DO_NOT_USE + 1, TRUE, 1,
                                         stream, nullptr, nullptr, FALSE, FALSE, 0, nullptr,
                                         nullptr, nullptr)))
    return nullptr;
  for (com::Ptr<IMoniker> moniker; parsers->Next(1, moniker.put(), nullptr) == S_OK;) {
    com::Ptr<IBaseFilter> parser;
    if (FAILED(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, parser.put_void())) ||
        FAILED(builder->AddFilter(parser.get(), L"Parser")))
      continue;
    const com::Ptr<IPin> input = FirstPin(parser.get(), PINDIR_INPUT);
    if (input && SUCCEEDED(builder->ConnectDirect(output.get(), input.get(), nullptr)) &&
        FirstPin(parser.get(), PINDIR_OUTPUT))
      return parser;
    builder->RemoveFilter(parser.get());
  }
  return nullptr;
}

// The kind of an output pin's stream. The parser gives no type to a stream that it cannot
// describe; sound comes in a few formats that the system decodes, so such a stream is taken for a
// picture.
CodecKind StreamKind(IPin* pin) {
  com::Ptr<IEnumMediaTypes> types;
  AM_MEDIA_TYPE* type = nullptr;
  if (FAILED(pin->EnumMediaTypes(types.put())) || types->Next(1, &type, nullptr) != S_OK)
    return CodecKind::kPicture;
  const bool sound = type->majortype == MEDIATYPE_Audio;
  FreeMediaType(type);
  return sound ? CodecKind::kSound : CodecKind::kPicture;
}

// The slow way, after the whole file failed to render: stream by stream behind the parser. It
// names the stream that no decoder takes, and plays sound into nothing where there is no device.
BuildResult RenderByStreams(IGraphBuilder* builder, const std::wstring& source) {
  const com::Ptr<IBaseFilter> parser = AddParser(builder, source);
  if (!parser) return {PlayError::kInvalidFormat};
  const bool has_sound_device = HasSoundDevice();
  BuildResult result;
  com::Ptr<IEnumPins> pins;
  if (FAILED(parser->EnumPins(pins.put()))) return {PlayError::kRenderFailed};
  for (com::Ptr<IPin> pin; pins->Next(1, pin.put(), nullptr) == S_OK;) {
    PIN_DIRECTION direction;
    if (FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_OUTPUT ||
        SUCCEEDED(builder->Render(pin.get())))
      continue;
    const CodecKind kind = StreamKind(pin.get());
    if (kind == CodecKind::kSound && !has_sound_device) {
      // The null renderer keeps the clock, so the item still plays, silently.
      com::Ptr<IBaseFilter> sink;
      if (SUCCEEDED(CoCreateInstance(kNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                     sink.put_void())) &&
          SUCCEEDED(builder->AddFilter(sink.get(), L"Silence"))) {
        if (const com::Ptr<IPin> input = FirstPin(sink.get(), PINDIR_INPUT))
          builder->ConnectDirect(pin.get(), input.get(), nullptr);
      }
      continue;
    }
    if (result.missing_codec != CodecKind::kPicture) result.missing_codec = kind;
  }
  if (!HasConnectedRenderer(builder))
    result.error = result.missing_codec != CodecKind::kNone ? PlayError::kMissingCodec
                                                            : PlayError::kRenderFailed;
  return result;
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
  graph->AddVideoRenderer();
  return graph;
}

void MediaGraph::AddVideoRenderer() {
  // The default renderer stays black on some displays; this one always draws.
  com::Ptr<IBaseFilter> renderer;
  if (SUCCEEDED(CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IBaseFilter, renderer.put_void())))
    builder_->AddFilter(renderer.get(), kVideoRendererName);
}

void MediaGraph::Reset() {
  Close();
  download_.reset();
  // Whatever fed the renderers goes; a filter that leaves the graph lets go of its peers.
  for (const com::Ptr<IBaseFilter>& filter : FiltersOf(builder_.get())) {
    if (!IsKeptRenderer(filter.get())) builder_->RemoveFilter(filter.get());
  }
  unused_renderers_.clear();
  // The reader that read it has left the graph.
  remuxed_.reset();
  com::Ptr<IBaseFilter> renderer;
  if (FAILED(builder_->FindFilterByName(kVideoRendererName, renderer.put()))) AddVideoRenderer();
  // The end or failure of the item before must not reach the next one.
  if (const auto events = builder_.As<IMediaEventEx>()) {
    long code = 0;
    LONG_PTR first = 0;
    LONG_PTR second = 0;
    while (events->GetEvent(&code, &first, &second, 0) == S_OK)
      events->FreeEventParams(code, first, second);
  }
  control_.reset();
  seeking_.reset();
  events_.reset();
  audio_.reset();
  video_.reset();
  video_window_.reset();
  has_video_ = false;
}

BuildResult MediaGraph::Render(const std::wstring& source) {
  const HRESULT result = builder_->RenderFile(source.c_str(), nullptr);
  BuildResult outcome;
  if (result == VFW_E_CANNOT_RENDER) {
    outcome = RenderByStreams(builder_.get(), source);
  } else if (FAILED(result)) {
    outcome = ClassifyRenderFailure(result, true);
  } else {
    // Without a sound device no sound can be rendered, and that is no decoder's fault.
    outcome.missing_codec = FindUnrenderedStream(builder_.get());
    if (outcome.missing_codec == CodecKind::kSound && !HasSoundDevice())
      outcome.missing_codec = CodecKind::kNone;
  }
  return outcome;
}

BuildResult MediaGraph::Build(const std::wstring& source) {
  BuildResult outcome = Render(source);
  if (outcome.error != PlayError::kNone) return outcome;
  std::vector<uint8_t> format = SoundFormatOf(builder_.get());
  // The system's sound renderer crashes or stalls on a stream in another format than the one it
  // played before: such a stream gets a renderer of its own.
  if (!sound_format_.empty() && !format.empty() && format != sound_format_) {
    for (const com::Ptr<IBaseFilter>& filter : FiltersOf(builder_.get())) {
      if (ClassOf(filter.get()) == CLSID_VideoRenderer) continue;
      if (ClassOf(filter.get()) == CLSID_DSoundRender) unused_renderers_.push_back(filter);
      builder_->RemoveFilter(filter.get());
    }
    outcome = Render(source);
    if (outcome.error != PlayError::kNone) return outcome;
    format = SoundFormatOf(builder_.get());
  }
  if (!format.empty()) sound_format_ = std::move(format);
  return Finish(outcome);
}

BuildResult MediaGraph::BuildFromHttp(const std::wstring& url) {
  download_ = std::make_shared<Download>(base::ToUtf8(url));
  if (!download_->Start()) return {PlayError::kNetwork};
  const com::Ptr<IBaseFilter> source = MakeHttpSource(download_, url);
  const com::Ptr<IPin> output = FirstPin(source.get(), PINDIR_OUTPUT);
  if (FAILED(builder_->AddFilter(source.get(), L"Http Source")) || !output)
    return {PlayError::kCreateFailed};
  const HRESULT result = builder_->Render(output.get());
  if (FAILED(result)) {
    if (download_->BufferedPercent() == 0 && download_->available() == 0)
      return {PlayError::kNetwork};
    return {result == VFW_E_CANNOT_RENDER ? PlayError::kInvalidFormat : PlayError::kRenderFailed};
  }
  BuildResult outcome;
  outcome.missing_codec = FindUnrenderedStream(builder_.get());
  if (outcome.missing_codec == CodecKind::kSound && !HasSoundDevice())
    outcome.missing_codec = CodecKind::kNone;
  return Finish(outcome);
}

BuildResult MediaGraph::Finish(BuildResult outcome) {
  // A renderer without a stream would keep the graph from ever ending.
  for (const com::Ptr<IBaseFilter>& filter : FiltersOf(builder_.get())) {
    if (!IsKeptRenderer(filter.get())) continue;
    if (!IsConnected(filter.get())) {
      if (ClassOf(filter.get()) == CLSID_DSoundRender) sound_format_.clear();
      unused_renderers_.push_back(filter);
      builder_->RemoveFilter(filter.get());
    } else if (ClassOf(filter.get()) == CLSID_VideoRenderer) {
      has_video_ = true;
    }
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
  } else {
    // A graph that played an item before counts on from where that one stopped.
    LONGLONG position = 0;
    if (SUCCEEDED(seeking_->GetCurrentPosition(&position)) && position != 0) {
      position = 0;
      seeking_->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                             AM_SEEKING_NoPositioning);
    }
  }
  return outcome;
}

void MediaGraph::Hold(std::unique_ptr<RemuxedFile> file) {
  remuxed_ = std::move(file);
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
  Park();
  video_window_->put_Owner(0);
}

void MediaGraph::Park() {
  if (!video_window_) return;
  video_window_->put_Visible(OAFALSE);
  video_window_->put_MessageDrain(0);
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

void MediaGraph::Close() {
  // First the download, so that a parser waiting for bytes lets the graph stop.
  if (download_) download_->Stop();
  if (control_) control_->Stop();
}

int MediaGraph::BufferedPercent() const {
  return download_ ? download_->BufferedPercent() : 100;
}

uint64_t MediaGraph::ReceivedBytes() const {
  return download_ ? download_->available() : 0;
}

bool MediaGraph::Settled() const {
  OAFilterState state;
  return control_ && control_->GetState(0, &state) == S_OK;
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
  if (download_ && !download_->seekable()) return false;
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
