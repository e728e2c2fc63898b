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
  // files exists is made by CreateBase (which never writes over a file);
  // one found in part is left alone.
  MsgError OpenCreatingMissing() override;

 protected:
  // The DOS names of the files that make the base; empty when the format's
  // own open creates a missing base.
  virtual std::vector<std::string> BaseFiles() const;
};

}  // namespace vs::poster
