// The clock boxes as the window shows them: flat, editable, in the
// design's colours, alignment and fonts.

#include <QFontInfo>

#include <gtest/gtest.h>

#include "ui/qt/clock_fonts.h"
#include "ui/qt/tests/window_fixture.h"

namespace mekkoro::testing {
namespace {

using design::ClockBox;

TEST_F(QtWindowTest, ClockBoxesAreFlatEditableAndAligned) {
    for (QLineEdit* box : {&Date(), &Time()}) {
        EXPECT_FALSE(box->hasFrame());
        EXPECT_FALSE(box->isReadOnly());
        EXPECT_EQ(box->palette().color(QPalette::Base), QColor(0, 0, 192));
        EXPECT_EQ(box->palette().color(QPalette::Text), QColor(255, 255, 0));
    }
    EXPECT_EQ(Date().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(Time().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(QFontInfo(Date().font()).pixelSize(), 13);
    EXPECT_EQ(QFontInfo(Time().font()).pixelSize(), 19);
    EXPECT_EQ(QFontInfo(Time().font()).family(), QFontInfo(qt::ClockFont(ClockBox::Time, 15)).family());
}

}  // namespace
}  // namespace mekkoro::testing
