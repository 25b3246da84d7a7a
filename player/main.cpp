#include <windows.h>

namespace ovix::player {
int RunPlayer();
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  return ovix::player::RunPlayer();
}
