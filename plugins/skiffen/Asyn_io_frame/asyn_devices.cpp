#include "common/com_utility/tag_string.h"
#include "plugins/skiffen/Asyn_io_frame/asyn_file_device.h"
#include "plugins/skiffen/Asyn_io_frame/asyn_io_operation.h"
#include "plugins/skiffen/Asyn_io_frame/asyn_tcp_device.h"
#include "plugins/skiffen/comwrapper/com_instance_factory.h"
#include "plugins/skiffen/dc_exception.h"

namespace ovix::skiffen {
namespace {

struct open_parameters {
  ULONG access;
  ULONG disposition;
};

constexpr ULONG kReadWrite = 0xC0000000;
constexpr ULONG kShareReadWrite = 3;
constexpr ULONG kNormal = 128;

constexpr open_parameters parameters_of(int mode) {
  switch (mode) {
    case kCreateNew:
      return {kReadWrite, CREATE_NEW};
    case kCreateAlways:
      return {kReadWrite, CREATE_ALWAYS};
    case kReadOnly:
      return {GENERIC_READ, OPEN_EXISTING};
    default:
      return {kReadWrite, OPEN_EXISTING};
  }
}

}  // namespace

asyn_file_device::~asyn_file_device() {
  if (device_) device_->Close();
}

void asyn_file_device::open(const std::string& path, int mode) {
  device_ = ComInstanceFactory::instance().new_file_device();
  const open_parameters parameters = parameters_of(mode);
  if (FAILED(device_->Open(com_utility::ToTag(path), parameters.access, kShareReadWrite,
                           parameters.disposition, kNormal))) {
    device_ = nullptr;
    throw file_exception("open error");
  }
}

void asyn_file_device::read(asyn_io_operation* operation, ULONG length, ULONG offset) {
  if (!device_) throw file_exception("read error");
  operation->set_window(offset, length);
  if (FAILED(device_->Read(operation->host_operation()))) throw file_exception("read error");
  operation->set_pending();
}

void asyn_file_device::write(asyn_io_operation* operation, ULONG length, ULONG offset) {
  if (!device_) throw file_exception("write error");
  operation->set_window(offset, length);
  if (FAILED(device_->Write(operation->host_operation()))) throw file_exception("write error");
  operation->set_pending();
}

asyn_tcp_device::asyn_tcp_device(com::Ptr<IAsynTcpConnection> connection)
    : connection_(connection ? std::move(connection)
                             : ComInstanceFactory::instance().new_tcp_connection()) {}

void asyn_tcp_device::connect(const std::string& host, uint16_t port, asyn_io_operation* operation,
                              ULONG flags) {
  if (FAILED(
          connection_->Connect(operation->host_operation(), com_utility::ToTag(host), port, flags)))
    throw socket_exception("connect error");
  operation->set_pending();
}

void asyn_tcp_device::read(asyn_io_operation* operation, ULONG length, ULONG offset) {
  operation->set_window(offset, length);
  if (FAILED(connection_->Read(operation->host_operation()))) throw socket_exception("read error");
  operation->set_pending();
}

void asyn_tcp_device::write(asyn_io_operation* operation, ULONG length, ULONG offset) {
  operation->set_window(offset, length);
  if (FAILED(connection_->Write(operation->host_operation())))
    throw socket_exception("write error");
  operation->set_pending();
}

void asyn_tcp_device::close() {
  connection_->Close();
}

}  // namespace ovix::skiffen
