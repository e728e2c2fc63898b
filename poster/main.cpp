// vsdimprt: posts text files as messages into a message base.
#include <iostream>
#include <string>
#include <vector>

#include "poster/poster_run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> parameters(argv + 1, argv + argc);
  return vs::poster::RunPoster(parameters, std::cout);
}
