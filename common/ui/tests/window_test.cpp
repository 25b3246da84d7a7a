#include "common/ui/window.h"

#include <gtest/gtest.h>
#include <olectl.h>

#include <stdexcept>

#include "common/ui/drawing.h"
#include "common/ui/paint.h"
#include "tests/support/input.h"
#include "tests/support/pixels.h"
#include "tests/support/wait.h"

namespace ovix::ui {
namespace {

constexpr COLORREF kOrange = RGB(250, 120, 10);
constexpr UINT kThrowMessage = WM_APP;

class Frame : public Window {
 public:
  Frame() {
    Create({L"TestFrame"}, {.bounds = RectAt(50, 50, 200, 100), .style = WS_POPUP | WS_VISIBLE});
  }

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == kThrowMessage) throw std::runtime_error("on purpose");
    if (message == WM_PAINT) {
      const BufferedPaint canvas(window());
      FillSolid(canvas, ClientRect(window()), kOrange);
      return 0;
    }
    if (const auto result = ReflectNotification(message, wparam, lparam)) return *result;
    return DefaultProc(message, wparam, lparam);
  }
};

class ClickCounter : public Window {
 public:
  int clicks = 0;

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == OCM_COMMAND && HIWORD(wparam) == BN_CLICKED) ++clicks;
    return DefaultProc(message, wparam, lparam);
  }
};

TEST(WindowTest, PaintsThroughItsBufferAndSurvivesAThrowingHandler) {
  Frame frame;
  EXPECT_EQ(SendMessageW(frame.window(), kThrowMessage, 0, 0), 0);
  EXPECT_TRUE(
      test::WaitUntil([&] { return test::Capture(frame.window()).At(199, 99) == kOrange; }));
}

TEST(WindowTest, ARealClickIsReflectedToASuperclassAndToItsSubclass) {
  Frame frame;
  ClickCounter button;
  ASSERT_TRUE(button.Create({.name = L"TestButton", .superclass_of = WC_BUTTONW},
                            {.parent = frame.window(),
                             .bounds = RectAt(10, 10, 80, 30),
                             .style = WS_CHILD | WS_VISIBLE}));
  {
    ClickCounter subclass;
    ASSERT_TRUE(subclass.Subclass(button.window()));
    test::Click(ToScreen(button.window(), {20, 10}));
    EXPECT_TRUE(test::WaitUntil([&] { return subclass.clicks == 1; }));
  }
  SendMessageW(button.window(), BM_CLICK, 0, 0);
  EXPECT_EQ(button.clicks, 2);

  frame.Destroy();
  EXPECT_EQ(button.window(), nullptr);
}

}  // namespace
}  // namespace ovix::ui
