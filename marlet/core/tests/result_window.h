#pragma once

#include <functional>
#include <vector>

#include "common/ui/window.h"
#include "marlet/core/http_get.h"

namespace ovix::marlet {

// A message-only window that receives an HttpGet's result messages, asks the getter whether each
// brought its answer (unless `hand_over` is off) and then hands it to `on_result`.
class ResultWindow : public ui::Window {
 public:
  struct Result {
    int kind;
    int code;
    LPARAM cookie;
    bool received;
  };

  explicit ResultWindow(HttpGet& getter) : getter_(getter) {
    Create({L"OvixTestResultWindow"}, {.parent = HWND_MESSAGE});
    getter_.SetOwnerWindow(window());
  }
  ~ResultWindow() override { Destroy(); }

  std::vector<Result> results;
  std::function<void(const Result&)> on_result;
  bool hand_over = true;

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message != WM_HTTPGET_RESULT) return DefaultProc(message, wparam, lparam);
    const Result result{LOWORD(wparam), HIWORD(wparam), lparam,
                        hand_over && getter_.ReceiveResult(wparam, lparam)};
    results.push_back(result);
    if (on_result) on_result(result);
    return 0;
  }

 private:
  HttpGet& getter_;
};

}  // namespace ovix::marlet
