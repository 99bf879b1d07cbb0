// The session bus the program hands to Qt for accessibility: the
// desktop's, or none.

#include <gtest/gtest.h>

#include <string>

#include "ui/qt/application_setup.h"

namespace mekkoro::testing {
namespace {

// One environment and the bus address it should yield. A null address or runtimeDir stands for a
// variable that is not set.
struct BusCase {
    const char* name;
    const char* address;
    const char* runtimeDir;
    bool socketThere;
    const char* expected;  // null: no bus, and none started
};

class SessionBus : public ::testing::TestWithParam<BusCase> {};

std::string BusCaseName(const ::testing::TestParamInfo<BusCase>& param) {
    return param.param.name;
}

// Kept outside the test so that the probe lambda can read it without a capture. Each case sets it
// before the call.
bool busSocketThere = false;

TEST_P(SessionBus, UsesTheDesktopsBusOrNone) {
    const BusCase& c = GetParam();
    busSocketThere = c.socketThere;
    const auto address = qt::SessionBusAddress(c.address, c.runtimeDir,
                                               [](const std::string&) { return busSocketThere; });
    // Stops the case on a mismatch, so that below an address at hand also means an expected text
    // that is not null.
    ASSERT_EQ(address.has_value(), c.expected != nullptr) << address.value_or("");
    if (address) {
        EXPECT_EQ(*address, c.expected);
    }
}

// A given address wins even with no socket there, and an empty one counts as unset. A relative
// runtime folder is refused although the probe would say yes.
INSTANTIATE_TEST_SUITE_P(
    Environments, SessionBus,
    ::testing::Values(
        BusCase{"AddressSet", "unix:path=/run/user/7/bus", "/run/user/9", true,
                "unix:path=/run/user/7/bus"},
        BusCase{"AddressSetNoRuntimeFolder", "unix:abstract=/tmp/dbus-x", nullptr, false,
                "unix:abstract=/tmp/dbus-x"},
        BusCase{"RuntimeFolderHasTheBus", nullptr, "/run/user/7", true,
                "unix:path=/run/user/7/bus"},
        BusCase{"EmptyAddressRuntimeFolderHasTheBus", "", "/run/user/7", true,
                "unix:path=/run/user/7/bus"},
        BusCase{"RuntimeFolderWithoutBus", nullptr, "/run/user/7", false, nullptr},
        BusCase{"RelativeRuntimeFolder", nullptr, "run/user/7", true, nullptr},
        BusCase{"Nothing", nullptr, nullptr, true, nullptr}),
    BusCaseName);

}  // namespace
}  // namespace mekkoro::testing
