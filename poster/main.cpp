// vsdimprt: posts text files as messages into a message base.
#include <iostream>
#include <string>
#include <vector>

#include "platform/program_info.h"
#include "poster/poster_run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> parameters(argv + 1, argv + argc);
  const int answered = vs::platform::AnswerInfoRequest(parameters, "vsdimprt", vs::poster::kPosterUsage);
  if (answered != vs::platform::kGoOn) return answered;
  return vs::poster::RunPoster(parameters, std::cout, std::cerr);
}
