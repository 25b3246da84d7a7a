/*
 * Lets DirectShow's parsers pull an http body at offsets they choose. `MakeHttpSource` guesses a
 * stream subtype from the address, puts the `Download` behind a pin and the pin behind a filter. A
 * connected parser reads directly or queues samples with `Request` and collects them with
 * `WaitForNext`; both ways end in `ReadAt`, which blocks the calling thread in `Download::Read`.
 * The filter adds no thread of its own. A read that waits for bytes ends early only when the
 * `Download` is stopped, so that has to come before stopping the graph, as `MediaGraph::Close`
 * does.
 */
#include "platform/tembrox/http_source.h"

#include <uuids.h>
#include <vfwmsgs.h>

#include <deque>
#include <mutex>
#include <vector>

#include "common/base/path.h"
#include "common/base/strings.h"
#include "common/com/object.h"

namespace ovix::tembrox {
namespace {

// Any parser that reads byte streams may try it.
constexpr GUID kSubtypeNone = {};

// 2 GiB, or 2,147,483,648 bytes. The shift is done in LONGLONG because the result is one more than
// a 32-bit signed integer holds.
constexpr LONGLONG kEndlessSize = LONGLONG{1} << 31;

// The parsers choose by the stream's subtype, and an address tells it only by its extension.
GUID SubtypeFor(const std::wstring& url) {
  // A query or fragment would hide the extension: "song.MP3?id=7" is cut to "song.MP3" and gives
  // ".mp3". With neither present, find_first_of returns npos and the whole address is kept.
  std::wstring path = url.substr(0, url.find_first_of(L"?#"));
  const std::wstring extension = base::ToLowerAscii(base::ExtensionOf(path));
  if (extension == L".mp3" || extension == L".mpa") return MEDIASUBTYPE_MPEG1Audio;
  if (extension == L".avi") return MEDIASUBTYPE_Avi;
  if (extension == L".wav") return MEDIASUBTYPE_WAVE;
  return kSubtypeNone;
}

// The format block and pUnk stay null. Copies by plain assignment, here and in the pin, rely on
// that: with a format block, two owners would free the same memory.
AM_MEDIA_TYPE StreamType(const GUID& subtype) {
  AM_MEDIA_TYPE type{};
  type.majortype = MEDIATYPE_Stream;
  type.subtype = subtype;
  type.bFixedSizeSamples = TRUE;
  type.lSampleSize = 1;
  return type;
}

// The caller frees the copy with CoTaskMemFree, so it has to come from CoTaskMemAlloc.
HRESULT Give(const AM_MEDIA_TYPE& type, AM_MEDIA_TYPE** out) {
  auto* copy = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (!copy) return E_OUTOFMEMORY;
  *copy = type;
  *out = copy;
  return S_OK;
}

HRESULT Give(const com::Ptr<IPin>& pin, IPin** out) {
  return pin.CopyTo(out);
}

// An enumerator of the one pin or media type that this filter has.
template <class Enumerator, class Item, class Held>
class OneItem : public com::Object<Enumerator> {
 public:
  explicit OneItem(Held item, ULONG position = 0) : item_(std::move(item)), position_(position) {}

  // Gives one item at most. Next(3) on a fresh enumerator gives one, sets `fetched` to 1 and
  // returns S_FALSE; a second call gives none. The position moves only after `Give` succeeded, so
  // a failed call can be repeated.
  STDMETHODIMP Next(ULONG count, Item** items, ULONG* fetched) override {
    if (!items) return E_POINTER;
    ULONG given = 0;
    if (count > 0 && position_ == 0) {
      const HRESULT result = Give(item_, &items[0]);
      if (FAILED(result)) return result;
      given = 1;
      position_ = 1;
    }
    if (fetched) *fetched = given;
    return given == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    // From the start, Skip(1) lands just behind the item and is S_OK, while Skip(2) goes past the
    // end and is S_FALSE.
    position_ += count;
    return position_ <= 1 ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() override {
    position_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(Enumerator** out) override {
    // The copy starts at the same position, as COM enumerators require, and holds the item
    // independently of this one.
    return com::Make<OneItem>(item_, position_).CopyTo(out);
  }

 private:
  Held item_;
  // 0 while the item is still to be given; any other value means the end.
  ULONG position_;
};

using MediaTypes = OneItem<IEnumMediaTypes, AM_MEDIA_TYPE, AM_MEDIA_TYPE>;
using Pins = OneItem<IEnumPins, IPin, com::Ptr<IPin>>;

// The output pin. Requests are answered in order by `WaitForNext`, on the parser's thread.
class ReaderPin : public com::Object<IPin, IAsyncReader> {
 public:
  ReaderPin(std::shared_ptr<Download> download, GUID subtype)
      : download_(std::move(download)), type_(StreamType(subtype)) {}

  void set_filter(IBaseFilter* filter) { filter_ = filter; }

  // IPin
  STDMETHODIMP Connect(IPin* receiver, const AM_MEDIA_TYPE*) override {
    if (!receiver) return E_POINTER;
    if (peer_) return VFW_E_ALREADY_CONNECTED;
    // The type proposed by the caller is ignored: the receiver is offered the pin's one type and
    // takes it or refuses. `peer_` is set only after it accepted, so a refusal leaves the pin free
    // for the next parser that the graph tries.
    const HRESULT result = receiver->ReceiveConnection(this, &type_);
    if (SUCCEEDED(result)) peer_ = receiver;
    return FAILED(result) ? VFW_E_NO_ACCEPTABLE_TYPES : S_OK;
  }
  STDMETHODIMP ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
  STDMETHODIMP Disconnect() override {
    if (!peer_) return S_FALSE;
    peer_.reset();
    return S_OK;
  }
  STDMETHODIMP ConnectedTo(IPin** pin) override {
    if (!pin) return E_POINTER;
    *pin = nullptr;
    return peer_ ? peer_.CopyTo(pin) : VFW_E_NOT_CONNECTED;
  }
  STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* type) override {
    if (!type) return E_POINTER;
    if (!peer_) return VFW_E_NOT_CONNECTED;
    *type = type_;
    return S_OK;
  }
  STDMETHODIMP QueryPinInfo(PIN_INFO* info) override {
    if (!info) return E_POINTER;
    // Null once the filter is gone, since a parser's reference can keep the pin alive longer. A
    // filter that is handed out carries a reference that the caller releases.
    info->pFilter = filter_;
    if (filter_) filter_->AddRef();
    info->dir = PINDIR_OUTPUT;
    wcscpy_s(info->achName, L"Output");
    return S_OK;
  }
  STDMETHODIMP QueryDirection(PIN_DIRECTION* direction) override {
    if (!direction) return E_POINTER;
    *direction = PINDIR_OUTPUT;
    return S_OK;
  }
  STDMETHODIMP QueryId(LPWSTR* id) override {
    if (!id) return E_POINTER;
    *id = static_cast<LPWSTR>(CoTaskMemAlloc(sizeof L"Output"));
    if (!*id) return E_OUTOFMEMORY;
    wcscpy_s(*id, std::size(L"Output"), L"Output");
    return S_OK;
  }
  // Only the major type counts, so a parser may propose another subtype than the one guessed from
  // the address.
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* type) override {
    return type && type->majortype == MEDIATYPE_Stream ? S_OK : S_FALSE;
  }
  STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** out) override {
    return com::Make<MediaTypes>(type_).CopyTo(out);
  }
  STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
  STDMETHODIMP EndOfStream() override { return E_UNEXPECTED; }
  STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

  // IAsyncReader
  STDMETHODIMP RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* wanted,
                                IMemAllocator** actual) override {
    if (!wanted || !actual) return E_POINTER;
    *actual = nullptr;
    // The parser's own allocator is preferred; the system's memory allocator is made only when it
    // brings none.
    com::Ptr<IMemAllocator> allocator = preferred;
    if (!allocator && FAILED(CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                                              IID_IMemAllocator, allocator.put_void())))
      return VFW_E_NO_ALLOCATOR;
    ALLOCATOR_PROPERTIES properties = *wanted;
    // Zero means that the parser does not care; one byte is the alignment that puts no constraint
    // on the buffers.
    if (properties.cbAlign == 0) properties.cbAlign = 1;
    ALLOCATOR_PROPERTIES got{};
    const HRESULT result = allocator->SetProperties(&properties, &got);
    if (FAILED(result)) return result;
    return allocator.CopyTo(actual);
  }

  // Only queues the sample; its bytes are read later, in `WaitForNext`. The reference taken here
  // passes to whoever collects the sample, and the destructor releases those never collected.
  STDMETHODIMP Request(IMediaSample* sample, DWORD_PTR user) override {
    if (!sample) return E_POINTER;
    const std::lock_guard lock(mutex_);
    if (flushing_) return VFW_E_WRONG_STATE;
    sample->AddRef();
    queue_.push_back({sample, user});
    return S_OK;
  }

  // The timeout covers the wait for a queued request, not the read that follows. The lock is
  // dropped before that read, so that `Request` and `BeginFlush` are not held up while the
  // download waits for bytes.
  STDMETHODIMP WaitForNext(DWORD timeout, IMediaSample** sample, DWORD_PTR* user) override {
    if (!sample || !user) return E_POINTER;
    *sample = nullptr;
    *user = 0;
    Pending next;
    {
      std::unique_lock lock(mutex_);
      if (!arrived_.wait_for(lock, std::chrono::milliseconds(timeout),
                             [&] { return !queue_.empty() || flushing_; }))
        return VFW_E_TIMEOUT;
      // During a flush, requests still queued are handed back one by one, unread and with this
      // same error. A null sample tells the parser that none are left.
      if (queue_.empty()) return VFW_E_WRONG_STATE;
      next = queue_.front();
      queue_.pop_front();
    }
    *sample = next.sample;
    *user = next.user;
    if (flushing_) return VFW_E_WRONG_STATE;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME end = 0;
    next.sample->GetTime(&start, &end);
    // Sample times of a byte stream are offsets in bytes, ten million to the byte.
    const LONGLONG offset = start / 10'000'000;
    // A sample from 20,480,000,000 to 30,720,000,000 asks for 1024 bytes at offset 2048. The
    // length is capped by the sample's buffer, which may be smaller than the span of its times.
    const LONG length = static_cast<LONG>((end - start) / 10'000'000);
    BYTE* data = nullptr;
    next.sample->GetPointer(&data);
    size_t count = 0;
    const HRESULT result = ReadAt(offset, data, std::min(length, next.sample->GetSize()), count);
    // At the end of the body fewer bytes arrive than were asked for; the parser must not take the
    // rest of the buffer for data.
    next.sample->SetActualDataLength(static_cast<LONG>(count));
    return result;
  }

  // Uses the same byte offsets in sample times as `WaitForNext`, but passes by the queue and the
  // flushing flag.
  STDMETHODIMP SyncReadAligned(IMediaSample* sample) override {
    if (!sample) return E_POINTER;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME end = 0;
    sample->GetTime(&start, &end);
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    size_t count = 0;
    const HRESULT result =
        ReadAt(start / 10'000'000, data,
               std::min(static_cast<LONG>((end - start) / 10'000'000), sample->GetSize()), count);
    sample->SetActualDataLength(static_cast<LONG>(count));
    return result;
  }

  STDMETHODIMP SyncRead(LONGLONG position, LONG length, BYTE* buffer) override {
    if (!buffer) return E_POINTER;
    size_t count = 0;
    return ReadAt(position, buffer, length, count);
  }

  STDMETHODIMP Length(LONGLONG* total, LONGLONG* available) override {
    if (!total || !available) return E_POINTER;
    const auto size = download_->total();
    *available = static_cast<LONGLONG>(download_->available());
    // An endless stream is given an end far away, which no parser waits for: reads out of reach
    // fail at once.
    *total = size ? static_cast<LONGLONG>(*size) : kEndlessSize;
    // VFW_S_ESTIMATED is a success code that marks the total as a guess.
    return size ? S_OK : VFW_S_ESTIMATED;
  }

  // Both IPin's and IAsyncReader's: an output pin is never flushed from downstream.
  STDMETHODIMP BeginFlush() override {
    {
      const std::lock_guard lock(mutex_);
      // Set under the lock, so that a waiting thread cannot test the flag, miss the change and
      // then sleep through the notification.
      flushing_ = true;
    }
    arrived_.notify_all();
    return S_OK;
  }

  STDMETHODIMP EndFlush() override {
    const std::lock_guard lock(mutex_);
    flushing_ = false;
    return S_OK;
  }

  ~ReaderPin() override {
    for (const Pending& pending : queue_) pending.sample->Release();
  }

 private:
  struct Pending {
    IMediaSample* sample = nullptr;
    DWORD_PTR user = 0;
  };

  // The one way to the download for all reads. S_OK means that the whole length was read. In a
  // body of 1000 bytes, 100 bytes asked for at offset 950 give a `count` of 50 and S_FALSE.
  HRESULT ReadAt(LONGLONG offset, BYTE* buffer, LONG length, size_t& count) {
    // Checked before the casts below, which would turn -1 into a huge unsigned offset or length.
    if (offset < 0 || length < 0) return E_INVALIDARG;
    const auto outcome = download_->Read(static_cast<uint64_t>(offset),
                                         {buffer, static_cast<size_t>(length)}, count);
    switch (outcome) {
      case Download::Outcome::kData:
        return count == static_cast<size_t>(length) ? S_OK : S_FALSE;
      case Download::Outcome::kEnd:
        return S_FALSE;
      case Download::Outcome::kStopped:
        // The same code as for a flush: the read was broken off, which is no fault of the body.
        return VFW_E_WRONG_STATE;
      case Download::Outcome::kFailed:
        break;
    }
    return E_FAIL;
  }

  std::shared_ptr<Download> download_;
  AM_MEDIA_TYPE type_;
  // Not counted, as the filter already holds the pin and a reference back would keep both alive.
  IBaseFilter* filter_ = nullptr;
  com::Ptr<IPin> peer_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Pending> queue_;
  bool flushing_ = false;
};

// The pin holds no reference on the filter; the filter tells it when it goes.
class HttpSource : public com::Object<com::Chain<IBaseFilter, IMediaFilter, IPersist>> {
 public:
  explicit HttpSource(com::Ptr<ReaderPin> pin) : pin_(std::move(pin)) { pin_->set_filter(this); }
  ~HttpSource() override { pin_->set_filter(nullptr); }

  STDMETHODIMP GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = GUID_NULL;
    return S_OK;
  }
  // The state is only recorded. Data moves when the parser asks for it, so the pin answers reads
  // in any state, and stopping the filter does not stop the download.
  STDMETHODIMP Stop() override {
    state_ = State_Stopped;
    return S_OK;
  }
  STDMETHODIMP Pause() override {
    state_ = State_Paused;
    return S_OK;
  }
  STDMETHODIMP Run(REFERENCE_TIME) override {
    state_ = State_Running;
    return S_OK;
  }
  // The timeout is not needed, as each change of state is complete when its call returns.
  STDMETHODIMP GetState(DWORD, FILTER_STATE* state) override {
    if (!state) return E_POINTER;
    *state = state_;
    return S_OK;
  }
  STDMETHODIMP SetSyncSource(IReferenceClock* clock) override {
    clock_ = clock;
    return S_OK;
  }
  STDMETHODIMP GetSyncSource(IReferenceClock** clock) override { return clock_.CopyTo(clock); }
  STDMETHODIMP EnumPins(IEnumPins** out) override {
    return com::Make<Pins>(com::Ptr<IPin>(pin_.get())).CopyTo(out);
  }
  STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override {
    if (!pin) return E_POINTER;
    *pin = nullptr;
    // The one id known here is the one that the pin's `QueryId` gives out.
    if (!id || std::wstring_view(id) != L"Output") return VFW_E_NOT_FOUND;
    return com::Ptr<IPin>(pin_.get()).CopyTo(pin);
  }
  STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override {
    if (!info) return E_POINTER;
    wcscpy_s(info->achName, name_.c_str());
    info->pGraph = graph_;
    if (graph_) graph_->AddRef();
    return S_OK;
  }
  STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override {
    // The graph owns its filters; a filter's reference back would keep both alive.
    graph_ = graph;
    // Cut to 127 characters, so that the name and its terminator fit the 128 of FILTER_INFO's
    // array when `QueryFilterInfo` copies it. The name may be null, which is stored as empty.
    name_ = std::wstring(name ? name : L"").substr(0, MAX_FILTER_NAME - 1);
    return S_OK;
  }
  STDMETHODIMP QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

 private:
  com::Ptr<ReaderPin> pin_;
  com::Ptr<IReferenceClock> clock_;
  IFilterGraph* graph_ = nullptr;
  std::wstring name_;
  FILTER_STATE state_ = State_Stopped;
};

}  // namespace

// `MediaGraph::BuildFromHttp` calls `Start` on the download first and keeps a share of it, through
// which it can stop reads that the pin is waiting in.
com::Ptr<IBaseFilter> MakeHttpSource(std::shared_ptr<Download> download, const std::wstring& url) {
  const auto pin = com::Make<ReaderPin>(std::move(download), SubtypeFor(url));
  return com::Make<HttpSource>(pin);
}

}  // namespace ovix::tembrox
