// The Windows file layer behind FileOps::system(): UTF-16 paths and the …W
// calls throughout, positional reads and writes through an OVERLAPPED offset.
#pragma once

#include "fileops.h"

namespace quorvane {

// The run-time error family's number for a GetLastError() code, with the
// system's own text.
Error errorFromWin32(unsigned long code);

}  // namespace quorvane
