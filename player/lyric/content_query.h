#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "common/com/connection_point.h"
#include "common/com/ptr.h"
#include "common/interfaces/seekra.h"
#include "player/app/marlet_bridge.h"
#include "player/lyric/lyric_window.h"
#include "player/playback/play_item.h"
#include "player/playback/play_state.h"

namespace ovix::player {

// Finds the lyric of the item that plays through Seekra's query object: by the item's singer and
// song, else by its content id (cache first, then online), else by the file's own tags, once per
// item. The lyric found goes to the lyric window. UI thread only; Seekra answers on it.
class ContentQuery {
 public:
  struct Host {
    std::function<PlayState()> play_state;
    // The singer became known while the item plays or is paused.
    std::function<void()> singer_found;
    std::function<void()> lyric_shown;
  };

  ContentQuery(MarletBridge& marlet, LyricWindow& lyric_window, Host host);
  ContentQuery(const ContentQuery&) = delete;
  ContentQuery& operator=(const ContentQuery&) = delete;
  ~ContentQuery() { Uninit(); }

  // Loads Seekra.dll from `folder` (ending in '\'), makes and starts a query object and connects
  // to its answers. False, with the reason logged, when any step fails.
  bool CreateSeekra(const std::wstring& folder);
  // Ends the pending queries and lets go of the object; answers still on their way are dropped.
  void Uninit();

  // Each open forgets what the last item found.
  void Reset();
  // After the player accepted an open: for audio, clears the lyric window and starts the look-up.
  void CheckAudioMedia(const PlayItem& item);

  bool audio() const { return audio_; }
  // The singer found for the item; empty until then.
  const std::wstring& known_singer() const { return known_singer_; }

  void GetContentCallback(std::wstring_view key, vrnContentType type, IUnknown* content);
  // What the event sink hears from Seekra.
  void OnSeekraContent(std::wstring_view key, vrnContentType type, IUnknown* content);

 private:
  // Lives inside its owner, so it counts no references.
  class SeekraEventSink final : public _IVrnSeekraEvents {
   public:
    explicit SeekraEventSink(ContentQuery& owner) : owner_(owner) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 0; }
    STDMETHODIMP OnGetContent(BSTR cid, vrnContentType type, IUnknown* content) override;

   private:
    ContentQuery& owner_;
  };

  bool AskLyric(const std::wstring& singer, const std::wstring& song);
  bool QueryLyricByTags();
  void SetKnownSinger(std::wstring_view singer);
  bool IsCurrent(std::wstring_view key, vrnContentType type) const;

  MarletBridge& marlet_;
  LyricWindow& lyric_window_;
  Host host_;
  com::Ptr<IVrnSeekra> query_;
  SeekraEventSink sink_{*this};
  com::Connection connection_;

  bool audio_ = false;
  bool tags_queried_ = false;
  std::wstring known_singer_;
  std::string url_;
  std::wstring content_id_;
  // Seekra's key for the last lyric asked of it for this item.
  std::wstring lyric_key_;
};

}  // namespace ovix::player
