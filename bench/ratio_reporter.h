#pragma once
// A console reporter that, after the usual table, prints for each pair of benchmarks (ours,
// peer) how many times faster ours ran: peer time / our time, so above 1 means faster. With
// --benchmark_repetitions the medians are compared.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/core/modules.h"

namespace zt::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Pair {
        std::string ours;
        std::string peer;
        std::string label;
    };
    explicit RatioReporter(std::vector<Pair> pairs)
        : pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration && !medians_.count(r.benchmark_name()))
                times_[r.benchmark_name()] = r.GetAdjustedRealTime();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                times_[r.run_name.str()] = r.GetAdjustedRealTime();
                medians_.insert(r.run_name.str());
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const Pair& p : pairs_) {
            auto ours = times_.find(p.ours), peer = times_.find(p.peer);
            if (ours == times_.end() || peer == times_.end() || ours->second <= 0) continue;
            std::printf("%s: %.2fx the speed of %s (peer time / our time)\n", p.label.c_str(),
                        peer->second / ours->second, p.peer.c_str());
        }
    }

private:
    std::vector<Pair> pairs_;
    std::map<std::string, double> times_;
    std::set<std::string> medians_;
};

// Starts the listed modules, in order, for the life of the benchmark program; stops them at the end.
class StartedModules {
public:
    StartedModules(std::initializer_list<const ModuleList& (*)()> lists) {
        for (auto list : lists) ModuleRegistry::global().add(list());
        ModuleRegistry::global().startAll();
    }
    ~StartedModules() { ModuleRegistry::global().stopAll(); }
    StartedModules(const StartedModules&) = delete;
    StartedModules& operator=(const StartedModules&) = delete;
};

// Runs the registered benchmarks with a RatioReporter for the pairs.
inline int runWithRatios(int argc, char** argv, std::vector<RatioReporter::Pair> pairs) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace zt::bench
