#pragma once
// DOS error numbers, the failure values the suite's record and message-base
// code speaks in. Host errors are mapped onto them in one place.

namespace vs::platform {

enum DosError : int {
  kDosOk = 0,
  kDosInvalidFunction = 1,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosNotEnoughMemory = 8,
  kDosInvalidDrive = 15,
  kDosWriteFault = 29,
  kDosReadFault = 30,
  kDosSharingViolation = 32,
  kDosLockViolation = 33,
  kDosDiskFull = 39,
  kDosFileExists = 80,
  kDosInvalidParameter = 87,
};

// Maps an errno value onto the DOS error a program of the suite reacts to.
int DosErrorFromErrno(int err);

}  // namespace vs::platform
