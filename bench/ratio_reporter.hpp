#pragma once

// The console report of Google Benchmark, followed by lines that compare two of its results,
// so that a target stated as a ratio is read off the run directly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace plumo::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Ratio {
    std::string label;
    std::string numerator;  // a run name, as the report prints it
    std::string denominator;
    bool byRate = false;  // compare bytes per second rather than time per iteration
  };

  explicit RatioReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      auto rate = run.counters.find("bytes_per_second");
      times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
      if (rate != run.counters.end()) rates_[run.benchmark_name()] = rate->second.value;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const Ratio& r : ratios_) {
      const auto& values = r.byRate ? rates_ : times_;
      auto a = values.find(r.numerator);
      auto b = values.find(r.denominator);
      if (a == values.end() || b == values.end() || b->second == 0) {
        std::printf("%s: not measured in this run\n", r.label.c_str());
        continue;
      }
      std::printf("%s: %.2f\n", r.label.c_str(), a->second / b->second);
    }
  }

 private:
  std::vector<Ratio> ratios_;
  std::map<std::string, double> times_;
  std::map<std::string, double> rates_;
};

// Runs the benchmarks the command line selects and prints the ratios after them.
inline int runWithRatios(int argc, char** argv, std::vector<RatioReporter::Ratio> ratios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(std::move(ratios));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace plumo::bench
