#pragma once
// Failure kinds print as their words in test messages.

#include <ostream>

#include "web/transfer_failure.h"

inline void PrintTo(TransferFailure kind, std::ostream* out) {
  *out << static_cast<int>(kind) << " (" << TransferFailureWords(kind) << ")";
}
