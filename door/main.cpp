// vostrand: the online file-request door, started by the BBS for one caller.
#include <string>
#include <vector>

#include "door/startup.h"

int main(int argc, char** argv) {
  vs::door::RunDoor(std::vector<std::string>(argv + 1, argv + argc));
}
