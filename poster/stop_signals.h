#pragma once
// SIGINT, SIGTERM and SIGHUP during a run of many text files: the run ends
// after the message in hand, once the deletes behind it are done, and then
// dies of the signal as it would have, so that no posted text is left to be
// posted twice. A signal ignored by whoever started the run stays ignored.
namespace vs::poster {

class StopSignals {
 public:
  StopSignals();   // catches the three
  ~StopSignals();  // gives them back as they were
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The signal caught, or 0.
  int Caught() const;
  // Gives the signals back and dies of the one caught; nothing without one.
  void DieOfCaught();
};

}  // namespace vs::poster
