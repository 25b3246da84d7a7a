#include "player/lyric/content_query.h"

#include "common/base/format.h"
#include "common/base/module.h"
#include "common/base/text.h"
#include "common/com/bstr.h"
#include "common/com/guard.h"
#include "player/lyric/audio_media.h"
#include "player/lyric/media_tags.h"
#include "player/playback/media_names.h"

namespace ovix::player {
namespace {

// Seekra's key for a lyric that it answers from its cache, inside the call that asks for it.
constexpr std::wstring_view kCachedLyricKey = L"ffff";
// The known singer fits a field of 256 bytes in the ANSI code page.
constexpr size_t kLongestSinger = 255;
constexpr size_t kLongestContentId = 63;

template <class Interface>
std::wstring ReadText(IUnknown* content, HRESULT (STDMETHODCALLTYPE Interface::*getter)(BSTR*),
                      HRESULT* result = nullptr) {
  const auto object = com::Query<Interface>(content);
  com::Bstr text;
  const HRESULT read = object ? (object.get()->*getter)(text.put()) : E_NOINTERFACE;
  if (result) *result = read;
  return read == S_OK ? text.str() : std::wstring();
}

bool SameText(std::wstring_view one, std::wstring_view other) {
  return CompareStringOrdinal(one.data(), int(one.size()), other.data(), int(other.size()), TRUE) ==
         CSTR_EQUAL;
}

}  // namespace

ContentQuery::ContentQuery(MarletBridge& marlet, LyricWindow& lyric_window, Host host)
    : marlet_(marlet), lyric_window_(lyric_window), host_(std::move(host)) {}

bool ContentQuery::CreateSeekra(const std::wstring& folder) {
  // The library stays loaded: the object's workers run its code until the process ends.
  const HMODULE library = LoadLibraryW(base::Format(L"%sSeekra.dll", folder).c_str());
  if (!library) {
    marlet_.Log("OVIX: LoadLibrary \"Seekra.dll\" failed.");
    return false;
  }
  decltype(&DllGetClassObject) get_class_object = nullptr;
  if (!base::BindExport(library, "DllGetClassObject", get_class_object)) {
    marlet_.Log("OVIX: Get function DllGetClassObject of Seekra failed.");
    return false;
  }
  com::Ptr<IClassFactory> factory;
  if (FAILED(get_class_object(CLSID_VrnSeekra, IID_IClassFactory, factory.put_void())) ||
      !factory) {
    marlet_.Log("OVIX: call DllGetClassObject of Seekra failed.");
    return false;
  }
  com::Ptr<IVrnSeekra> query;
  const HRESULT created = factory->CreateInstance(nullptr, IID_IVrnSeekra, query.put_void());
  if (FAILED(created) || !query) {
    marlet_.Log(base::Format("OVIX: Create instance of Seekra failed, hr=%08x",
                             unsigned(FAILED(created) ? created : E_NOINTERFACE)));
    return false;
  }
  (void)query->Init();
  const HRESULT advised = connection_.Advise(query.get(), IID__IVrnSeekraEvents, &sink_);
  if (FAILED(advised)) {
    marlet_.Log(base::Format("OVIX: AtlAdvise of Seekra failed, hr=%08x", unsigned(advised)));
    (void)query->Uninit();
    return false;
  }
  query_ = std::move(query);
  return true;
}

void ContentQuery::Uninit() {
  if (!query_) return;
  connection_.Unadvise();
  (void)query_->Uninit();
  query_.reset();
}

void ContentQuery::Reset() {
  audio_ = false;
  tags_queried_ = false;
  known_singer_.clear();
  url_.clear();
  content_id_.clear();
  lyric_key_.clear();
}

void ContentQuery::CheckAudioMedia(const PlayItem& item) {
  marlet_.Log("OVIX: CheckAudioMedia");
  url_ = base::FieldText(item.url);
  audio_ = IsAudioUrl(url_);
  if (!audio_) return;
  content_id_ = base::CutText(base::ToWide(base::FieldText(item.content_id)), kLongestContentId);
  if (lyric_window_.exists()) lyric_window_.Clear();
  if (!query_) return;

  const std::wstring singer = base::ToWide(base::FieldText(item.singer));
  const std::wstring song = base::ToWide(base::FieldText(item.song));
  if (!singer.empty() && !song.empty()) {
    AskLyric(singer, song);
    SetKnownSinger(singer);
    return;
  }
  const com::Bstr content_id(content_id_);
  LONG exists = 0;
  if (query_->IsLocalContentExist(content_id.get(), &exists) != S_OK) return;
  if (!exists) {
    marlet_.Log("OVIX: ExecuteQuery.");
    (void)query_->ExecuteQuery(content_id.get());
    return;
  }
  vrnContentType type = vrnCT_Unknown;
  com::Ptr<IUnknown> content;
  if (query_->QueryLocalContent(content_id.get(), &type, content.put()) != S_OK) return;
  if (type != vrnCT_Music) {
    marlet_.Log("OVIX: Local content is unknown, try query by ID3.");
    QueryLyricByTags();
    return;
  }
  marlet_.Log("OVIX: QueryLyric.");
  const std::wstring known_singer = ReadText(content.get(), &IVrnMusic::GetSinger);
  const std::wstring known_song = ReadText(content.get(), &IVrnMusic::GetSong);
  if (known_singer.empty() || known_song.empty()) {
    marlet_.Log("OVIX: Singer or song is empty, try query by ID3.");
    QueryLyricByTags();
    return;
  }
  AskLyric(known_singer, known_song);
  SetKnownSinger(known_singer);
}

void ContentQuery::GetContentCallback(std::wstring_view key, vrnContentType type,
                                      IUnknown* content) {
  if (!IsCurrent(key, type)) {
    marlet_.Log("OVIX: GetContentCallback for an earlier item, ignored.");
    return;
  }
  const PlayState state = host_.play_state();
  if (type == vrnCT_Music) {
    marlet_.Log("OVIX: GetContentCallback return music, continue query lyric.");
    const std::wstring singer = ReadText(content, &IVrnMusic::GetSinger);
    const std::wstring song = ReadText(content, &IVrnMusic::GetSong);
    if (singer.empty() || song.empty()) {
      marlet_.Log("OVIX: singer or song is empty, try query by ID3.");
      QueryLyricByTags();
      return;
    }
    AskLyric(singer, song);
    SetKnownSinger(singer);
    if (state == PlayState::kPlaying || state == PlayState::kPaused) host_.singer_found();
  } else if (type == vrnCT_Lyric) {
    marlet_.Log("OVIX: GetContentCallback return lyric.");
    HRESULT read = E_FAIL;
    const std::wstring lyric = ReadText(content, &IVrnLyric::GetTimeLyric, &read);
    if (read != S_OK || lyric.empty() || !lyric_window_.exists()) return;
    marlet_.Log("OVIX: Get lyric okay, display it.");
    lyric_window_.Show(lyric);
    if (state == PlayState::kPlaying) lyric_window_.Play();
    host_.lyric_shown();
  } else {
    marlet_.Log("OVIX: GetContentCallback return unknown, query lyric by ID3.");
    QueryLyricByTags();
  }
}

bool ContentQuery::AskLyric(const std::wstring& singer, const std::wstring& song) {
  // Set first: a cached lyric is answered inside the call.
  lyric_key_ = singer + L"@" + song;
  return query_ && query_->LyricInfoQuery(com::Bstr(singer).get(), com::Bstr(song).get()) == S_OK;
}

bool ContentQuery::QueryLyricByTags() {
  if (IsStreamUrl(url_) || tags_queried_) return false;
  tags_queried_ = true;
  const std::optional<SongTags> tags = ReadMediaTags(base::ToWide(url_));
  if (!tags) return false;
  SetKnownSinger(tags->singer);
  const PlayState state = host_.play_state();
  if (state == PlayState::kPlaying || state == PlayState::kPaused) host_.singer_found();
  return AskLyric(tags->singer, tags->song);
}

void ContentQuery::SetKnownSinger(std::wstring_view singer) {
  const std::string narrow = base::ToNarrow(singer);
  const std::string_view cut = base::CutText(narrow, kLongestSinger);
  // Each character that the code page lacks becomes one replacement byte, so the cut's wide form
  // is as long as the part of the singer that it keeps.
  known_singer_ =
      cut.size() == narrow.size() ? singer : base::CutText(singer, base::ToWide(cut).size());
}

// An answer belongs to the item that plays when it names the item's content id or the lyric last
// asked for it. Only a content id's answer may be music: a lyric asked for and answered as music
// would lead to the same question again.
bool ContentQuery::IsCurrent(std::wstring_view key, vrnContentType type) const {
  const bool content = !content_id_.empty() && SameText(key, content_id_);
  if (type == vrnCT_Music) return content;
  return content || key == kCachedLyricKey || (!lyric_key_.empty() && SameText(key, lyric_key_));
}

void ContentQuery::OnSeekraContent(std::wstring_view key, vrnContentType type, IUnknown* content) {
  GetContentCallback(key, type, content);
}

STDMETHODIMP ContentQuery::SeekraEventSink::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID__IVrnSeekraEvents) {
    *out = static_cast<_IVrnSeekraEvents*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP ContentQuery::SeekraEventSink::OnGetContent(BSTR cid, vrnContentType type,
                                                         IUnknown* content) {
  return com::Guard([&] {
    owner_.OnSeekraContent(com::BstrView(cid), type, content);
    return S_OK;
  });
}

}  // namespace ovix::player
