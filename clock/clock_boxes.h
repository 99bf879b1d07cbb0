#pragma once

#include <string_view>

namespace mekkoro {

// The two text boxes of the clock panel, txt_Date and txt_Time. Each call
// replaces the whole text of its box; texts are UTF-8.
class ClockBoxes {
public:
    virtual ~ClockBoxes() = default;
    virtual void SetDateText(std::string_view utf8) = 0;
    virtual void SetTimeText(std::string_view utf8) = 0;
};

}  // namespace mekkoro
