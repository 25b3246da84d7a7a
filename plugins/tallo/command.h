#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/base/bytes.h"
#include "common/com/ptr.h"
#include "common/com_utility/unknown.h"
#include "common/interfaces/engine_plugin.h"
#include "plugins/tallo/hub_packet.h"

namespace ovix::tallo {

// The base of the commands that the host's sender carries. Made, encoded and decoded on the frame
// thread.
class command : public com_utility::Implements<com_utility::CUnknownSingleThread, ICommand> {
 public:
  uint16_t type() const { return type_; }
  const std::string& name() const { return name_; }
  // The owner is not held: it lets go of its commands before it ends.
  void set_owner(ICommandEvents* owner) { owner_ = owner; }
  // The response that GetResponse made, kept as long as this request.
  command* response() const { return response_.get(); }

  STDMETHODIMP GetLength(ULONG* length) override;
  STDMETHODIMP Encode(BYTE* buffer, ULONG* length) override;
  STDMETHODIMP Decode(const BYTE* buffer, ULONG length) override;
  STDMETHODIMP Describe(IStringSetter* text) override;
  STDMETHODIMP GetResponse(ICommand** response) override;
  STDMETHODIMP GetEvents(ICommandEvents** events) override;

 protected:
  command(uint16_t type, std::string name) : type_(type), name_(std::move(name)) {}

  virtual com::Ptr<command> make_response() { return nullptr; }
  virtual uint32_t length() const = 0;
  virtual size_t encode(std::span<uint8_t> buffer) const = 0;
  virtual void decode(base::ByteSpan packet) = 0;
  virtual std::string describe() const = 0;

  uint16_t type_;

 private:
  std::string name_;
  ICommandEvents* owner_ = nullptr;
  com::Ptr<command> response_;
};

// A statistics hub command: the 20-byte header and a body of the subclass's.
class shub_command : public command {
 public:
  const PacketHeader& header() const { return header_; }

 protected:
  // Takes the next sequence number, and the protocol and client versions as they are now.
  shub_command(uint16_t type, std::string name, ICommandService* service);

  virtual std::string describe_body() const = 0;
  virtual void encode_body(base::ByteWriter& writer) const = 0;
  virtual void decode_body(base::ByteReader& reader) = 0;
  virtual uint32_t body_length() const = 0;

  uint32_t length() const override;
  size_t encode(std::span<uint8_t> buffer) const override;
  void decode(base::ByteSpan packet) override;
  std::string describe() const override;

  PacketHeader header_;
};

class cmd_report_statistic_resp : public shub_command {
 public:
  explicit cmd_report_statistic_resp(ICommandService* service);

  const std::string& result_data() const { return result_data_; }

 protected:
  std::string describe_body() const override;
  void encode_body(base::ByteWriter&) const override {}
  void decode_body(base::ByteReader& reader) override;
  uint32_t body_length() const override { return 0; }

 private:
  std::string result_data_;
};

class cmd_report_statistic : public shub_command {
 public:
  explicit cmd_report_statistic(ICommandService* service);

  std::string peer_id;
  uint32_t product_flag = 0;
  std::string partner_id;
  std::string quillon_version;
  std::string module_name;
  std::string stat_data_name;
  std::string stat_data;

 protected:
  com::Ptr<command> make_response() override;
  std::string describe_body() const override;
  void encode_body(base::ByteWriter& writer) const override;
  void decode_body(base::ByteReader&) override {}
  uint32_t body_length() const override;

 private:
  com::Ptr<ICommandService> service_;
};

}  // namespace ovix::tallo
