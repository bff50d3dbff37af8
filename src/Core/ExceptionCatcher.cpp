/*
 * Turns a thrown std::exception into a returned name and message; typeid on the reference names
 * the type actually thrown, not the base.
 */
#include "Core/ExceptionCatcher.h"

#include <exception>
#include <typeinfo>

namespace ExceptionCatcher {

std::optional<CaughtException> catchException(const std::function<void()> &block)
{
    try {
        block();
    } catch (const std::exception &e) {
        return CaughtException{QString::fromLatin1(typeid(e).name()), QString::fromUtf8(e.what())};
    }
    return std::nullopt;
}

} // namespace ExceptionCatcher
