/*
 * Maps an errno value to a FileFailure kind, and a kind to fixed English words, so the user sees a
 * category and not the system's message. Errno values not listed become kOther. kOther, like any
 * value outside the switch's cases, reads "the file could not be written".
 */
#include "sys/file_failure.h"

#include <cerrno>

FileFailure FileFailureOf(int errnoValue) {
  switch (errnoValue) {
    case 0:
      return FileFailure::kNone;
    case ENOSPC:
    case EDQUOT:
      return FileFailure::kNoSpace;
    case EACCES:
    case EPERM:
    case EROFS:
      return FileFailure::kNoPermission;
    case ENOENT:
    case ENOTDIR:
      return FileFailure::kFolderGone;
    case ENAMETOOLONG:
      return FileFailure::kNameTooLong;
    default:
      return FileFailure::kOther;
  }
}

std::string_view FileFailureWords(FileFailure failure) {
  switch (failure) {
    case FileFailure::kNone:
      return "";
    case FileFailure::kNoSpace:
      return "no space left on the disk";
    case FileFailure::kNoPermission:
      return "no permission";
    case FileFailure::kFolderGone:
      return "the folder is gone";
    case FileFailure::kNameTooLong:
      return "the name is too long";
    case FileFailure::kOther:
      break;
  }
  return "the file could not be written";
}
