// Runs event handlers so that no exception ever crosses Qt's event dispatch.
#include "Guarded.h"

#include <exception>

#include "Application.h"

void runGuarded(const std::function<void()>& handler) noexcept {
    try {
        handler();
    } catch (const std::exception& error) {
        TApplication::ShowException(error);
    }
}
