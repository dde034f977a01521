/*
 * Maps each failure kind to fixed English words for display. The words stand beside, and are
 * independent of, the detail text libcurl supplies.
 */
#include "web/transfer_failure.h"

std::string_view TransferFailureWords(TransferFailure kind) {
  switch (kind) {
    case TransferFailure::kNone:
      return "no failure";
    case TransferFailure::kConnect:
      return "could not connect to the server";
    case TransferFailure::kTls:
      return "the secure connection failed";
    case TransferFailure::kStalled:
      return "the server stopped sending";
    case TransferFailure::kTimedOut:
      return "the server took too long";
    case TransferFailure::kTooLarge:
      return "the answer is larger than allowed";
    case TransferFailure::kCutShort:
      return "the answer was cut short";
    case TransferFailure::kTooManyRedirects:
      return "too many redirects";
    case TransferFailure::kHeadersTooLarge:
      return "the answer's headers are too large";
    case TransferFailure::kAborted:
      return "stopped";
    case TransferFailure::kSinkFailed:
      return "the received data could not be stored";
    case TransferFailure::kRefusedByCaller:
      return "the answer was not accepted";
    // kOther leaves the switch and gets the generic wording at the end, which also covers any
    // value outside the listed enumerators.
    case TransferFailure::kOther:
      break;
  }
  return "the transfer failed";
}
