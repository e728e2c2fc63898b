/*
 * Maps errno values onto the DOS error numbers that the suite's programs test for.
 */
#include "platform/dos_error.h"

#include <cerrno>

namespace vs::platform {

int DosErrorFromErrno(int err) {
  switch (err) {
    case 0: return kDosOk;
    case ENOENT: return kDosFileNotFound;
    case ENOTDIR: return kDosPathNotFound;
    case EMFILE:
    case ENFILE: return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    // EWOULDBLOCK is what a refused non-blocking flock gives, so a sharing conflict reads as
    // access denied.
    case EWOULDBLOCK: return kDosAccessDenied;
    case EBADF: return kDosInvalidHandle;
    case ENOMEM: return kDosNotEnoughMemory;
    case ENOSPC:
    case EDQUOT: return kDosDiskFull;
    case EEXIST: return kDosFileExists;
    case EINVAL: return kDosInvalidParameter;
    case EIO: return kDosWriteFault;
    // Any errno not listed here also becomes access denied.
    default: return kDosAccessDenied;
  }
}

}  // namespace vs::platform
