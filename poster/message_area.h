#pragma once
// The whole base of one format, posting and reading: what each format
// implements and the factory makes.
#include <string>
#include <vector>

#include "poster/message_base.h"
#include "poster/message_reader.h"

namespace vs::poster {

class MessageArea : public MessageBase, public MessageReader {
 public:
  // For a format that names its files in BaseFiles: a base none of whose
  // files (its optional ones included) exists is made by CreateBase (which
  // never writes over a file); one found in part is left alone.
  MsgError OpenCreatingMissing() override;
  // Takes the base's lock, for SaveNew calls to come, when it is free now
  // and the format leaves the base whole on disk after each save under it;
  // UnlockBase lets it go. False, and nothing held, otherwise.
  virtual bool TryHoldLock() { return false; }

 protected:
  // The DOS names of the files that make the base; empty when the format's
  // own open creates a missing base.
  virtual std::vector<std::string> BaseFiles() const;
  // Files of the base made when they are missing (the last-read file).
  virtual std::vector<std::string> OptionalFiles() const;
  // Why the base, all of whose files are there, does not open, when its
  // files tell; empty otherwise.
  virtual std::string Damage() const;
  // "<host path> is 100 bytes, shorter than its header", or empty when the
  // file holds header_size bytes.
  static std::string ShortHeader(const std::string& dos_path, std::size_t header_size);
};

}  // namespace vs::poster
