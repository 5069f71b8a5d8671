#pragma once
// Test programs start the modules they need, in the program's order, run every test and stop
// the modules again. Assertions raise AssertionFailure, so a broken contract is testable with
// EXPECT_THROW.
#include <initializer_list>

#include "foundation/core/assert.h"
#include "foundation/core/modules.h"

namespace zt::test {

using ModuleListSource = const ModuleList& (*)();

int runTests(int argc, char** argv, std::initializer_list<ModuleListSource> modules);

} // namespace zt::test

// EXPECT_ASSERTION(statement, fragment): the statement fails an assertion whose message holds fragment.
#define EXPECT_ASSERTION(statement, fragment)                                                                          \
    do {                                                                                                               \
        try {                                                                                                          \
            statement;                                                                                                 \
            ADD_FAILURE() << "expected an assertion failure";                                                          \
        } catch (const ::zt::AssertionFailure& failure) {                                                              \
            EXPECT_NE(failure.message().find(fragment), std::string::npos) << failure.message();                       \
        }                                                                                                              \
    } while (false)
