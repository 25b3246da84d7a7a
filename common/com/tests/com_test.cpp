#include <gtest/gtest.h>

#include <functional>

#include "common/base/module.h"
#include "common/base/registry.h"
#include "common/com/connection_point.h"
#include "common/com/create.h"
#include "common/com/object.h"
#include "common/com/tests/sample.h"
#include "common/com/variant.h"
#include "tests/support/files.h"

namespace ovix::com {
namespace {

class Sink : public Object<ICounterEvents> {
 public:
  STDMETHODIMP Changed(LONG total) override {
    totals.push_back(total);
    if (on_changed) on_changed();
    return S_OK;
  }

  std::vector<LONG> totals;
  std::function<void()> on_changed;
};

class ComServerTest : public testing::Test {
 protected:
  HRESULT CallExport(const char* name) {
    HRESULT(WINAPI * function)() = nullptr;
    return base::BindExport(library_.get(), name, function) ? function() : E_NOTIMPL;
  }

  const std::wstring path_ = test::FixturePath(L"Sample.dll");
  const base::UniqueModule library_{LoadLibraryW(path_.c_str())};
};

TEST_F(ComServerTest, IsCreatableOnlyWhileRegistered) {
  ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
  CLSID clsid;
  ASSERT_EQ(CLSIDFromProgID(L"Sample.Counter.1", &clsid), S_OK);
  EXPECT_TRUE(CreateInstance<ICounter>(clsid));
  Ptr<ITypeLib> library;
  EXPECT_EQ(LoadRegTypeLib(LIBID_SampleLib, 1, 0, 0, library.put()), S_OK);

  ASSERT_EQ(CallExport("DllUnregisterServer"), S_OK);
  EXPECT_FALSE(CreateInstance<ICounter>(clsid));
  EXPECT_FALSE(base::RegistryKey::Open(HKEY_CLASSES_ROOT, L"Sample.Counter"));
  EXPECT_FALSE(base::RegistryKey::Open(HKEY_CLASSES_ROOT, L"AppID\\Sample.DLL"));
  EXPECT_TRUE(FAILED(LoadRegTypeLib(LIBID_SampleLib, 1, 0, 0, library.put())));
}

TEST_F(ComServerTest, ASinkMayUnadviseInsideAnEventAndTheServerIsFreeAfterwards) {
  const auto leaving = Make<Sink>();
  const auto staying = Make<Sink>();
  {
    const auto counter = CreateObjectFromDll<ICounter>(path_, CLSID_Counter);
    ASSERT_TRUE(counter);
    Connection first;
    Connection second;
    ASSERT_EQ(first.Advise(counter.get(), IID_ICounterEvents, leaving.get()), S_OK);
    EXPECT_EQ(second.Advise(counter.get(), IID_ICounterEvents, counter.get()),
              CONNECT_E_CANNOTCONNECT);
    ASSERT_EQ(second.Advise(counter.get(), IID_ICounterEvents, staying.get()), S_OK);
    leaving->on_changed = [&] { first.Unadvise(); };

    LONG total = 0;
    counter->Add(2, &total);
    counter->Add(3, &total);
    EXPECT_EQ(CallExport("DllCanUnloadNow"), S_FALSE);
  }
  EXPECT_EQ(leaving->totals, std::vector<LONG>{2});
  EXPECT_EQ(staying->totals, (std::vector<LONG>{2, 5}));
  EXPECT_EQ(CallExport("DllCanUnloadNow"), S_OK);
}

TEST_F(ComServerTest, AnswersLateBoundCallsWithoutRegistration) {
  const auto counter = CreateObjectFromDll<IDispatch>(path_, CLSID_Counter);
  ASSERT_TRUE(counter);
  EXPECT_EQ(counter.As<IConnectionPointContainer>().As<IUnknown>(), counter.As<IUnknown>());

  wchar_t name[] = L"Add";
  wchar_t* names = name;
  DISPID id = 0;
  ASSERT_EQ(counter->GetIDsOfNames(IID_NULL, &names, 1, 0, &id), S_OK);
  VARIANT amount = Variant::Integer(VT_I4, 7).Detach();
  DISPPARAMS parameters = {.rgvarg = &amount, .cArgs = 1};
  Variant total;
  ASSERT_EQ(
      counter->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &parameters, total.put(), nullptr, nullptr),
      S_OK);
  EXPECT_EQ(IntegerOf(total.get()), 7);
}

TEST(VariantTest, IsReadOnlyAsWhatItsTypeSays) {
  const Variant number = Variant::Integer(VT_I2, -2);
  EXPECT_EQ(IntegerOf(number.get()), -2);
  EXPECT_FALSE(TextOf(number.get()));
  EXPECT_FALSE(BytesOf(number.get()));

  Variant copy;
  {
    const Variant bytes = Variant::ByteArray(base::AsBytes("abc"));
    copy = bytes;
  }
  EXPECT_EQ(base::AsText(BytesOf(copy.get()).value()), "abc");

  const std::vector<Variant> elements = {Variant::Text(L"a"), Variant::Integer(VT_UI4, 7)};
  const UniqueSafeArray array = MakeVariantArray(elements);
  const std::vector<Variant> back = VariantsOf(array.get());
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(TextOf(back[0].get()), L"a");
  EXPECT_EQ(back[1].type(), VT_UI4);
  EXPECT_TRUE(VariantsOf(nullptr).empty());
}

}  // namespace
}  // namespace ovix::com
