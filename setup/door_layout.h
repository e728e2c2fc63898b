#pragma once
// vsdsetup --init: a working door directory from a few answers, without the
// full-screen editor: the setup record, VOSTRAND.CFG, the remote systems,
// the directories the record names and the notice base (JAM).
#include <ostream>
#include <string>
#include <vector>

#include "setup/vsdsetup_exit_codes.h"

namespace vs::setup {

// What the sysop gives; paths in host form (under a drive of
// VOSTRAND_DRIVES) or as DOS text.
struct LayoutAnswers {
  std::string address;         // --address=2:250/100
  std::string bbs = "others";  // --bbs=others|ra|proboard, any case
  std::string inbound;         // --inbound=DIR
  std::string secure_inbound;  // --secure-inbound=DIR
  std::string outbound;        // --outbound=DIR (binkd's BSO), or
  std::string netmail;         // --netmail=DIR (*.MSG)
  std::string message_base;    // --message-base=PATH (JAM, without extension)
  std::string received;        // --received=DIR (default RECEIVED in the door directory)
  std::string system_name;     // --system-name=TEXT
  std::string sysop;           // --sysop=TEXT
  std::string file_area;       // --file-area=N: the BBS's file area of the arrivals (1-32767); empty: none
  // --remote=LIST,ADDRESS,NAME[,ALLFILES]: a system callers request from.
  struct Remote {
    std::string list, address, name, all_files;
  };
  std::vector<Remote> remotes;
};

// The options after "--init"; false with error set on one it does not know,
// a bad value or a missing --address, --inbound or --outbound/--netmail.
bool ParseLayoutAnswers(const std::vector<std::string>& args, LayoutAnswers& answers, std::string* error);

// Lays out the door directory door_dir (as FindStartDirectory gives it;
// door_dir_given is the text it came from, whose host form names the
// directory to create), saying each step on out and each failure, with its
// host path, on err. Directories given as host paths are created as
// written. Never touches an existing setup record or message base. Result:
// 0, kExitLayoutRefused or kExitLayoutFailed.
int LayOutDoorDirectory(const std::string& door_dir, const std::string& door_dir_given, const LayoutAnswers& answers,
                        std::ostream& out, std::ostream& err);

}  // namespace vs::setup
