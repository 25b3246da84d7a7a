// The client against a service of the test's own, fed with task records as the service sends them.

#include "marlet/core/net_downloader.h"

#include <gtest/gtest.h>

#include <map>

#include "common/base/bytes.h"
#include "common/com/bstr.h"
#include "common/com/variant.h"
#include "marlet/core/codec_state.h"
#include "marlet/core/folders.h"

namespace ovix::marlet {
namespace {

class FakeTask final : public com::Object<IVrnTask> {
 public:
  explicit FakeTask(long id, HRESULT start) : id_(id), start_(start) {}
  STDMETHODIMP Start() override { return start_; }
  STDMETHODIMP Stop() override { return S_OK; }
  STDMETHODIMP Pause() override { return E_FAIL; }
  STDMETHODIMP GetValue(vrnTaskProperty key, VARIANT* value) override {
    if (key != vrnTaskProp_TaskID) return E_INVALIDARG;
    *value = com::Variant::Integer(VT_I4, id_).Detach();
    return S_OK;
  }
  STDMETHODIMP SetValue(vrnTaskProperty key, VARIANT value) override {
    values[key] = com::Variant(value);
    return S_OK;
  }
  STDMETHODIMP InvokeHandler(vrnTaskHandler, VARIANT, VARIANT*) override { return E_NOTIMPL; }
  STDMETHODIMP StartUpload() override { return E_NOTIMPL; }

  std::map<long, com::Variant> values;

 private:
  long id_;
  HRESULT start_;
};

// Takes every entry. Without an event source among `Sources`, no sink can be advised.
template <class... Sources>
class FakeManager final : public com::Object<IVrnDownloadManager, Sources...> {
 public:
  STDMETHODIMP GetManagerID(GUID*) override { return E_NOTIMPL; }
  STDMETHODIMP CreateTask(VARIANT, IVrnTask** task) override {
    last_task = com::Make<FakeTask>(++next_id_, start);
    return last_task.CopyTo(task);
  }
  STDMETHODIMP SetDownloadConfig(vrnDownloadConfig, VARIANT) override { return E_NOTIMPL; }
  STDMETHODIMP GetDownloadConfig(vrnDownloadConfig, VARIANT*) override { return E_NOTIMPL; }
  STDMETHODIMP InvokeUtility(vrnDownloadUtility, VARIANT, VARIANT*, long) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP SetTaskDeadDuration(long) override { return E_NOTIMPL; }
  STDMETHODIMP CreateTaskFromCfg(VARIANT, IVrnTask**) override { return E_NOTIMPL; }
  STDMETHODIMP ImportTempTask(BSTR, VARIANT, VARIANT, long, long*) override { return E_NOTIMPL; }

  HRESULT start = S_OK;
  com::Ptr<FakeTask> last_task;

 private:
  long next_id_ = 100;
};

class FakeService final : public com::Object<IVrnDownloadService> {
 public:
  explicit FakeService(com::Ptr<IVrnDownloadManager> manager) : manager_(std::move(manager)) {}
  STDMETHODIMP Connect(long product, VARIANT, IVrnDownloadManager** manager) override {
    EXPECT_EQ(product, 2048);
    return manager_.CopyTo(manager);
  }
  STDMETHODIMP Disconnect(IVrnDownloadManager*) override { return E_NOTIMPL; }

 private:
  com::Ptr<IVrnDownloadManager> manager_;
};

using AdvisableManager = FakeManager<com::EventSource<IVrnDownloadEvents>>;

struct Record {
  long id;
  int32_t state;
  const wchar_t* name = L"x.exe";
  uint32_t size = 2168;
};

com::Variant Records(std::initializer_list<Record> records) {
  base::ByteWriter writer;
  for (const Record& r : records) {
    const size_t start = writer.bytes().size();
    writer.Write<uint32_t>(r.size);
    writer.Write<uint32_t>(1);
    writer.Write<uint32_t>(static_cast<uint32_t>(r.id));
    writer.Write<int32_t>(r.state);
    while (writer.bytes().size() - start < 104) writer.Write<uint8_t>(0);
    for (const wchar_t* c = r.name; *c; ++c) writer.Write<uint16_t>(*c);
    while (writer.bytes().size() - start < r.size) writer.Write<uint8_t>(0);
  }
  return com::Variant::ByteArray(writer.bytes());
}

class NetDownloaderTest : public testing::Test {
 protected:
  long Add(long kind, const std::wstring& url = L"http://h/a.pkg",
           const std::wstring& path = L"C:\\d\\") {
    long id = 0;
    EXPECT_EQ(downloader_->AddTask(com::Bstr(url).get(), com::Bstr(path).get(), kind, &id), S_OK);
    return id;
  }

  long Changes(long count, const com::Variant& records) {
    long alive = 0;
    EXPECT_EQ(downloader_->TasksChanges(count, records.get(), &alive), S_OK);
    return alive;
  }

  void SetUp() override { downloader_->Init(com::Make<FakeService>(manager_)); }
  void TearDown() override { downloader_->PreRelease(); }

  com::Ptr<AdvisableManager> manager_ = com::Make<AdvisableManager>();
  com::Ptr<NetDownloader> downloader_ = com::Make<NetDownloader>();
};

TEST_F(NetDownloaderTest, NamesTheTargetFromThePathOrTheUrl) {
  const struct {
    const wchar_t *url, *path, *folder, *name;
  } cases[] = {
      {L"http://h/dir/a.pkg", L"C:\\d\\", L"C:\\d\\", L"a.pkg"},
      {L"http://h/dir/", L"C:\\d\\", L"C:\\d\\", L"tmp"},
      {L"http://h/a.pkg", L"C:\\d\\b.bin", L"C:\\d\\", L"b.bin"},
  };
  for (const auto& c : cases) {
    const long id = Add(kCataloguePackage, c.url, c.path);
    const auto& values = manager_->last_task->values;
    EXPECT_EQ(com::TextOf(values.at(vrnTaskProp_FilePath).get()), c.folder);
    EXPECT_EQ(com::TextOf(values.at(vrnTaskProp_FileName).get()), c.name);
    EXPECT_EQ(com::IntegerOf(values.at(vrnTaskProp_DownloadType).get()),
              static_cast<int32_t>(0x80000006));
    com::Ptr<IVrnTask> task;
    ASSERT_EQ(downloader_->GetTask(id, task.put()), S_OK);
    EXPECT_EQ(task.get(), static_cast<IVrnTask*>(manager_->last_task.get()));
  }
  com::Ptr<IVrnTask> none;
  EXPECT_EQ(downloader_->GetTask(7, none.put()), S_OK);
  EXPECT_FALSE(none);
}

TEST_F(NetDownloaderTest, AFailedCodecRecordDoesNotHideTheRecordsAfterIt) {
  WritePrivateProfileStringW(L"vod", L"id", L"20260101",
                             (GetUpdatesPath() + L"ovixupdate.ini").c_str());
  const std::wstring recorded = GetVodPath() + L"updates.ini";
  DeleteFileW(recorded.c_str());
  const long codec = Add(kCodecTask);
  const long package = Add(kCataloguePackage);
  EXPECT_EQ(TheCodecState().progress(), 0);
  EXPECT_EQ(Changes(2, Records({{codec, 12}, {package, 11}})), 1);
  EXPECT_EQ(TheCodecState().progress(), -1);
  wchar_t id[32] = {};
  GetPrivateProfileStringW(L"datalite", L"id", L"", id, 32, recorded.c_str());
  EXPECT_EQ(std::wstring(id), L"20260101");

  // Told again, when the service stops it, a finished package is not taken a second time.
  DeleteFileW(recorded.c_str());
  EXPECT_EQ(Changes(1, Records({{package, 11}})), 1);
  EXPECT_EQ(GetFileAttributesW(recorded.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(NetDownloaderTest, RefusesWhatItCannotReadOrTrust) {
  const long codec = Add(kCodecTask);
  // No records, or none that can be read.
  EXPECT_EQ(Changes(0, com::Variant()), 1);
  long alive = 0;
  EXPECT_EQ(downloader_->TasksChanges(1, com::Variant::Text(L"records").get(), &alive), E_FAIL);
  EXPECT_EQ(alive, 1);
  EXPECT_EQ(Changes(1, Records({{codec, 11, L"x.exe", 2000}})), 1);
  EXPECT_EQ(TheCodecState().progress(), 0) << "a short record is not read";
  // A completed installer whose name would lead out of the codecs folder.
  EXPECT_EQ(Changes(1, Records({{codec, 11, L"..\\x.exe"}})), 1);
  EXPECT_EQ(TheCodecState().progress(), -1);
  EXPECT_EQ(TheCodecState().installer_path(), L"");
}

TEST(NetDownloaderUnconnectedTest, CodecTasksFailWithoutEventsOrAStart) {
  const auto without_events = com::Make<FakeManager<>>();
  const auto not_starting = com::Make<AdvisableManager>();
  not_starting->start = E_FAIL;
  const com::Ptr<IVrnDownloadManager> managers[] = {nullptr, without_events, not_starting};
  for (const auto& manager : managers) {
    const auto downloader = com::Make<NetDownloader>();
    downloader->Init(manager ? com::Ptr<IVrnDownloadService>(com::Make<FakeService>(manager))
                             : nullptr);
    TheCodecState().Reset();
    long id = 0;
    EXPECT_EQ(downloader->AddTask(com::Bstr(L"http://h/a.exe").get(), com::Bstr(L"C:\\").get(),
                                  kCodecTask, &id),
              S_FALSE);
    EXPECT_EQ(TheCodecState().progress(), -1);
    downloader->PreRelease();
  }
}

}  // namespace
}  // namespace ovix::marlet
