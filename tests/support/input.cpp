/*
 * Feeds mouse and keyboard events to the system with SendInput. Mouse events carry event_time,
 * which moves on only when PressButton starts a new gesture, so everything up to the next press
 * shares one time. The higher calls are built from the single moves, presses and releases.
 */
#include "tests/support/input.h"

#include <ranges>

#include "tests/support/wait.h"

namespace ovix::test {
namespace {

// Events carry their own time, so that whether two clicks are a double click depends on the test
// and not on the load of the machine.
DWORD event_time = 0;

void BeginGesture() {
  // Twice the double-click time separates this press from the last. With 500 ms and a tick count
  // of 10000 the first gesture gets 11000, and one right after it 12000. The max is needed because
  // the event time runs ahead of the clock.
  event_time = std::max(event_time, GetTickCount()) + 2 * GetDoubleClickTime();
}

void SendMouse(DWORD flags, DWORD data = 0) {
  INPUT input = {.type = INPUT_MOUSE,
                 .mi = {.mouseData = data, .dwFlags = flags, .time = event_time}};
  SendInput(1, &input, sizeof input);
}

void SendKey(WORD key, WORD scan, DWORD flags) {
  INPUT input = {.type = INPUT_KEYBOARD, .ki = {.wVk = key, .wScan = scan, .dwFlags = flags}};
  SendInput(1, &input, sizeof input);
}

}  // namespace

void MoveMouse(POINT point) {
  SetCursorPos(point.x, point.y);
  // The cursor is already there. This move by zero adds an input event that carries the time of
  // the gesture.
  SendMouse(MOUSEEVENTF_MOVE);
}

void PressButton(Button button) {
  BeginGesture();
  SendMouse(button == Button::kLeft ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_RIGHTDOWN);
}

void ReleaseButton(Button button) {
  SendMouse(button == Button::kLeft ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_RIGHTUP);
}

void Click(POINT point, Button button) {
  MoveMouse(point);
  PressButton(button);
  ReleaseButton(button);
}

void DoubleClick(POINT point) {
  Click(point);
  // Sent without PressButton, which would move the time on. Both presses carry the same time and
  // so count as a double click.
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  SendMouse(MOUSEEVENTF_LEFTUP);
}

void Drag(POINT from, POINT to) {
  constexpr int kSteps = 8;
  MoveMouse(from);
  PressButton();
  for (int step = 1; step <= kSteps; ++step) {
    // Lets windows of this thread handle each step before the next, as moves that wait in the
    // queue would merge into one.
    PumpFor(std::chrono::milliseconds(20));
    // Multiplying first keeps the rounding small and makes the last step land exactly on the
    // target: from 0 to 100 the steps are 12, 25, 37 and so on to 100.
    MoveMouse({from.x + (to.x - from.x) * step / kSteps, from.y + (to.y - from.y) * step / kSteps});
  }
  PumpFor(std::chrono::milliseconds(20));
  ReleaseButton();
}

void TurnWheel(int notches) {
  // A negative count wraps in the unsigned parameter and is read back as signed: -1 arrives as
  // -120.
  SendMouse(MOUSEEVENTF_WHEEL, notches * WHEEL_DELTA);
}

void HoldKey(WORD key) {
  SendKey(key, MapVirtualKeyW(key, MAPVK_VK_TO_VSC), 0);
}

void ReleaseKey(WORD key) {
  SendKey(key, MapVirtualKeyW(key, MAPVK_VK_TO_VSC), KEYEVENTF_KEYUP);
}

void PressKeys(std::initializer_list<WORD> keys) {
  for (const WORD key : keys) HoldKey(key);
  for (const WORD key : keys | std::views::reverse) ReleaseKey(key);
}

void TypeText(std::wstring_view text) {
  for (const wchar_t unit : text) {
    // For Unicode input the key must be 0 and the scan code holds the UTF-16 unit. A character
    // outside the basic plane goes out as its two surrogates.
    SendKey(0, unit, KEYEVENTF_UNICODE);
    SendKey(0, unit, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP);
  }
}

}  // namespace ovix::test
