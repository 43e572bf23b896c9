#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace quillfern::bench
{

// Prints Google Benchmark's usual table, then each case's cost per frame next
// to the baseline measured in the same run: ratios stay meaningful on a busy
// machine where absolute times do not.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    std::map<std::string, double> nsPerFrame;
    std::map<std::string, double> usPerKilobyte;
    std::vector<std::string> order;
    double oursNsInTurn = 0.0, peerNsInTurn = 0.0;
    std::map<std::string, double> usPerPaint;
    std::map<std::string, double> realtimeFactor; // of whole renders
};

} // namespace quillfern::bench
