#pragma once
// Module start and end in a fixed, explicit order. Each library lists its modules in the order
// they start; hooks installed by a later module chain in front of an earlier one's. Ends run
// in reverse order.
#include <vector>

namespace zt {

struct Module {
    const char* name;
    void (*start)();
    void (*stop)();
};

using ModuleList = std::vector<Module>;

// The foundation library's modules, in start order.
const ModuleList& foundationModules();

class ModuleRegistry {
public:
    static ModuleRegistry& global();
    // Appends modules to the start order; a module already listed is not added twice.
    void add(const ModuleList& modules);
    // Starts every module not started yet, in order.
    void startAll();
    // Stops the started modules in reverse order.
    void stopAll();
    bool isStarted(const char* name) const;

private:
    std::vector<Module> order_;
    std::size_t started_ = 0;
};

} // namespace zt
