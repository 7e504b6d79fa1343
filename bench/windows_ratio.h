// The console report of a Windows benchmark, and the ratio of the mean wall time per call of
// one benchmark to that of its baseline measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace winbench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter(std::string baseline, std::string measured)
      : m_baselineName(std::move(baseline)), m_measuredName(std::move(measured)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "mean" || run.error_occurred) continue;
      if (run.run_name.function_name == m_baselineName) m_baseline = run.GetAdjustedRealTime();
      if (run.run_name.function_name == m_measuredName) m_measured = run.GetAdjustedRealTime();
    }
  }
  // False when either benchmark failed.
  bool Ratio(double* ratio) const {
    if (m_baseline <= 0 || m_measured <= 0) return false;
    *ratio = m_measured / m_baseline;
    return true;
  }

 private:
  std::string m_baselineName, m_measuredName;
  double m_baseline = 0;
  double m_measured = 0;
};

}  // namespace winbench
