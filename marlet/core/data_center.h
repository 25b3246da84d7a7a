#pragma once

// The usage data center, Hubrin, held while it is connected. All of it runs on the player's main
// thread.
namespace ovix::marlet {

// At marlet_init, after the log is set up: loads Hubrin.dll from the program folder and connects
// its plug-in through Marlet's plug-in manager. A failure is logged and lasts for the run.
void ConnectDataCenter();
// 1 stored, 0 without a data center.
int DataCenterSetInteger(int key, int value);
// A null text is stored as a null string.
int DataCenterSetString(int key, const wchar_t* text);
// At marlet_release: drops the data center, then disconnects and drops its plug-in.
void ReleaseDataCenter();

}  // namespace ovix::marlet
