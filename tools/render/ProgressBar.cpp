#include "ProgressBar.h"

#include <iomanip>
#include <string>

namespace
{
constexpr int barWidth = 40;
}

ProgressBar::ProgressBar(std::ostream& out, bool show, double rate)
    : stream(out), enabled(show), sampleRate(rate)
{
}

void ProgressBar::update(std::int64_t done, std::int64_t total)
{
    if (!enabled || total <= 0)
        return;
    const int percent = static_cast<int>(done * 100 / total);
    if (percent == shownPercent)
        return;
    shownPercent = percent;

    const int filled = percent * barWidth / 100;
    stream << "\r[" << std::string(static_cast<size_t>(filled), '#')
           << std::string(static_cast<size_t>(barWidth - filled), '-') << "] " << std::setw(3) << percent
           << "%  " << std::fixed << std::setprecision(1) << static_cast<double>(done) / sampleRate << " / "
           << static_cast<double>(total) / sampleRate << " s" << std::flush;
}

void ProgressBar::finish()
{
    if (!enabled || shownPercent < 0)
        return;
    stream << "\r" << std::string(barWidth + 40, ' ') << "\r" << std::flush;
    shownPercent = -1;
}
