// A program that only waits: copied into a save's folder and started there,
// it is the game running. It is ended by the test; one left behind ends by
// itself after an hour.
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

int main() {
  for (int second = 0; second < 3600; ++second) {
#ifdef _WIN32
    Sleep(1000);
#else
    ::sleep(1);
#endif
  }
  return 0;
}
