#pragma once

#include <windows.h>

#include <initializer_list>
#include <string_view>

// Real mouse and key input, through the system's queue. Points are on the screen. Nothing here
// dispatches messages except `Drag`; wait for the effect afterwards.
namespace ovix::test {

enum class Button { kLeft, kRight };

void MoveMouse(POINT point);
void PressButton(Button button = Button::kLeft);
void ReleaseButton(Button button = Button::kLeft);

// Two clicks in a row never merge into a double click.
void Click(POINT point, Button button = Button::kLeft);
void DoubleClick(POINT point);
void Drag(POINT from, POINT to);
// Positive is away from the user.
void TurnWheel(int notches);

void HoldKey(WORD key);
void ReleaseKey(WORD key);
// Presses the keys in order and releases them in reverse: `PressKeys({VK_CONTROL, 'A'})`.
void PressKeys(std::initializer_list<WORD> keys);
void TypeText(std::wstring_view text);

}  // namespace ovix::test
