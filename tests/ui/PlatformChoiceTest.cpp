// The platform the entry routine asks Qt for: X11 first wherever an X server is named
// and the user named no platform; otherwise Qt's own choice, so that a platform the user
// named in QT_QPA_PLATFORM (Wayland, offscreen, ...) is the one used.
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "ui/qt/Startup.h"

namespace {

struct ChoiceCase {
    const char* name;
    const char* pszQtPlatform; // nullptr: unset
    const char* pszDisplay;
    const char* pszWaylandDisplay;
    const char* pszExpected; // "": Qt's own choice
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

void SetOrUnset(const char* pszName, const char* pszValue) {
    if (pszValue)
        setenv(pszName, pszValue, 1);
    else
        unsetenv(pszName);
}

class PlatformChoiceTest : public ::testing::TestWithParam<ChoiceCase> {
protected:
    void SetUp() override {
        for (const char* pszName : kNames) {
            const char* pszValue = std::getenv(pszName);
            m_saved.emplace_back(pszValue != nullptr, pszValue ? pszValue : "");
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < m_saved.size(); ++i)
            SetOrUnset(kNames[i], m_saved[i].first ? m_saved[i].second.c_str() : nullptr);
    }

    static constexpr const char* kNames[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
    std::vector<std::pair<bool, std::string>> m_saved;
};

TEST_P(PlatformChoiceTest, PrefersX11UnlessTheUserNamedAPlatform) {
    const ChoiceCase& c = GetParam();
    SetOrUnset("QT_QPA_PLATFORM", c.pszQtPlatform);
    SetOrUnset("DISPLAY", c.pszDisplay);
    SetOrUnset("WAYLAND_DISPLAY", c.pszWaylandDisplay);
    EXPECT_EQ(ui_internal::PreferredPlatform(), c.pszExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformChoiceTest,
    ::testing::Values(
        ChoiceCase{"WaylandSessionWithXWayland", nullptr, ":1", "wayland-0", "xcb;wayland"},
        ChoiceCase{"X11Session", nullptr, ":0", nullptr, "xcb;wayland"},
        ChoiceCase{"EmptyPlatformCountsAsUnset", "", ":1", "wayland-0", "xcb;wayland"},
        ChoiceCase{"WaylandAlone", nullptr, nullptr, "wayland-0", ""},
        ChoiceCase{"EmptyDisplayIsNoServer", nullptr, "", "wayland-0", ""},
        ChoiceCase{"UserChoseWayland", "wayland", ":1", "wayland-0", ""},
        ChoiceCase{"UserChoseOffscreen", "offscreen", ":1", nullptr, ""}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

} // namespace
