#include <gtest/gtest.h>

#include "common/base/module.h"
#include "common/com/bstr.h"
#include "common/com/connection_point.h"
#include "common/com/create.h"
#include "common/com/object.h"
#include "common/com/variant.h"
#include "common/interfaces/seekra.h"
#include "tests/support/wait.h"

namespace ovix::seekra {
namespace {

// Echoes each request with the thread it ran on; "no" is answered S_FALSE.
class Sink : public com::Object<_IThreadManagerEvents> {
 public:
  STDMETHODIMP OtherThread(SAFEARRAY* request, SAFEARRAY** result) override {
    std::vector<com::Variant> elements = com::VariantsOf(request);
    const std::wstring word(com::TextOf(elements.at(0).get()).value());
    elements.push_back(com::Variant::Integer(VT_UI4, GetCurrentThreadId()));
    *result = com::MakeVariantArray(elements).release();
    return word == L"no" ? S_FALSE : S_OK;
  }

  STDMETHODIMP MainThread(SAFEARRAY* result) override {
    std::vector<std::wstring> texts;
    const std::vector<com::Variant> elements = com::VariantsOf(result);
    texts.emplace_back(com::TextOf(elements.at(0).get()).value());
    texts.emplace_back(com::TextOf(elements.at(2).get()).value());
    worker = static_cast<DWORD>(com::IntegerOf(elements.at(1).get()).value());
    results.push_back(texts);
    threads.push_back(GetCurrentThreadId());
    if (manager && results.size() == 2) ended = manager->EndThread(worker);
    return S_OK;
  }

  std::vector<std::vector<std::wstring>> results;
  std::vector<DWORD> threads;
  DWORD worker = 0;
  IThreadManager* manager = nullptr;
  HRESULT ended = E_PENDING;
};

HRESULT Send(IThreadManager* manager, ULONG thread, const wchar_t* word) {
  const com::Variant element = com::Variant::Text(word);
  return manager->SendParaThread(thread, com::MakeVariantArray({&element, 1}).get());
}

TEST(ThreadManagerTest, RunsRequestsInOrderOnItsWorkerAndAnswersOnThisThread) {
  const auto manager = com::CreateObjectFromDll<IThreadManager>(
      base::ProgramFolder() + L"Seekra.dll", CLSID_ThreadManager);
  ASSERT_TRUE(manager);
  const auto sink = com::Make<Sink>();
  sink->manager = manager.get();
  com::Connection connection;
  ASSERT_EQ(connection.Advise(manager.get(), IID__IThreadManagerEvents, sink->identity()), S_OK);

  ULONG thread = 0;
  ASSERT_EQ(manager->SetThread(&thread), S_OK);
  ASSERT_NE(thread, 0u);
  ASSERT_EQ(Send(manager.get(), thread, L"yes"), S_OK);
  ASSERT_EQ(Send(manager.get(), thread, L"no"), S_OK);
  ASSERT_TRUE(test::WaitUntil([&] { return sink->results.size() == 2; }));
  EXPECT_EQ(sink->results[0], (std::vector<std::wstring>{L"yes", L"true"}));
  EXPECT_EQ(sink->results[1], (std::vector<std::wstring>{L"no", L"false"}));
  EXPECT_EQ(sink->worker, thread);
  EXPECT_EQ(sink->threads, (std::vector<DWORD>{GetCurrentThreadId(), GetCurrentThreadId()}));
  // Ended from inside its own result: the worker is back in its wait and stops at once.
  EXPECT_EQ(sink->ended, S_OK);
  EXPECT_TRUE(FAILED(Send(manager.get(), thread, L"late")));
  EXPECT_EQ(manager->EndThread(thread), S_OK);

  // Without a sink a request still runs through, and reaches no one.
  connection.Unadvise();
  ASSERT_EQ(manager->SetThread(&thread), S_OK);
  ASSERT_EQ(Send(manager.get(), thread, L"alone"), S_OK);
  test::PumpFor(std::chrono::milliseconds(300));
  EXPECT_EQ(sink->results.size(), 2u);
  EXPECT_EQ(manager->EndThread(thread), S_OK);
}

}  // namespace
}  // namespace ovix::seekra
