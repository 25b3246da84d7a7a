/*
 * Acts as the hub that receives statistics reports, and helps run the program that sends them.
 * Serve reads a packet, DecodeHubReport decrypts and parses it, the report is stored, and the
 * test's policy picks the reply, which may be a proper answer or a deliberately bad one. Packets
 * in both directions share one form: version, sequence and size in clear, then AES blocks whose
 * key is the MD5 of the version and sequence. `lock_` guards the stored reports and the connection
 * count.
 */
#include "tests/support/statistics_hub.h"

#include <windows.h>

#include <bcrypt.h>
#include <zlib.h>

#include <stdexcept>

#include "common/base/module.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace ovix::test {
namespace {

using Bytes = std::string;

// Turns a failed CNG call into an exception, so no step goes on with a bad handle or half a
// result.
void Ok(NTSTATUS status) {
  if (!BCRYPT_SUCCESS(status)) throw std::runtime_error("CNG failed in the test hub");
}

// The 16 bytes of the digest serve as an AES-128 key.
Bytes Md5(std::string_view data) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  Ok(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0));
  Bytes digest(16, '\0');
  BCRYPT_HASH_HANDLE hash = nullptr;
  Ok(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
  Ok(BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())),
                    static_cast<ULONG>(data.size()), 0));
  Ok(BCryptFinishHash(hash, reinterpret_cast<PUCHAR>(digest.data()), 16, 0));
  BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return digest;
}

// No padding flag is passed, so the data must be a multiple of 16 bytes, and the output is as long
// as the input. Of the key, 16 bytes are read. Callers add and strip the padding themselves.
Bytes Aes(bool encrypt, std::string_view key, std::string_view data) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  Ok(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_AES_ALGORITHM, nullptr, 0));
  wchar_t mode[] = BCRYPT_CHAIN_MODE_ECB;
  Ok(BCryptSetProperty(algorithm, BCRYPT_CHAINING_MODE, reinterpret_cast<PUCHAR>(mode), sizeof mode,
                       0));
  BCRYPT_KEY_HANDLE handle = nullptr;
  Ok(BCryptGenerateSymmetricKey(algorithm, &handle, nullptr, 0,
                                reinterpret_cast<PUCHAR>(const_cast<char*>(key.data())), 16, 0));
  Bytes out(data.size(), '\0');
  ULONG done = 0;
  const auto input = reinterpret_cast<PUCHAR>(const_cast<char*>(data.data()));
  const auto output = reinterpret_cast<PUCHAR>(out.data());
  const auto size = static_cast<ULONG>(data.size());
  Ok(encrypt ? BCryptEncrypt(handle, input, size, nullptr, nullptr, 0, output, size, &done, 0)
             : BCryptDecrypt(handle, input, size, nullptr, nullptr, 0, output, size, &done, 0));
  BCryptDestroyKey(handle);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return out;
}

// Little-endian, read from the highest byte down. The caller must know that four bytes are there;
// the cast keeps bytes from 0x80 up from extending their sign.
uint32_t Get32(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

uint16_t Get16(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1])
                                                                     << 8);
}

void Put32(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> 8 * i);
}

void Put16(Bytes& out, uint16_t value) {
  out += static_cast<char>(value);
  out += static_cast<char>(value >> 8);
}

// Reads fields off the front of `bytes`. Once a read fails, `ok` stays false, so a caller can read
// a whole row of fields and check once at the end.
struct Cursor {
  std::string_view bytes;
  bool ok = true;

  uint32_t U32() {
    if (bytes.size() < 4) return ok = false, 0;
    const uint32_t value = Get32(bytes, 0);
    bytes.remove_prefix(4);
    return value;
  }
  std::string Text() {
    const uint32_t length = U32();
    // The length comes from the sender, so it is compared with what is left before anything is
    // taken. 03 00 00 00 61 62 63 gives "abc".
    if (!ok || length > bytes.size()) return ok = false, "";
    std::string text(bytes.substr(0, length));
    bytes.remove_prefix(length);
    return text;
  }
};

std::string Packet(uint32_t version, uint32_t sequence, std::string plain, bool break_padding) {
  // Between 1 and 16, never 0: a text of 16 bytes gets a full block more, so the last byte can be
  // relied on to give the padding's length.
  const size_t pad = 16 - plain.size() % 16;
  // Zero is no valid padding length, so a receiver that checks the padding must refuse the packet.
  plain.append(pad, static_cast<char>(break_padding ? 0 : pad));
  Bytes head;
  Put32(head, version);
  Put32(head, sequence);
  // The key comes from the first 8 bytes, so it is made before the size joins the head.
  const Bytes encrypted = Aes(true, Md5(head), plain);
  Put32(head, static_cast<uint32_t>(encrypted.size()));
  return head + encrypted;
}

// The plain text of an answer: 8 bytes of header, then the length and the data. "{}" uncompressed
// makes 8 + 4 + 2 = 14 bytes, which Packet pads to 16 and sends as 28.
std::string AnswerPlain(std::string_view result_data, bool compress, uint16_t type) {
  Bytes body;
  Put32(body, static_cast<uint32_t>(result_data.size()));
  body += result_data;
  if (compress) {
    // On the way in the size is the buffer's room, on the way out the bytes used. The length in
    // front of the data is compressed along with it.
    uLongf size = compressBound(static_cast<uLong>(body.size()));
    Bytes packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
              reinterpret_cast<const Bytef*>(body.data()), static_cast<uLong>(body.size()), 6);
    body = packed.substr(0, size);
  }
  Bytes plain;
  Put32(plain, 0x00010002);
  // 256 marks a compressed body and 0 a plain one; DecodeHubReport takes no other value.
  Put16(plain, compress ? 256 : 0);
  Put16(plain, type);
  return plain + body;
}

}  // namespace

std::optional<HubReport> DecodeHubReport(std::string_view packet) {
  // At least the 12 bytes in clear and one block, and whole blocks after them; Aes would throw on
  // a part of one.
  if (packet.size() < 28 || (packet.size() - 12) % 16 != 0) return std::nullopt;
  if (Get32(packet, 8) != packet.size() - 12) return std::nullopt;
  Bytes plain = Aes(false, Md5(packet.substr(0, 8)), packet.substr(12));
  const int pad = static_cast<uint8_t>(plain.back());
  // Checked before the loop, which steps back `pad` bytes from the end of a text that may be just
  // 16 long.
  if (pad < 1 || pad > 16) return std::nullopt;
  for (int i = 0; i < pad; ++i) {
    if (static_cast<uint8_t>(plain[plain.size() - 1 - i]) != pad) return std::nullopt;
  }
  plain.resize(plain.size() - pad);
  // Padding of 16 on a single block leaves nothing, and the header reads below need 8 bytes.
  if (plain.size() < 8) return std::nullopt;

  HubReport report;
  report.version = Get32(packet, 0);
  report.sequence = Get32(packet, 4);
  report.client_version = Get32(plain, 0);
  report.compress = Get16(plain, 4);
  report.type = Get16(plain, 6);
  Bytes body = plain.substr(8);
  if (report.compress == 256) {
    // Room for 64 MiB; a body that inflates to more makes uncompress fail, and the report is
    // refused.
    uLongf size = 64 << 20;
    Bytes inflated(size, '\0');
    if (uncompress(reinterpret_cast<Bytef*>(inflated.data()), &size,
                   reinterpret_cast<const Bytef*>(body.data()),
                   static_cast<uLong>(body.size())) != Z_OK) {
      return std::nullopt;
    }
    body = inflated.substr(0, size);
  } else if (report.compress != 0) {
    return std::nullopt;
  }
  // The cursor looks into `body`, which must stay unchanged while the fields are read. Their order
  // is the order on the wire.
  Cursor cursor{body};
  report.peer_id = cursor.Text();
  report.product_flag = cursor.U32();
  report.partner_id = cursor.Text();
  report.quillon_version = cursor.Text();
  report.module_name = cursor.Text();
  report.stat_data_name = cursor.Text();
  report.stat_data = cursor.Text();
  // Bytes left over are refused as well as missing ones, so a sender that adds a field is noticed.
  if (!cursor.ok || !cursor.bytes.empty()) return std::nullopt;
  return report;
}

std::string EncodeHubAnswer(uint32_t version, uint32_t sequence, std::string_view result_data,
                            bool compress, uint16_t type) {
  return Packet(version, sequence, AnswerPlain(result_data, compress, type), false);
}

// Size and key are right, so the receiver can decrypt it all and fails at the padding: the 14
// bytes of plain text are followed by two zeros instead of two twos.
std::string EncodeCorruptHubAnswer(uint32_t version, uint32_t sequence) {
  return Packet(version, sequence, AnswerPlain("{}", false, 3036), true);
}

StatisticsHub::StatisticsHub(Policy policy)
    : policy_(std::move(policy)),
      server_([this](TcpConnection& connection) { Serve(connection); }) {}

// Returns a copy, so a test can go through it while more reports come in.
std::vector<HubReport> StatisticsHub::reports() const {
  const std::lock_guard guard(lock_);
  return reports_;
}

// Filters the copy that reports() makes, and so holds no lock itself.
std::vector<HubReport> StatisticsHub::reports_of(std::string_view module) const {
  std::vector<HubReport> found;
  for (auto& report : reports()) {
    if (report.module_name == module) found.push_back(report);
  }
  return found;
}

size_t StatisticsHub::connections() const {
  const std::lock_guard guard(lock_);
  return connections_;
}

void StatisticsHub::Serve(TcpConnection& connection) {
  {
    const std::lock_guard guard(lock_);
    ++connections_;
  }
  for (;;) {
    const std::string head = connection.ReceiveExactly(12);
    if (head.size() < 12) return;
    // If the client closes early, this is shorter than the size in the head. Decoding then fails
    // and serving ends.
    const std::string rest = connection.ReceiveExactly(Get32(head, 8));
    const auto report = DecodeHubReport(head + rest);
    if (!report) return;
    size_t index = 0;
    {
      const std::lock_guard guard(lock_);
      // The report's place among those of all connections, counting from 0, not its place on this
      // one.
      index = reports_.size();
      reports_.push_back(*report);
    }
    std::string result = "{}";
    // The report is stored before the reply is chosen, so a test sees it even if no answer is
    // sent. The lock is free by now, so a policy may call reports(). Replies that break out of the
    // switch leave the connection open for the next report; those that return end it.
    switch (policy_(*report, index, result)) {
      case HubReply::kAnswer:
        connection.Send(EncodeHubAnswer(report->version, report->sequence, result));
        break;
      case HubReply::kClose:
        return;
      case HubReply::kTruncate: {
        const std::string answer = EncodeHubAnswer(report->version, report->sequence, result);
        // Half of a 28-byte answer is 14: the whole head and two bytes of the block it promises.
        connection.Send(std::string_view(answer).substr(0, answer.size() / 2));
        return;
      }
      case HubReply::kCorrupt:
        connection.Send(EncodeCorruptHubAnswer(report->version, report->sequence));
        break;
      case HubReply::kWrongType:
        connection.Send(EncodeHubAnswer(report->version, report->sequence, result, false, 3035));
        break;
      case HubReply::kSilent:
        // Holds the connection open without a word until the client gives up.
        connection.ReceiveUntilClosed();
        return;
    }
  }
}

// Runs the fixture with the program folder, the data folder and the time as arguments. Gives its
// exit code, or nothing if it outlasts the default deadline, in which case the end of `host` kills
// it. That deadline does not grow with `milliseconds`.
std::optional<unsigned long> RunPluginHost(const std::wstring& data_folder, int milliseconds,
                                           bool passive_provider) {
  // A backslash before a closing quote would escape it.
  const auto quoted = [](std::wstring folder) {
    while (folder.ends_with(L'\\')) folder.pop_back();
    return L"\"" + folder + L"\" ";
  };
  const std::wstring arguments = quoted(base::ProgramFolder()) + quoted(data_folder) +
                                 std::to_wstring(milliseconds) +
                                 (passive_provider ? L" --passive" : L"");
  const Process host(FixturePath(L"PluginHostFixture.exe"), arguments);
  return host.WaitForExit();
}

void WriteEngineSettings(const std::wstring& data_folder, uint16_t hub_port,
                         std::string_view more) {
  std::string text;
  // Port 0 leaves out the hub section altogether.
  if (hub_port) {
    text = "[hub]\r\nhubstat_server=127.0.0.1\r\nhubstat_port=" + std::to_string(hub_port) + "\r\n";
  }
  // Goes right after the hub lines, so keys in `more` belong to [hub] until it opens a section of
  // its own.
  text += more;
  // The name is appended as it is, so the folder must end in a backslash.
  WriteWholeFile(data_folder + L"Dunmere.ini", text);
}

}  // namespace ovix::test
