// A network library that answers nothing: every export of its builds leads here.

extern "C" int Nothing() {
  return 0;
}
