/*
 * Applies the first-start settings at several system DPI values and compares the widths and text
 * size that result.
 */
#include "main/first_start.h"

#include <gtest/gtest.h>

#include "settings/settings.h"

namespace {

struct DpiCase {
    uint32_t dpi;
    float width, hl_width, text_size;
};

class FirstStartScaling : public testing::TestWithParam<DpiCase> {};

TEST_P(FirstStartScaling, ScalesOnlyAboveTenPercent) {
    Settings settings;
    // Set here so that the expected widths do not depend on the default.
    settings.width = 3.0f;
    const DpiCase& c = GetParam();
    apply_first_start(settings, c.dpi);
    EXPECT_TRUE(settings.welcomed);
    // 105 DPI is a factor of 1.09 and changes nothing. 120 is 1.25, so 3.75 becomes 4; 144 is 1.5,
    // so 4.5 becomes 5.
    EXPECT_EQ(settings.width, c.width);
    EXPECT_EQ(settings.hl_width, c.hl_width);
    EXPECT_EQ(settings.text_size, c.text_size);
}

// Defaults besides width: hl_width 24, text_size 28.
INSTANTIATE_TEST_SUITE_P(SystemDpi, FirstStartScaling,
                         testing::Values(DpiCase{96, 3, 24, 28}, DpiCase{105, 3, 24, 28}, DpiCase{120, 4, 30, 35},
                                         DpiCase{144, 5, 36, 42}),
                         [](const testing::TestParamInfo<DpiCase>& param_info) {
                             return "Dpi" + std::to_string(param_info.param.dpi);
                         });

}  // namespace
