// The module's own memcpy, built with bulk memory (CMakeLists.txt): one memory.copy for any size.
// The C library's hands every copy of 512 bytes or more to JavaScript (copyWithin), a call out of
// the module and back for each row of a picture copied into the frame's changed rectangle.
#include <cstddef>

extern "C" void* memcpy(void* __restrict dest, const void* __restrict src, std::size_t n) {
    return __builtin_memcpy(dest, src, n);
}
