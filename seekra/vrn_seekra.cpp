#include "seekra/vrn_seekra.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "common/base/services.h"
#include "common/com/bstr.h"
#include "common/com/connection_point.h"
#include "common/com/object.h"
#include "common/com/variant.h"
#include "seekra/content_cache.h"
#include "seekra/content_objects.h"
#include "seekra/query_transport.h"
#include "seekra/query_url.h"
#include "seekra/thread_manager.h"

namespace ovix::seekra {
namespace {

constexpr wchar_t kQueryCommand[] = L"Query";
constexpr wchar_t kPostCommand[] = L"Post";
constexpr wchar_t kCachedLyricKey[] = L"ffff";
constexpr wchar_t kUploadPath[] = L"/res_upload";

using Elements = std::vector<com::Variant>;

std::wstring TextAt(const Elements& elements, size_t index) {
  const auto text = index < elements.size() ? com::TextOf(elements[index].get()) : std::nullopt;
  return text ? std::wstring(*text) : std::wstring();
}

DWORD ThreadIdAt(const Elements& elements, size_t index) {
  const auto id = index < elements.size() ? com::IntegerOf(elements[index].get()) : std::nullopt;
  return static_cast<DWORD>(id.value_or(0));
}

// The upload server's address without its scheme: the library is given host and path.
std::wstring UploadTarget() {
  std::wstring url = base::Services().Url(base::Service::kUpload, kUploadPath);
  if (const size_t scheme = url.find(L"://"); scheme != std::wstring::npos)
    url.erase(0, scheme + 3);
  return url;
}

class CVrnSeekra;

// The sink advised to the object's own thread manager. The manager holds it, not the object, so
// no cycle keeps the object alive; a worker uses only the shared transport.
class ManagerSink : public com::Object<_IThreadManagerEvents> {
 public:
  explicit ManagerSink(std::shared_ptr<QueryTransport> transport)
      : transport_(std::move(transport)) {}

  void Detach() { owner_ = nullptr; }
  void Attach(CVrnSeekra* owner) { owner_ = owner; }

  STDMETHODIMP OtherThread(SAFEARRAY* request, SAFEARRAY** result) override;
  STDMETHODIMP MainThread(SAFEARRAY* result) override;

 private:
  std::shared_ptr<QueryTransport> transport_;
  CVrnSeekra* owner_ = nullptr;  // Used on the owner's thread only.
};

class CVrnSeekra : public com::Object<IVrnSeekra, com::EventSource<_IVrnSeekraEvents>> {
 public:
  ~CVrnSeekra() override { Uninit(); }

  // Once more after Uninit starts a new thread manager; the content objects stay the same.
  STDMETHODIMP Init() override {
    if (manager_) return S_OK;
    return com::Guard([&] {
      if (!initialised()) {
        music_ = MakeContentObject<IVrnMusic>(ConstructMusic);
        lyric_ = MakeContentObject<IVrnLyric>(ConstructLyric);
        movie_ = MakeContentObject<IVrnMovie>(ConstructMovie);
        software_ = MakeContentObject<IVrnSoftware>(ConstructSoftware);
        resource_edit_ = MakeContentObject<IVrnResourceEdit>(ConstructResourceEdit);
      }
      const auto manager = MakeContentObject<IThreadManager>(ConstructThreadManager);
      if (!manager || !initialised()) return E_FAIL;
      sink_ = com::Make<ManagerSink>(transport_);
      sink_->Attach(this);
      const HRESULT advised =
          connection_.Advise(manager.get(), IID__IThreadManagerEvents, sink_->identity());
      if (FAILED(advised)) return advised;
      manager_ = manager;
      return S_OK;
    });
  }

  STDMETHODIMP Uninit() override {
    if (!manager_) return S_OK;
    for (const DWORD id : std::vector<DWORD>(workers_.begin(), workers_.end())) EndWorker(id);
    // Their answers are dropped, so a later Init asks for them again.
    pending_.clear();
    pending_bt_.clear();
    connection_.Unadvise();
    sink_->Detach();
    sink_.reset();
    manager_.reset();
    return S_OK;
  }

  STDMETHODIMP ExecuteQuery(BSTR cid) override {
    return Query(cid, pending_, [&] {
      return ContentQueryUrl(base::Services().Url(base::Service::kContentInfo), com::BstrView(cid));
    });
  }

  STDMETHODIMP ExecuteBTQuery(BSTR cid, BSTR title, BSTR ed2k, BSTR torrent_title) override {
    return Query(cid, pending_bt_, [&] {
      return PeerQueryUrl(base::Services().Url(base::Service::kContentInfo), com::BstrView(cid),
                          com::BstrView(title), com::BstrView(ed2k), com::BstrView(torrent_title));
    });
  }

  STDMETHODIMP IsLocalContentExist(BSTR cid, LONG* exist) override {
    if (!exist) return E_POINTER;
    if (!initialised()) return E_FAIL;
    return com::Guard([&] {
      *exist = !com::BstrView(cid).empty() && cache_.LookupCid(com::BstrView(cid)) ? 1 : 0;
      return S_OK;
    });
  }

  STDMETHODIMP QueryLocalContent(BSTR cid, vrnContentType* type, IUnknown** content) override {
    if (!type || !content) return E_POINTER;
    if (!initialised()) return E_FAIL;
    if (com::BstrView(cid).empty()) return S_FALSE;
    return com::Guard([&] {
      *content = nullptr;
      const auto entry = cache_.LookupCid(com::BstrView(cid));
      if (!entry) return S_FALSE;
      *type = vrnCT_Unknown;
      if (entry->record) {
        FillObject(*entry->record, music_.get(), lyric_.get(), movie_.get(), software_.get());
        *type = static_cast<vrnContentType>(KindOf(*entry->record));
        ObjectOf(*type).CopyTo(content);
      }
      return S_OK;
    });
  }

  STDMETHODIMP LyricInfoQuery(BSTR singer, BSTR song) override {
    if (!manager_) return E_FAIL;
    const std::wstring_view singer_text = com::BstrView(singer);
    const std::wstring_view song_text = com::BstrView(song);
    if (singer_text.empty() || song_text.empty()) return S_FALSE;
    return com::Guard([&] {
      if (const auto cached = cache_.LookupLyric(singer_text, song_text)) {
        lyric_->SetLyricDate(RecordArgument(*cached));
        Fire(kCachedLyricKey, vrnCT_Lyric, lyric_.get());
        return S_OK;
      }
      const std::wstring key = MakeLyricKey(singer_text, song_text);
      const std::wstring url =
          LyricQueryUrl(base::Services().Url(base::Service::kContentInfo), singer_text, song_text);
      return Send({com::Variant::Text(kQueryCommand), com::Variant::Text(url),
                   com::Variant::Text(key), com::Variant::Text(singer_text),
                   com::Variant::Text(song_text)});
    });
  }

  STDMETHODIMP DeleteLocalContent(BSTR cid) override {
    if (!initialised()) return E_FAIL;
    if (com::BstrView(cid).empty()) return S_FALSE;
    return com::Guard([&] { return cache_.RemoveCid(com::BstrView(cid)) ? S_OK : S_FALSE; });
  }

  STDMETHODIMP GetResEdit(IUnknown** object) override {
    if (!object) return E_POINTER;
    if (!initialised()) return E_FAIL;
    return resource_edit_.As<IUnknown>().CopyTo(object);
  }

  STDMETHODIMP ResPost() override {
    if (!manager_) return E_FAIL;
    return com::Guard([&] {
      com::Bstr cid, type, xml;
      resource_edit_->GetCID(cid.put());
      resource_edit_->GetType(type.put());
      resource_edit_->GetContent(xml.put());
      return Send({com::Variant::Text(kPostCommand), com::Variant::Text(UploadTarget()),
                   com::Variant::Text(UploadBody(cid.view(), type.view(), xml.view()))});
    });
  }

  // On the worker: touches only the request and the transport.
  static HRESULT RunRequest(QueryTransport& transport, SAFEARRAY* request, SAFEARRAY** result) {
    if (!result) return E_POINTER;
    *result = nullptr;
    return com::Guard([&] {
      Elements elements = com::VariantsOf(request);
      const std::wstring command = TextAt(elements, 0);
      const auto thread = com::Variant::Integer(VT_UI4, GetCurrentThreadId());
      Elements answer = {com::Variant::Text(command)};
      if (command == kQueryCommand) {
        const std::wstring path = QueryTransport::MakeTempAnswerPath();
        if (!path.empty() && !transport.HttpGetToFile(TextAt(elements, 1), path)) {
          DeleteFileW(path.c_str());
        }
        answer.push_back(com::Variant::Text(path));
        answer.push_back(com::Variant::Text(TextAt(elements, 2)));
        answer.push_back(thread);
        for (size_t i = 3; i < elements.size(); ++i) answer.push_back(elements[i]);
      } else if (command == kPostCommand) {
        transport.HttpPostForm(TextAt(elements, 1), TextAt(elements, 2));
        answer.push_back(thread);
      }
      *result = com::MakeVariantArray(answer).release();
      return S_OK;
    });
  }

  // On the owner's thread.
  void OnResult(SAFEARRAY* result) {
    const Elements elements = com::VariantsOf(result);
    const std::wstring command = TextAt(elements, 0);
    if (command == kPostCommand) {
      EndWorker(ThreadIdAt(elements, 1));
      return;
    }
    if (command != kQueryCommand || elements.size() < 5) return;
    const std::wstring path = TextAt(elements, 1);
    const std::wstring key = TextAt(elements, 2);
    const DWORD thread = ThreadIdAt(elements, 3);
    const bool ok = TextAt(elements, elements.size() - 1) != L"false";
    std::optional<LyricKey> lyric;
    if (elements.size() >= 7) lyric = LyricKey{TextAt(elements, 4), TextAt(elements, 5)};

    // A worker ended before its answer came (Uninit, or a cancel) has its answer dropped.
    const bool current = workers_.contains(thread);
    EndWorker(thread);
    if (current && ok) {
      if (const auto answer = cache_.ParseAnswerFile(path, key, lyric); answer && answer->record) {
        const auto type = static_cast<vrnContentType>(KindOf(*answer->record));
        FillObject(*answer->record, music_.get(), lyric_.get(), movie_.get(), software_.get());
        Fire(key, type, ObjectOf(type).get());
      }
    }
    if (current) {
      pending_.erase(key);
      pending_bt_.erase(key);
    }
    if (!path.empty()) DeleteFileW(path.c_str());
  }

 private:
  template <class MakeUrl>
  HRESULT Query(BSTR cid, std::set<std::wstring, std::less<>>& pending, MakeUrl&& make_url) {
    if (!manager_) return E_FAIL;
    const std::wstring_view id = com::BstrView(cid);
    if (id.empty()) return S_FALSE;
    return com::Guard([&] {
      if (cache_.LookupCid(id) || pending.contains(id)) return S_OK;
      const std::wstring key(id);
      pending.insert(key);
      const HRESULT sent = Send({com::Variant::Text(kQueryCommand), com::Variant::Text(make_url()),
                                 com::Variant::Text(key)});
      if (FAILED(sent)) pending.erase(key);
      return sent;
    });
  }

  // Starts a worker for the request; a worker that cannot be made fails the call.
  HRESULT Send(const Elements& request) {
    ULONG thread = 0;
    if (FAILED(manager_->SetThread(&thread)) || thread == 0) return E_FAIL;
    transport_->CreateRequestState(thread);
    workers_.insert(thread);
    const HRESULT sent = manager_->SendParaThread(thread, com::MakeVariantArray(request).get());
    if (FAILED(sent)) EndWorker(thread);
    return sent;
  }

  void EndWorker(DWORD thread) {
    transport_->CancelRequest(thread);
    if (manager_) manager_->EndThread(thread);
    transport_->DropRequestState(thread);
    workers_.erase(thread);
  }

  com::Ptr<IUnknown> ObjectOf(vrnContentType type) const {
    switch (type) {
      case vrnCT_Music:
        return music_.As<IUnknown>();
      case vrnCT_Movie:
        return movie_.As<IUnknown>();
      case vrnCT_Software:
        return software_.As<IUnknown>();
      case vrnCT_Lyric:
        return lyric_.As<IUnknown>();
      default:
        return nullptr;
    }
  }

  void Fire(std::wstring_view key, vrnContentType type, IUnknown* content) {
    const com::Bstr cid(key);
    const com::Ptr<IUnknown> held(content);
    for (const auto& sink : sinks()) sink->OnGetContent(cid.get(), type, held.get());
  }

  bool initialised() const { return music_ && lyric_ && movie_ && software_ && resource_edit_; }

  ContentCache cache_;
  std::shared_ptr<QueryTransport> transport_ = std::make_shared<QueryTransport>();
  com::Ptr<IThreadManager> manager_;
  com::Ptr<ManagerSink> sink_;
  com::Connection connection_;
  // Every request under way, lyric requests too, so Uninit ends them all.
  std::set<DWORD> workers_;
  std::set<std::wstring, std::less<>> pending_;
  std::set<std::wstring, std::less<>> pending_bt_;
  com::Ptr<IVrnMusic> music_;
  com::Ptr<IVrnLyric> lyric_;
  com::Ptr<IVrnMovie> movie_;
  com::Ptr<IVrnSoftware> software_;
  com::Ptr<IVrnResourceEdit> resource_edit_;
};

STDMETHODIMP ManagerSink::OtherThread(SAFEARRAY* request, SAFEARRAY** result) {
  return CVrnSeekra::RunRequest(*transport_, request, result);
}

STDMETHODIMP ManagerSink::MainThread(SAFEARRAY* result) {
  if (owner_) {
    const com::Ptr<IUnknown> keep_alive(owner_->identity());
    owner_->OnResult(result);
  }
  return S_OK;
}

}  // namespace

HRESULT ConstructSeekra(REFIID iid, void** out) noexcept {
  return com::Construct<CVrnSeekra>(iid, out);
}

}  // namespace ovix::seekra
