#pragma once

// The fence around the PDF page helper, put up before it reads a byte of the
// file: the address space and CPU time a hostile file may make it use, no
// file written, no network and no program started (a seccomp filter), no
// descriptor of the program's but its standard three, and death along with
// the program that started it.
namespace HelperLimits {

// Address space: PDFium decompresses whole streams into memory, and a file of
// a megabyte can ask for a gigabyte; past this an allocation fails instead.
constexpr unsigned long long kAddressSpaceBytes = 1ULL << 30;
// CPU seconds for one page (the helper renders one and exits).
constexpr unsigned long kCpuSeconds = 10;

// False when a limit could not be set: the helper then does not go on.
bool apply();

}  // namespace HelperLimits
