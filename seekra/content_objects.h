#pragma once

#include "common/com/ptr.h"
#include "common/interfaces/seekra.h"
#include "seekra/content_record.h"

// The content objects that answers and cache entries fill. A record crosses their Set...Date
// methods as a plain pointer, so those work only inside this process.
namespace ovix::seekra {

template <class Record>
LONG* RecordArgument(const Record& record) {
  return reinterpret_cast<LONG*>(const_cast<Record*>(&record));
}

HRESULT ConstructMusic(REFIID iid, void** out) noexcept;
HRESULT ConstructLyric(REFIID iid, void** out) noexcept;
HRESULT ConstructMovie(REFIID iid, void** out) noexcept;
HRESULT ConstructSoftware(REFIID iid, void** out) noexcept;
HRESULT ConstructResourceEdit(REFIID iid, void** out) noexcept;

template <class Interface>
com::Ptr<Interface> MakeContentObject(HRESULT (*construct)(REFIID, void**) noexcept) {
  com::Ptr<Interface> object;
  construct(__uuidof(Interface), object.put_void());
  return object;
}

// Refills the object of the record's kind; unknown records fill nothing.
void FillObject(const ContentRecord& record, IVrnMusic* music, IVrnLyric* lyric, IVrnMovie* movie,
                IVrnSoftware* software);

}  // namespace ovix::seekra
