// Writes a small history through the registered objects and ends, so that another process can read
// it: verlon_writer <sub-product history path>.

#include "common/com/apartment.h"
#include "common/com/bstr.h"
#include "common/com/create.h"
#include "common/com/variant.h"
#include "common/interfaces/verlon.h"

namespace com = ovix::com;

namespace {

bool Write(const wchar_t* sub_product_path) {
  const auto history = com::CreateInstance<IVrnLocalHistory>(CLSID_VrnLocalHistory);
  com::Ptr<IVrnProductInfo> main;
  if (!history || FAILED(history->GetMainProduct(main.put()))) return false;
  bool ok = SUCCEEDED(main->SetName(com::Bstr(L"Ovix").get())) &&
            SUCCEEDED(main->SetProperty(com::Bstr(L"Channel").get(),
                                        com::Variant::Text(L"频道 7").get(), 0));

  com::Ptr<IVrnPackList> list;
  ok = ok && main->CreatePackList(list.put()) == S_OK &&
       SUCCEEDED(list->SetListVer(com::Bstr(L"3.1").get()));
  for (const wchar_t* id : {L"p1", L"p2"}) {
    com::Ptr<IVrnPackInfo> pack;
    ok = ok && list->CreatePack(pack.put()) == S_OK &&
         SUCCEEDED(pack->SetPackID(com::Bstr(id).get())) &&
         pack->SetPackInfo(com::Bstr(L"size").get(), com::Variant::Text(id).get()) == S_OK;
  }
  ok = ok && SUCCEEDED(main->SetCurrentPackList(list.get()));

  com::Ptr<IVrnProductInfo> sub;
  ok = ok && main->CreateProduct(com::Bstr(sub_product_path).get(), sub.put()) == S_OK &&
       SUCCEEDED(sub->SetName(com::Bstr(L"Codec").get())) &&
       SUCCEEDED(sub->SetVersion(com::Bstr(L"2.0").get())) &&
       main->InsertSubProduct(sub.get(), 0) == S_OK;
  return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const com::Apartment apartment;
  return argc == 2 && Write(argv[1]) ? 0 : 1;
}
