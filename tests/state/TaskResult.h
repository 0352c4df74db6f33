#pragma once

#include <QCoroTask>
#include <QObject>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>

// Runs a coroutine to its end on the event loop (within `timeout`) and gives its value, or nullopt when
// it did not end in time.
template<typename T>
std::optional<T> finish(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    QObject context;
    auto result = std::make_shared<std::optional<T>>();
    QCoro::connect(std::move(task), &context, [result](T value) { *result = std::move(value); });
    (void)QTest::qWaitFor([result] { return result->has_value(); }, static_cast<int>(timeout.count()));
    return *result;
}

inline bool finish(QCoro::Task<> task, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    QObject context;
    auto done = std::make_shared<bool>(false);
    QCoro::connect(std::move(task), &context, [done] { *done = true; });
    return QTest::qWaitFor([done] { return *done; }, static_cast<int>(timeout.count()));
}
