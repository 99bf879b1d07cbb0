#pragma once

#include <thread>

namespace mekkoro::qt {

// Reads the system's font configuration on a thread of its own while Qt
// connects to the display. The window's first text needs it, and reading
// it is a good part of the start-up. Where no thread can be had, Qt reads
// it itself when it first needs it.
class FontConfigurationReader {
public:
    // Without `beside`, Qt reads it itself when it first needs it.
    explicit FontConfigurationReader(bool beside = true);
    ~FontConfigurationReader();
    FontConfigurationReader(const FontConfigurationReader&) = delete;
    FontConfigurationReader& operator=(const FontConfigurationReader&) = delete;

    // Waits until the configuration has been read.
    void Wait();

private:
    std::thread reader_;
};

}  // namespace mekkoro::qt
