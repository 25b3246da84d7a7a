#pragma once

// The usage data center, held while it is connected.
namespace ovix::marlet {

// At marlet_init, after the log is set up.
void ConnectDataCenter();
// 1 stored, 0 without a data center.
int DataCenterSetInteger(int key, int value);
int DataCenterSetString(int key, const wchar_t* text);
// At marlet_release: drops the data center, then disconnects and drops its plug-in.
void ReleaseDataCenter();

}  // namespace ovix::marlet
