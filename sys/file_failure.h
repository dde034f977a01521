#pragma once
// Why a file could not be written, as a kind the fronts can word for the user, never
// the system's raw message.

#include <string_view>

enum class FileFailure { kNone, kNoSpace, kNoPermission, kFolderGone, kNameTooLong, kOther };

// The kind behind an errno value: ENOSPC/EDQUOT no space; EACCES/EPERM/EROFS no permission;
// ENOENT/ENOTDIR the folder is gone; ENAMETOOLONG the name is too long; 0 none; else other.
FileFailure FileFailureOf(int errnoValue);

// Plain English for the kind, e.g. "no space left on the disk"; "" for kNone.
std::string_view FileFailureWords(FileFailure failure);
