#include "plugins/tallo/command.h"

#include "common/base/format.h"
#include "common/com/object.h"
#include "common/com_utility/setting.h"
#include "common/com_utility/string_setter.h"

namespace ovix::tallo {
namespace {

// A failure inside the codec, a failed check included, answers E_FAIL and nothing leaves.
template <class Body>
HRESULT CodecGuard(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return E_FAIL;
  }
}

uint16_t DefaultCompressFlag() {
  static const bool compress =
      com_utility::setting::get_int("shub_command", "encode_need_compress", 0) != 0;
  return compress ? kCompressed : 0;
}

}  // namespace

STDMETHODIMP command::GetLength(ULONG* length) {
  if (!length) return E_POINTER;
  *length = this->length();
  return S_OK;
}

STDMETHODIMP command::Encode(BYTE* buffer, ULONG* length) {
  if (!buffer || !length) return E_POINTER;
  return CodecGuard([&] {
    *length = static_cast<ULONG>(encode(std::span<uint8_t>(buffer, *length)));
    return S_OK;
  });
}

STDMETHODIMP command::Decode(const BYTE* buffer, ULONG length) {
  if (!buffer && length) return E_POINTER;
  return CodecGuard([&] {
    decode(base::ByteSpan(buffer, length));
    return S_OK;
  });
}

STDMETHODIMP command::Describe(IStringSetter* text) {
  if (!text) return E_POINTER;
  return CodecGuard([&] {
    const std::string description = describe();
    text->SetString(com_utility::ToTag(description));
    return S_OK;
  });
}

STDMETHODIMP command::GetResponse(ICommand** response) {
  if (!response) return E_POINTER;
  *response = nullptr;
  return CodecGuard([&] {
    if (!response_) response_ = make_response();
    if (!response_) return E_NOTIMPL;
    *response = com::Ptr<ICommand>(response_.get()).Detach();
    return S_OK;
  });
}

STDMETHODIMP command::GetEvents(ICommandEvents** events) {
  if (!events) return E_POINTER;
  *events = com::Ptr<ICommandEvents>(owner_).Detach();
  return *events ? S_OK : E_UNEXPECTED;
}

shub_command::shub_command(uint16_t type, std::string name, ICommandService* service)
    : command(type, std::move(name)) {
  ULONG version = 0;
  if (service && SUCCEEDED(service->GetProtocolVersion(&version))) header_.version = version;
  header_.sequence = NextSequence();
  header_.client_version =
      static_cast<uint32_t>(com_utility::setting::get_int("env", "product_release_id", 0));
  header_.compress = DefaultCompressFlag();
  header_.type = type;
}

uint32_t shub_command::length() const {
  return static_cast<uint32_t>(kHeaderSize) + body_length();
}

size_t shub_command::encode(std::span<uint8_t> buffer) const {
  base::ByteWriter body;
  encode_body(body);
  PacketHeader header = header_;
  header.type = type_;
  return EncodePacket(header, body.bytes(), buffer);
}

void shub_command::decode(base::ByteSpan packet) {
  DecodedPacket decoded = DecodePacket(packet);
  header_ = decoded.header;
  type_ = decoded.header.type;
  base::ByteReader reader(decoded.body);
  decode_body(reader);
}

std::string shub_command::describe() const {
  return base::Format(
             "Version: %d\r\nSequence: %d\r\n_body_len: %d\r\nClient Version:%d(%d,%d)\r\n"
             "need compress: %d\r\nCommands: %d[%s]\r\nParameters: \n",
             static_cast<int>(header_.version), static_cast<int>(header_.sequence),
             static_cast<int>(header_.length), static_cast<int>(header_.client_version),
             static_cast<int>(header_.client_version >> 16),
             static_cast<int>(header_.client_version & 0xFFFF), static_cast<int>(header_.compress),
             static_cast<int>(type_), name().c_str()) +
         describe_body() + "\r\n";
}

cmd_report_statistic_resp::cmd_report_statistic_resp(ICommandService* service)
    : shub_command(kReportStatisticResponseType, "cmd_report_statistic_resp", service) {}

std::string cmd_report_statistic_resp::describe_body() const {
  return "result_data: " + result_data_ + "\r\n";
}

void cmd_report_statistic_resp::decode_body(base::ByteReader& reader) {
  result_data_ = ReadString(reader);
}

cmd_report_statistic::cmd_report_statistic(ICommandService* service)
    : shub_command(kReportStatisticType, "cmd_report_statistic", service), service_(service) {
  header_.compress = kCompressed;
}

com::Ptr<command> cmd_report_statistic::make_response() {
  return com::Ptr<command>::Adopt(new cmd_report_statistic_resp(service_.get()));
}

std::string cmd_report_statistic::describe_body() const {
  return "peer_id: " + peer_id + "\r\nproduct_flag: " + std::to_string(product_flag) +
         "\r\npartner_id: " + partner_id + "\r\nquillon_version: " + quillon_version +
         "\r\nmodule_name: " + module_name + "\r\nstat_data_name: " + stat_data_name +
         "\r\nstat_data: " + stat_data + "\r\n";
}

void cmd_report_statistic::encode_body(base::ByteWriter& writer) const {
  WriteString(writer, peer_id);
  writer.Write<uint32_t>(product_flag);
  for (const auto* text :
       {&partner_id, &quillon_version, &module_name, &stat_data_name, &stat_data}) {
    WriteString(writer, *text);
  }
}

uint32_t cmd_report_statistic::body_length() const {
  size_t length = 4 + peer_id.size() + 4;
  for (const auto* text :
       {&partner_id, &quillon_version, &module_name, &stat_data_name, &stat_data}) {
    length += 4 + text->size();
  }
  return static_cast<uint32_t>(length);
}

}  // namespace ovix::tallo
