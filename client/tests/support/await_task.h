// Runs a coroutine to its end inside a test, on a nested event loop, and hands back its
// result or rethrows its failure (QCoro::waitFor would wait forever on a failed task).
#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <exception>
#include <optional>

namespace detail {

template <typename T, typename Run>
void runToEnd(Run&& run) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr failure;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            co_await run();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto task = runner();
    if (!done) {
        // A task that never ends is a test failure; stopping here beats hanging CI.
        QTimer::singleShot(20'000, &loop, [] { qFatal("awaitTask: the task did not finish in 20 s"); });
        loop.exec();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace detail

template <typename T>
T awaitTask(QCoro::Task<T> task) {
    std::optional<T> result;
    detail::runToEnd<T>([&]() -> QCoro::Task<> { result.emplace(co_await task); });
    return std::move(*result);
}

inline void awaitTask(QCoro::Task<> task) {
    detail::runToEnd<void>([&]() -> QCoro::Task<> { co_await task; });
}
