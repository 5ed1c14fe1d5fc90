#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

// Console output as usual, plus a table after the run that sets the engine's throughput
// against each other contender on the same filters and block size.
class ThroughputSummary : public benchmark::ConsoleReporter
{
  public:
    struct Case
    {
        std::string contender;
        int partitions;
        int block;
        std::string benchmarkName;
    };

    void addCase(const Case& c) { cases.push_back(c); }
    void ReportRuns(const std::vector<Run>& runs) override;
    void printTable(std::ostream& os) const;

  private:
    double samplesPerSecond(const std::string& contender, int partitions, int block) const;

    std::vector<Case> cases;
    std::map<std::string, double> rates;
    std::map<std::string, double> medians;
};
