// The floor of a C++ program's start: one that does nothing, linked with the
// C++ runtime as the program is, so that the runtime's own loading is not
// counted against the program. The throw it never makes keeps both parts of
// the runtime (libstdc++ and the unwinder in libgcc) linked, as the
// program's exceptions do.
#include <stdexcept>

int main(int argc, char**) {
  try {
    if (argc > 1000) throw std::runtime_error("never");
  } catch (const std::exception&) {
    return 1;
  }
  return 0;
}
