// The lyric window's COM object and the server's class table.

#include <algorithm>
#include <optional>

#include "cantil/lyric_window.h"
#include "common/com/bstr.h"
#include "common/com/connection_point.h"
#include "common/com/object.h"
#include "common/com/server.h"
#include "common/interfaces/cantil.h"
#include "common/ui/drawing.h"

namespace ovix::cantil {
namespace {

// Negative asks for the height of the characters themselves; a positive value would include the
// font's internal leading.
constexpr int kFontHeight = -14;

// Keeps the face and other traits of the default GUI font and changes only its height.
ui::UniqueFont MakeWindowFont() {
  LOGFONTW description{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description);
  description.lfHeight = kFontHeight;
  return ui::MakeFont(description);
}

// Low 16 bits all set: the player passes -1 for on and 0 for off, so TRUE (1) means off.
bool MeansEnabled(BOOL flag) {
  return LOWORD(flag) == 0xFFFF;
}

enum class Property {
  kLyricPath,
  kLyric,
  kCurrentTime,
  kBackground,
  kText,
  kHighlight,
  kSeparatorColour,
  kShowSeparator,
  kRowSpace,
  kDuration,
};

// Ties a name to a setting and the value type it takes. A name with lower-case letters would never
// match, because FindProperty compares it with an upper-cased copy.
struct PropertyInfo {
  const wchar_t* name;  // Upper case.
  Property property;
  VARTYPE type;  // VT_EMPTY takes any value.
};

// The player's own spelling of "DURATION" is kept: it sets it, and nothing comes of it.
constexpr PropertyInfo kProperties[] = {
    {L"LYRIC_PATH", Property::kLyricPath, VT_BSTR},
    {L"LYRIC", Property::kLyric, VT_BSTR},
    {L"CURRENTTIME", Property::kCurrentTime, VT_INT},
    {L"BKCOLOR", Property::kBackground, VT_UI4},
    {L"FTCOLOR", Property::kText, VT_UI4},
    {L"HICOLOR", Property::kHighlight, VT_UI4},
    {L"SPCOLOR", Property::kSeparatorColour, VT_UI4},
    {L"SHOWSEPARATOR", Property::kShowSeparator, VT_BOOL},
    {L"ROWSPACE", Property::kRowSpace, VT_UI4},
    {L"DURAION", Property::kDuration, VT_EMPTY},
};

// Ignores case by upper-casing a copy, so FtColor finds FTCOLOR. The pointer leads into the static
// table and stays valid; an unknown name gives null.
const PropertyInfo* FindProperty(std::wstring_view name) {
  std::wstring upper(name);
  CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  const auto found = std::ranges::find(kProperties, upper, &PropertyInfo::name);
  return found == std::end(kProperties) ? nullptr : found;
}

// Turns COM calls into calls on one LyricWindow, which the object owns and which goes when it
// does. The object keeps no settings of its own: they are read from the window, changed and handed
// back.
class CVrnLyricWnd : public com::Object<IVrnLyricWnd, com::EventSource<_IVrnLyricWndEvents>> {
 public:
  HRESULT FinalConstruct() {
    window_.emplace(MakeWindowFont());
    return window_->created() ? S_OK : E_FAIL;
  }

  // Window handles have only 32 significant bits even in a 64-bit process, so a ULONG carries one
  // whole.
  STDMETHODIMP GetWindowHandle(ULONG* window) override {
    if (!window) return E_POINTER;
    *window = HandleToULong(window_->window());
    return S_OK;
  }

  STDMETHODIMP SetLyricProperty(BSTR name, VARIANT value) override {
    return com::Guard([&] {
      const PropertyInfo* info = FindProperty(com::BstrView(name));
      // The type must match exactly, with no conversion: VT_I4 for a VT_UI4 colour fails before
      // anything changes. An unknown name passes and leaves the settings as they were.
      if (info && info->type != VT_EMPTY && value.vt != info->type) return E_FAIL;
      LyricSettings settings = window_->settings();
      if (info) Apply(info->property, value, settings);
      // Runs for every accepted call, so a lyric load or a seek also hands back the unchanged
      // settings.
      window_->ApplySettings(settings);
      return S_OK;
    });
  }

  STDMETHODIMP Play() override {
    window_->Play();
    return S_OK;
  }

  STDMETHODIMP Pause() override {
    window_->Pause();
    return S_OK;
  }

  STDMETHODIMP Stop() override {
    window_->Stop();
    return S_OK;
  }

  STDMETHODIMP EnableDrawLyric(BOOL flag) override {
    window_->EnableDrawing(MeansEnabled(flag));
    return S_OK;
  }

 private:
  // Reads the union member that goes with the property and relies on SetLyricProperty having
  // matched the value's tag. Loads and seeks act on the window at once; the others only fill in
  // `settings`, which the caller then applies.
  void Apply(Property property, const VARIANT& value, LyricSettings& settings) {
    switch (property) {
      case Property::kLyricPath:
        window_->LoadFile(std::wstring(com::BstrView(value.bstrVal)));
        break;
      case Property::kLyric:
        window_->LoadText(com::BstrView(value.bstrVal));
        break;
      case Property::kCurrentTime:
        window_->Seek(static_cast<uint32_t>(value.intVal));
        break;
      case Property::kBackground:
        settings.background = value.ulVal;
        break;
      case Property::kText:
        settings.text = value.ulVal;
        break;
      case Property::kHighlight:
        settings.highlight = value.ulVal;
        break;
      case Property::kSeparatorColour:
        settings.separator = value.ulVal;
        break;
      case Property::kShowSeparator:
        settings.show_separator = value.boolVal == VARIANT_TRUE;
        break;
      case Property::kRowSpace:
        settings.row_space = value.ulVal;
        break;
      case Property::kDuration:
        break;
    }
  }

  // Made in FinalConstruct, so a class factory hands out only objects with a window.
  std::optional<LyricWindow> window_;
};

constexpr com::ClassInfo kClasses[] = {
    {CLSID_VrnLyricWnd, com::Construct<CVrnLyricWnd>, L"Cantil.VrnLyricWnd", L"VrnLyricWnd Class"},
};

// {20506E77-1D83-476C-936E-CBF01DCD7778}
constexpr GUID kAppId = {
    0x20506e77, 0x1d83, 0x476c, {0x93, 0x6e, 0xcb, 0xf0, 0x1d, 0xcd, 0x77, 0x78}};

}  // namespace
}  // namespace ovix::cantil

namespace ovix::com {

// What the result points to has static storage, so the reference stays good as long as the module
// is loaded.
const ServerInfo& ThisServer() {
  static constexpr ServerInfo kServer = {L"Cantil", &cantil::kAppId, cantil::kClasses};
  return kServer;
}

}  // namespace ovix::com
