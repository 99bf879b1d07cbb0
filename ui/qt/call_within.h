#pragma once

// A call into a library that may block for ever (a server that accepts a
// connection and never answers), bounded in time.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace mekkoro::qt {

// What `work` returns when it finishes within `wait`, else nothing. It runs
// on a thread of its own, which is left behind, still blocked, when it
// does not finish in time; the process is then expected to end soon.
// Where no thread can be had it runs on the calling one, unbounded.
template <typename Work>
auto CallWithin(std::chrono::milliseconds wait, Work work)
    -> std::optional<decltype(work())> {
    using Result = decltype(work());
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<Result> result;
    };
    auto shared = std::make_shared<Shared>();
    std::thread worker;
    try {
        worker = std::thread([shared, work]() mutable {
            Result result = work();
            const std::lock_guard<std::mutex> lock(shared->mutex);
            shared->result = std::move(result);
            shared->done.notify_all();
        });
    } catch (const std::system_error&) {
        return work();
    }
    bool finished = false;
    {
        std::unique_lock<std::mutex> lock(shared->mutex);
        finished = shared->done.wait_for(lock, wait, [&] { return shared->result.has_value(); });
    }
    // A finished thread is joined, so that it no longer counts against a
    // limit on threads when the caller starts its own.
    if (!finished) {
        worker.detach();
        return std::nullopt;
    }
    worker.join();
    return std::move(shared->result);
}

}  // namespace mekkoro::qt
