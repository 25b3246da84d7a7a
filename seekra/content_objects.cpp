#include "seekra/content_objects.h"

#include "common/base/format.h"
#include "common/com/bstr.h"
#include "common/com/object.h"
#include "common/com/variant.h"
#include "common/xml/document.h"

namespace ovix::seekra {
namespace {

HRESULT Copy(const std::wstring& field, BSTR* out) {
  return com::ReturnBstr(field, out);
}

template <class Record>
HRESULT Take(LONG* argument, Record& fields) {
  if (!argument) return S_FALSE;
  return com::Guard([&] {
    fields = *reinterpret_cast<const Record*>(argument);
    return S_OK;
  });
}

class CVrnMusic : public com::Object<IVrnMusic> {
 public:
  STDMETHODIMP GetSong(BSTR* out) override { return Copy(record_.song, out); }
  STDMETHODIMP GetSinger(BSTR* out) override { return Copy(record_.singer, out); }
  STDMETHODIMP GetAlbum(BSTR* out) override { return Copy(record_.album, out); }
  STDMETHODIMP GetTag(BSTR* out) override { return Copy(record_.tag, out); }
  STDMETHODIMP GetMTVCid(BSTR* out) override { return Copy(record_.mtv_preview, out); }
  STDMETHODIMP SetMusicDate(LONG* record) override { return Take(record, record_); }

 private:
  MusicRecord record_;
};

class CVrnLyric : public com::Object<IVrnLyric> {
 public:
  STDMETHODIMP GetSong(BSTR* out) override { return Copy(record_.song, out); }
  STDMETHODIMP GetSinger(BSTR* out) override { return Copy(record_.singer, out); }
  STDMETHODIMP GetAlbum(BSTR* out) override { return Copy(record_.album, out); }
  STDMETHODIMP GetLyric(BSTR* out) override { return Copy(record_.lyrics, out); }
  STDMETHODIMP GetTimeLyric(BSTR* out) override { return Copy(record_.time_lyrics, out); }
  STDMETHODIMP GetPicUrl(BSTR* out) override { return Copy(record_.picture_url, out); }
  STDMETHODIMP SetLyricDate(LONG* record) override { return Take(record, record_); }

 private:
  LyricRecord record_;
};

class CVrnMovie : public com::Object<IVrnMovie> {
 public:
  STDMETHODIMP GetKeyword(BSTR* out) override { return Copy(record_.keyword, out); }
  STDMETHODIMP GetQuality(BSTR* out) override { return Copy(record_.quality, out); }
  STDMETHODIMP GetSize(BSTR* out) override { return Copy(record_.size, out); }
  STDMETHODIMP GetPlayTime(BSTR* out) override { return Copy(record_.play_time, out); }
  STDMETHODIMP GetTitle(BSTR* out) override { return Copy(record_.title, out); }
  STDMETHODIMP GetEnTitle(BSTR* out) override { return Copy(record_.english_title, out); }
  STDMETHODIMP GetYear(BSTR* out) override { return Copy(record_.year, out); }
  STDMETHODIMP GetArea(BSTR* out) override { return Copy(record_.area, out); }
  STDMETHODIMP GetGenres(BSTR* out) override { return Copy(record_.genres, out); }
  STDMETHODIMP GetDirector(BSTR* out) override { return Copy(record_.director, out); }
  STDMETHODIMP GetArtist(BSTR* out) override { return Copy(record_.artist, out); }
  STDMETHODIMP GetLanguage(BSTR* out) override { return Copy(record_.language, out); }
  STDMETHODIMP GetFormat(BSTR* out) override { return Copy(record_.format, out); }
  STDMETHODIMP GetIntro(BSTR* out) override { return Copy(record_.intro, out); }
  // The server's own count, whatever the number of links.
  STDMETHODIMP GetPicNum(BSTR* out) override { return Copy(record_.picture_count, out); }
  STDMETHODIMP GetPicWidth(BSTR* out) override { return Copy(record_.picture_width, out); }
  STDMETHODIMP GetPicHeight(BSTR* out) override { return Copy(record_.picture_height, out); }
  STDMETHODIMP GetPicLink(LONG index, BSTR* out) override {
    if (!out) return E_POINTER;
    if (index < 0 || static_cast<size_t>(index) >= record_.picture_links.size()) return S_FALSE;
    return Copy(record_.picture_links[static_cast<size_t>(index)], out);
  }
  STDMETHODIMP SetMovieDate(LONG* record) override { return Take(record, record_); }

 private:
  MovieRecord record_;
};

class CVrnSoftware : public com::Object<IVrnSoftware> {
 public:
  STDMETHODIMP GetTitle(BSTR* out) override {
    Trace(L"CVrnSoftware::GetTitle %d", out, &record_.title);
    return Copy(record_.title, out);
  }
  STDMETHODIMP GetSoftName(BSTR* out) override {
    Trace(L"CVrnSoftware::GetSoftName %d", out);
    return Copy(record_.software_name, out);
  }
  STDMETHODIMP GetVersion(BSTR* out) override {
    Trace(L"CVrnSoftware::GetVersion %d", out);
    return Copy(record_.version, out);
  }
  STDMETHODIMP GetDesc(BSTR* out) override {
    Trace(L"CVrnSoftware::GetDesc %d", out, &record_.description);
    OutputDebugStringW(L"CVrnSoftware::GetDesc [END]");
    return Copy(record_.description, out);
  }
  STDMETHODIMP SetSoftwareDate(LONG* record) override { return Take(record, record_); }

 private:
  static void Trace(const wchar_t* format, BSTR* out, const std::wstring* value = nullptr) {
    OutputDebugStringW(
        base::Format(format, static_cast<int>(reinterpret_cast<uintptr_t>(out))).c_str());
    if (value) OutputDebugStringW(value->c_str());
  }

  SoftwareRecord record_;
};

class CVrnResourceEdit : public com::Object<IVrnResourceEdit> {
 public:
  HRESULT FinalConstruct() {
    // Without MSXML the object still keeps its type and id, and has no document to change.
    document_ = xml::Document::Parse(L"<ResourceInfo/>");
    return S_OK;
  }

  STDMETHODIMP SetType(BSTR type) override {
    return com::Guard([&] {
      type_ = com::BstrView(type);
      return document_.root().SetAttribute(L"type", type_) ? S_OK : S_FALSE;
    });
  }
  STDMETHODIMP GetType(BSTR* out) override { return Copy(type_, out); }
  STDMETHODIMP SetCID(BSTR cid) override {
    return com::Guard([&] {
      cid_ = com::BstrView(cid);
      return S_OK;
    });
  }
  STDMETHODIMP GetCID(BSTR* out) override { return Copy(cid_, out); }
  STDMETHODIMP SetResInfo(BSTR name, BSTR value) override {
    return com::Guard([&] {
      resource_info_.insert_or_assign(std::wstring(com::BstrView(name)),
                                      std::wstring(com::BstrView(value)));
      return S_OK;
    });
  }
  STDMETHODIMP GetResInfo(BSTR name, BSTR* out) override {
    if (!out) return E_POINTER;
    const auto found = resource_info_.find(com::BstrView(name));
    return found == resource_info_.end() ? S_OK : Copy(found->second, out);
  }
  STDMETHODIMP SetResValue(BSTR name, VARIANT value) override {
    return com::Guard([&] {
      const xml::Node root = document_.root();
      if (!root) return S_FALSE;
      com::Variant text;
      if (FAILED(VariantChangeType(text.put(), &value, VARIANT_ALPHABOOL, VT_BSTR))) return E_FAIL;
      return root.AppendElement(com::BstrView(name)).SetText(com::BstrView(text.get().bstrVal))
                 ? S_OK
                 : S_FALSE;
    });
  }
  STDMETHODIMP GetContent(BSTR* out) override {
    return com::Guard([&] { return Copy(document_.root() ? document_.markup() : L"", out); });
  }

 private:
  std::wstring type_;
  std::wstring cid_;
  NameValueMap resource_info_;
  xml::Document document_;
};

}  // namespace

HRESULT ConstructMusic(REFIID iid, void** out) noexcept {
  return com::Construct<CVrnMusic>(iid, out);
}

HRESULT ConstructLyric(REFIID iid, void** out) noexcept {
  return com::Construct<CVrnLyric>(iid, out);
}

HRESULT ConstructMovie(REFIID iid, void** out) noexcept {
  return com::Construct<CVrnMovie>(iid, out);
}

HRESULT ConstructSoftware(REFIID iid, void** out) noexcept {
  return com::Construct<CVrnSoftware>(iid, out);
}

HRESULT ConstructResourceEdit(REFIID iid, void** out) noexcept {
  return com::Construct<CVrnResourceEdit>(iid, out);
}

void FillObject(const ContentRecord& record, IVrnMusic* music, IVrnLyric* lyric, IVrnMovie* movie,
                IVrnSoftware* software) {
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, MusicRecord>) {
          if (music) music->SetMusicDate(RecordArgument(value));
        } else if constexpr (std::is_same_v<T, LyricRecord>) {
          if (lyric) lyric->SetLyricDate(RecordArgument(value));
        } else if constexpr (std::is_same_v<T, MovieRecord>) {
          if (movie) movie->SetMovieDate(RecordArgument(value));
        } else if constexpr (std::is_same_v<T, SoftwareRecord>) {
          if (software) software->SetSoftwareDate(RecordArgument(value));
        }
      },
      record);
}

}  // namespace ovix::seekra
