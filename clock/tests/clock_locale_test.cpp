// Run by CTest once per locale, named by LC_ALL in the environment.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <langinfo.h>
#include <locale>
#include <string>

#include "clock/clock_texts.h"
#include "clock_fakes.h"
#include "text_cases.h"

namespace mekkoro::testing {
namespace {

TEST(ClockTextsUnderLocale, AreByteIdentical) {
    const char* wanted = std::getenv("LC_ALL");
    ASSERT_NE(wanted, nullptr) << "run with LC_ALL set";
    const std::string name = wanted;

    const char* applied = std::setlocale(LC_ALL, "");
    ASSERT_NE(applied, nullptr) << "locale " << name << " is not available (LOCPATH?)";
    EXPECT_EQ(std::string(applied), name);
    std::locale::global(std::locale(""));

    // Make sure the locale really took hold, in the ways that could bend
    // number formatting or character handling.
    if (name.starts_with("fr_FR")) {
        EXPECT_STREQ(std::localeconv()->decimal_point, ",");
        EXPECT_EQ(std::use_facet<std::numpunct<char>>(std::locale()).decimal_point(), ',');
    }
    if (name.starts_with("ja_JP")) {
        EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8");
        EXPECT_STREQ(nl_langinfo(ABDAY_1), "日");
    }

    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DateText(c.reading), c.date);
        EXPECT_EQ(TimeText(c.reading), c.time);
    }
}

}  // namespace
}  // namespace mekkoro::testing
