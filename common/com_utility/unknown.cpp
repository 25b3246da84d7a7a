#include "common/com_utility/unknown.h"

#include "common/com_utility/check.h"

namespace ovix::com_utility {

CUnknownSingleThread::~CUnknownSingleThread() {
  if (m_dwRef != 1) {
    ReportCheckFailure("(\"某 CUnknownSingleThread 派生类析构时引用计数不正确\",m_dwRef == 1)",
                       __FILE_NAME__, 22);
  }
}

ULONG CUnknownSingleThread::ReleaseReference() {
  const ULONG left = --m_dwRef;
  if (left == 0) {
    // Back to 1, which is what the destructor expects of an object that ends by Release.
    m_dwRef = 1;
    delete this;
  }
  return left;
}

CUnknownMultiThread::~CUnknownMultiThread() {
  DeleteCriticalSection(&m_cs);
  if (m_dwRef != 1) {
    ReportCheckFailure("(\"某 CUnknownMultiThread 派生类析构时引用计数不正确\",m_dwRef == 1)",
                       __FILE_NAME__, 38);
  }
}

ULONG CUnknownMultiThread::ReleaseReference() {
  const ULONG left = --m_dwRef;
  if (left == 0) {
    m_dwRef = 1;
    delete this;
  }
  return left;
}

}  // namespace ovix::com_utility
