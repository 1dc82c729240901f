// Process entry of the console.
#include <cstdio>

int main() {
  std::printf("Tembrin DMX %s\n", TEMBRIN_VERSION);
  return 0;
}
