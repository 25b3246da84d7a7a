#include "plugins/skiffen/Asyn_io_frame/asyn_io_operation.h"

#include "common/com_utility/check.h"
#include "plugins/skiffen/Asyn_io_frame/asyn_io_handler.h"
#include "plugins/skiffen/comwrapper/com_instance_factory.h"

namespace ovix::skiffen {

asyn_io_operation::asyn_io_operation(asyn_io_handler* handler, ULONG size)
    : sink_(ComInstanceFactory::instance().operation_sink(this)),
      m_spAsynIoOperation(ComInstanceFactory::instance().new_io_operation(sink_.get())),
      handler_(handler) {
  asyn_io_handler* const m_io_handler_ptr = handler_;
  COM_UTILITY_CHECK(0 != m_io_handler_ptr);
  if (size != 0) {
    const HRESULT lr1 = m_spAsynIoOperation->SetBufferSize(size);
    COM_UTILITY_CHECK(((HRESULT)(lr1) >= 0));
  }
  handler_->add(this);
}

asyn_io_operation::~asyn_io_operation() {
  sink_->disconnect();
}

void asyn_io_operation::set_tag(ULONG tag) {
  m_spAsynIoOperation->SetTag(tag);
}

ULONG asyn_io_operation::tag() const {
  ULONG tag = 0;
  m_spAsynIoOperation->GetTag(&tag);
  return tag;
}

std::span<uint8_t> asyn_io_operation::buffer() const {
  BYTE* data = nullptr;
  ULONG size = 0;
  const HRESULT lr1 = m_spAsynIoOperation->GetBuffer(&data, &size);
  COM_UTILITY_CHECK(((HRESULT)(lr1) >= 0));
  return {data, size};
}

uint8_t* asyn_io_operation::grow_buffer(ULONG size) {
  if (buffer().size() < size) {
    const HRESULT lr1 = m_spAsynIoOperation->SetBufferSize(size);
    COM_UTILITY_CHECK(((HRESULT)(lr1) >= 0));
  }
  return buffer().data();
}

bool asyn_io_operation::result(ULONG& bytes, ULONG* error) const {
  ULONG code = 0;
  bytes = 0;
  const HRESULT lr1 = m_spAsynIoOperation->GetResult(&code, &bytes);
  COM_UTILITY_CHECK(((HRESULT)(lr1) >= 0));
  if (error) *error = code;
  return code == 0;
}

uint64_t asyn_io_operation::position() const {
  ULONGLONG position = 0;
  m_spAsynIoOperation->GetPosition(&position);
  return position;
}

void asyn_io_operation::set_position(uint64_t position) {
  m_spAsynIoOperation->SetPosition(position);
}

void asyn_io_operation::set_window(ULONG offset, ULONG length) {
  const HRESULT lr1 = m_spAsynIoOperation->SetWindow(offset, length);
  COM_UTILITY_CHECK(((HRESULT)(lr1) >= 0));
}

void asyn_io_operation::cancel() {
  m_spAsynIoOperation->Cancel();
  pending_ = false;
  handler_ = nullptr;
}

void asyn_io_operation::completion(IAsynIoOperation* asynIoOperation_ptr) {
  COM_UTILITY_CHECK(m_spAsynIoOperation.get() == asynIoOperation_ptr);
  pending_ = false;
  // The host sends nothing after a cancel, and the handler alone destroys its operations.
  if (handler_) handler_->operation_complete(this);
}

asyn_io_handler::~asyn_io_handler() {
  std::set<asyn_io_operation*> left;
  {
    const std::lock_guard hold(lock_);
    left.swap(operations_);
  }
  for (asyn_io_operation* operation : left) {
    if (operation->pending()) operation->cancel();
    delete operation;
  }
}

void asyn_io_handler::add(asyn_io_operation* operation_ptr) {
  COM_UTILITY_CHECK(0 != operation_ptr);
  const std::lock_guard hold(lock_);
  const auto insert_result = operations_.insert(operation_ptr);
  COM_UTILITY_CHECK(true == insert_result.second);
}

void asyn_io_handler::remove(asyn_io_operation* operation_ptr) {
  COM_UTILITY_CHECK(0 != operation_ptr);
  const std::lock_guard hold(lock_);
  const size_t deleted_number = operations_.erase(operation_ptr);
  COM_UTILITY_CHECK(deleted_number > 0);
}

void asyn_io_handler::release_operation(asyn_io_operation* operation_ptr) {
  COM_UTILITY_CHECK(operation_ptr->handler_ptr() == this || !operation_ptr->handler_ptr());
  remove(operation_ptr);
  if (operation_ptr->pending()) operation_ptr->cancel();
  delete operation_ptr;
}

}  // namespace ovix::skiffen
