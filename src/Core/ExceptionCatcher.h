#pragma once

#include <QString>

#include <functional>
#include <optional>

// Runs a callback that calls into a platform layer which reports misuse by
// throwing, and turns a thrown exception into a returned value.
namespace ExceptionCatcher {

struct CaughtException {
    QString name;
    QString reason;
};

// Runs the callback once on the calling thread; nothing when it returned
// normally, the exception otherwise.
std::optional<CaughtException> catchException(const std::function<void()> &block);

} // namespace ExceptionCatcher
