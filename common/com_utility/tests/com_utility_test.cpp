#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/com/object.h"
#include "common/com_utility/check.h"
#include "common/com_utility/module_name.h"
#include "common/com_utility/setting.h"
#include "common/com_utility/string_setter.h"
#include "common/com_utility/unknown.h"
#include "common/com_utility/vrn_data.h"
#include "platform/plugin_host/data_node.h"
#include "platform/plugin_host/frame_thread.h"
#include "platform/plugin_host/host_object.h"

namespace ovix::com_utility {
namespace {

class Counted : public Implements<CUnknownMultiThread, IStringSetter> {
 public:
  explicit Counted(bool& ended) : ended_(ended) {}
  ~Counted() override { ended_ = true; }
  STDMETHODIMP SetString(tagSTRING) override { return S_OK; }

 private:
  bool& ended_;
};

TEST(ComUtilityTest, CountsStartAtOneAndTheLastReleaseEnds) {
  const long locks = com::ModuleLock::count();
  bool ended = false;
  auto* object = new Counted(ended);
  EXPECT_EQ(com::ModuleLock::count(), locks + 1);
  EXPECT_EQ(object->AddRef(), 2u);
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_FALSE(ended);
  void* out = object;
  EXPECT_EQ(object->QueryInterface(IID_IUnknown, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(object->QueryInterface(IID_IStringSetter, &out), S_OK);
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_TRUE(ended);
  EXPECT_EQ(com::ModuleLock::count(), locks);
}

// Hears what the process writes to the debugger output meanwhile, as a debugger would: each
// write is an exception that reaches the vectored handlers first.
class DebugOutput {
 public:
  DebugOutput() : handler_(AddVectoredExceptionHandler(1, &Hear)) { heard_ = &text_; }
  DebugOutput(const DebugOutput&) = delete;
  DebugOutput& operator=(const DebugOutput&) = delete;
  ~DebugOutput() {
    RemoveVectoredExceptionHandler(handler_);
    heard_ = nullptr;
  }

  const std::string& text() const { return text_; }

 private:
  static LONG CALLBACK Hear(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    if (record.ExceptionCode == DBG_PRINTEXCEPTION_C && record.NumberParameters >= 2 && heard_) {
      // The length counts the terminator.
      heard_->append(reinterpret_cast<const char*>(record.ExceptionInformation[1]),
                     record.ExceptionInformation[0] - 1);
    }
    return EXCEPTION_CONTINUE_SEARCH;
  }

  inline static std::string* heard_ = nullptr;
  std::string text_;
  void* handler_;
};

TEST(ComUtilityTest, AWrongCountAtTheEndIsReportedAndTheProcessGoesOn) {
  std::string single;
  {
    const DebugOutput output;
    std::string text;
    auto* setter = new CStringSetter(text);
    setter->AddRef();
    // Deleted with two references: the destructor reports and returns.
    delete setter;
    single = output.text();
  }
  EXPECT_EQ(single,
            "(\"某 CUnknownSingleThread 派生类析构时引用计数不正确\",m_dwRef == 1) not true, "
            "file: unknown.cpp line: 22\n");

  bool ended = false;
  std::string multi;
  {
    const DebugOutput output;
    auto* object = new Counted(ended);
    object->AddRef();
    delete object;
    multi = output.text();
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(multi,
            "(\"某 CUnknownMultiThread 派生类析构时引用计数不正确\",m_dwRef == 1) not true, "
            "file: unknown.cpp line: 38\n");

  // A count that ends right says nothing.
  const DebugOutput output;
  ended = false;
  auto* object = new Counted(ended);
  object->Release();
  EXPECT_TRUE(ended);
  EXPECT_EQ(output.text(), "");
}

TEST(ComUtilityTest, AFailedCheckNamesItsExpressionFileAndLine) {
  try {
    COM_UTILITY_CHECK(1 + 1 == 3);
    FAIL();
  } catch (const std::logic_error& error) {
    EXPECT_EQ(
        std::string(error.what()),
        "(1 + 1 == 3) not true, file: com_utility_test.cpp line: " + std::to_string(__LINE__ - 5));
  }
}

TEST(ComUtilityTest, AnObjectsModuleIsWhereItsCodeIs) {
  bool ended = false;
  const auto object = com::Ptr<Counted>::Adopt(new Counted(ended));
  EXPECT_EQ(GetObjectModuleName(static_cast<IStringSetter*>(object.get())), "com_utility_test.exe");
  const void* nothing_there = reinterpret_cast<const void*>(uintptr_t{16});
  EXPECT_EQ(GetObjectModuleName(nothing_there), "");
  EXPECT_EQ(GetObjectModuleName(nullptr), "");
  const int not_an_object = 0;
  EXPECT_EQ(GetObjectModuleName(&not_an_object), "");

  const GUID id = GuidFromString("{70DB9E39-08C1-4b90-910D-D1EB3A2FE5C1}");
  EXPECT_EQ(id.Data1, 0x70DB9E39u);
  EXPECT_EQ(id.Data4[7], 0xC1);
}

// Answers the flags by name, and every number as 1, so a flag read as a number shows.
class Flags : public com::Object<IConfigService> {
 public:
  STDMETHODIMP SetInt(tagSTRING, tagSTRING, int) override { return E_NOTIMPL; }
  STDMETHODIMP GetInt(tagSTRING, tagSTRING, int* value) override {
    *value = 1;
    return S_OK;
  }
  STDMETHODIMP SetBool(tagSTRING, tagSTRING, int) override { return E_NOTIMPL; }
  STDMETHODIMP GetBool(tagSTRING, tagSTRING key, int* value) override {
    const auto found = kFlags.find(std::string(ViewOf(key)));
    if (found == kFlags.end()) return E_FAIL;
    *value = found->second;
    return S_OK;
  }
  STDMETHODIMP SetString(tagSTRING, tagSTRING, tagSTRING) override { return E_NOTIMPL; }
  STDMETHODIMP GetString(tagSTRING, tagSTRING, IStringSetter*) override { return E_NOTIMPL; }

 private:
  inline static const std::map<std::string, int> kFlags = {
      {"one", 1}, {"zero", 0}, {"two", 2}, {"minus", -1}};
};

TEST(ComUtilityTest, AFlagIsTrueExactlyWhenItReadsOne) {
  const auto flags = com::Make<Flags>();
  setting::Attach(flags.get());
  struct Case {
    const char* key;
    bool fallback;
    bool expected;
  };
  for (const Case& c : {Case{"one", false, true},
                        {"zero", true, false},
                        {"two", true, false},
                        {"minus", true, false},
                        {"absent", true, true},
                        {"absent", false, false}}) {
    EXPECT_EQ(setting::get_bool("section", c.key, c.fallback), c.expected) << c.key;
  }
  setting::Detach();
  EXPECT_TRUE(setting::get_bool("section", "one", true));
  EXPECT_FALSE(setting::get_bool("section", "one", false));
}

TEST(ComUtilityTest, ForeignReportDataIsCopiedIntoAnEngineNode) {
  const auto frame = std::make_shared<plugin_host::FrameThread>();
  const auto host = com::Make<plugin_host::HostObject>(frame);
  vrn_data::SetHost(host.get());

  const auto foreign = com::Make<plugin_host::DataNode>();
  foreign->content().name = "foreign";
  foreign->content().Set("count", int64_t{3});
  vrn_data data;
  data.attach(static_cast<IDataNode*>(foreign.get()));
  ASSERT_TRUE(data);
  EXPECT_NE(data.node(), static_cast<IDataNode*>(foreign.get()));
  EXPECT_EQ(data.serialize(), "foreign{count=#3;}");
  EXPECT_EQ(data.get_int64("count", -1), 3);
  EXPECT_EQ(data.get_int64("absent", -1), -1);

  // An object that is no node is not used as one.
  std::string text;
  CStringSetter not_a_node(text);
  vrn_data other;
  other.attach(&not_a_node);
  EXPECT_FALSE(other);
  data.attach(nullptr);
  EXPECT_EQ(data.serialize(), "foreign{}");

  vrn_data::SetHost(nullptr);
  EXPECT_FALSE(vrn_data::New());
}

}  // namespace
}  // namespace ovix::com_utility
