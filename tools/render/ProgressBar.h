#pragma once

#include <cstdint>
#include <ostream>

// A one-line progress bar, redrawn in place with a carriage return whenever the shown
// percentage changes, and erased when done so that the summary starts on a clean line.
// A disabled bar prints nothing at all.
class ProgressBar
{
  public:
    ProgressBar(std::ostream& stream, bool enabled, double sampleRate);

    void update(std::int64_t done, std::int64_t total);
    void finish();

  private:
    std::ostream& stream;
    const bool enabled;
    const double sampleRate;
    int shownPercent = -1;
};
