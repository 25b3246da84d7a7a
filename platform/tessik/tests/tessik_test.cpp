#include "common/interfaces/tessik.h"

#include <gtest/gtest.h>

#include "common/base/module.h"
#include "common/base/peer_id.h"
#include "common/base/registry.h"
#include "common/com/create.h"

namespace ovix::com {
namespace {

std::string PeerIdOf(IVrnPeerId* peer_id) {
  char buffer[40] = {};
  LONG length = sizeof buffer;
  EXPECT_EQ(peer_id->GetPeerId(kPeerIdProduct, buffer, &length), S_OK);
  return std::string(buffer, length);
}

TEST(TessikTest, GivesOneStoredIdToEveryCaller) {
  const auto peer_id =
      CreateObjectFromDll<IVrnPeerId>(base::ProgramFolder() + L"Tessik.dll", CLSID_VrnPeerId);
  ASSERT_TRUE(peer_id);
  const std::string id = PeerIdOf(peer_id.get());
  EXPECT_TRUE(base::IsPeerId(id)) << id;
  EXPECT_EQ(PeerIdOf(peer_id.get()), id);
  EXPECT_EQ(base::MachinePeerId(), id);
  const auto stored =
      base::RegistryKey::Open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quillon Network\\Peer")
          .ReadString(L"ID");
  EXPECT_EQ(stored, std::wstring(id.begin(), id.end()));

  char small[15];
  LONG length = sizeof small;
  EXPECT_TRUE(FAILED(peer_id->GetPeerId(kPeerIdProduct, small, &length)));
  EXPECT_EQ(length, 15);
}

TEST(TessikTest, ReplacesADamagedStoredId) {
  ASSERT_TRUE(base::RegistryKey::Create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quillon Network\\Peer")
                  .WriteString(L"ID", L"not-an-id"));
  const std::optional<std::string> id = base::MachinePeerId();
  ASSERT_TRUE(id);
  EXPECT_TRUE(base::IsPeerId(*id));
  EXPECT_EQ(base::MachinePeerId(), id);
}

}  // namespace
}  // namespace ovix::com
