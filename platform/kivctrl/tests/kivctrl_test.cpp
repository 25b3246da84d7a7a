#include "common/interfaces/kivctrl.h"

#include <gtest/gtest.h>

#include "common/com/create.h"
#include "common/com/variant.h"
#include "platform/kivctrl/play_url.h"

namespace ovix::kivctrl {
namespace {

// A BSTR for one call.
class Text {
 public:
  explicit Text(const wchar_t* text) : text_(SysAllocString(text)) {}
  ~Text() { SysFreeString(text_); }
  operator BSTR() const { return text_; }

 private:
  BSTR text_;
};

com::Ptr<IKivCtrl> CreateControl() {
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(L"KivCtrl.KivCtrl", &clsid))) return nullptr;
  return com::CreateInstance<IKivCtrl>(clsid);
}

TEST(KivCtrlTest, GivesHttpAddressesBackAndExplainsWhatItCannotPlay) {
  const auto control = CreateControl();
  ASSERT_TRUE(control);
  EXPECT_TRUE(control.As<IKivCtrl_Quillon5>());

  struct Case {
    const wchar_t* url;
    const wchar_t* play_url;
  };
  const Case cases[] = {
      {L" http://127.0.0.1:8080/film.avi\r\n", L"http://127.0.0.1:8080/film.avi"},
      {L"HTTPS://example.invalid/a.mp3", L"HTTPS://example.invalid/a.mp3"},
      {L"kiv://catalogue/12345", nullptr},
      {L"http://", nullptr},
      {L"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(&c - cases));
    BSTR answer = nullptr;
    control->GetPlayURL(Text(c.url), &answer);
    com::Variant error;
    const HRESULT error_result = control->GetProperty(Text(L"sErrorInfo"), error.put());
    if (c.play_url) {
      ASSERT_TRUE(answer);
      EXPECT_STREQ(answer, c.play_url);
      EXPECT_EQ(error_result, DISP_E_UNKNOWNNAME);
    } else {
      EXPECT_FALSE(answer);
      EXPECT_EQ(com::TextOf(error.get()).value_or(L""), std::wstring_view(kNoPlayUrl));
    }
    SysFreeString(answer);
  }
}

TEST(KivCtrlTest, KeepsWhatThePlayerPuts) {
  const auto control = CreateControl();
  ASSERT_TRUE(control);
  ASSERT_EQ(control->PutProperty(Text(L"iUrlType"), com::Variant::Integer(VT_INT, 6).get()), S_OK);
  com::Variant value;
  ASSERT_EQ(control->GetProperty(Text(L"iUrlType"), value.put()), S_OK);
  EXPECT_EQ(value.type(), VT_INT);
  EXPECT_EQ(com::IntegerOf(value.get()), 6);
  ASSERT_EQ(control->GetProperty(Text(L"iProgress"), value.put()), S_OK);
  EXPECT_EQ(com::IntegerOf(value.get()), 0);
  EXPECT_EQ(control->GetProperty(Text(L"sNothing"), value.put()), DISP_E_UNKNOWNNAME);
}

}  // namespace
}  // namespace ovix::kivctrl
