// fstat(2) made to fail below the Linux layer, as it does when the disk or a
// network mount fails under an open file. The test program that links this
// defines fstat in front of the C library's: the layer linked into it calls
// it, and so does a plugin loaded at run time once the program exports the
// symbol (-Wl,--export-dynamic-symbol=fstat). Every other call passes through.
#pragma once

#include <string_view>

namespace yenc::test {

// While it lives, fstat fails with EIO on every descriptor of a file of this
// name (the last part of its path), after the first `spared` such calls have
// passed (an open checks what it opened with one). One at a time.
class FstatFault {
 public:
  explicit FstatFault(std::string_view fileName, int spared = 0);
  ~FstatFault();
  FstatFault(const FstatFault &) = delete;
  FstatFault &operator=(const FstatFault &) = delete;

  // The calls it has failed so far.
  int Failures() const;
};

}  // namespace yenc::test
