#include "ui/qt/font_configuration.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace mekkoro::qt {

FontConfigurationReader::FontConfigurationReader(bool beside) {
    if (!beside) return;
    try {
        // Qt asks fontconfig for the same configuration, which is read once
        // per process.
        reader_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
    }
}

FontConfigurationReader::~FontConfigurationReader() { Wait(); }

void FontConfigurationReader::Wait() {
    if (reader_.joinable()) reader_.join();
}

}  // namespace mekkoro::qt
