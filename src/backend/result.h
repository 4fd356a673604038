#pragma once

#include "backenderror.h"

#include <utility>
#include <variant>

// The value of a backend operation or the error that stopped it. Coroutines
// return this instead of throwing (an exception escaping a QCoro task is lost
// or hangs its awaiter). Layers with refusals of their own (the upload checks)
// carry them in their own error type E.
template<typename T, typename E = BackendError> class Result {
public:
    // Only so that QCoro::waitFor can hold a result before the task sets it:
    // a default result is the "unset" failure (E's default), never a success.
    Result() : m_v(std::in_place_index<1>, E {}) { }
    Result(T value) : m_v(std::in_place_index<0>, std::move(value)) { }
    Result(E error) : m_v(std::in_place_index<1>, std::move(error)) { }

    bool ok() const { return m_v.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return std::get<0>(m_v); }
    T &value() & { return std::get<0>(m_v); }
    T &&value() && { return std::get<0>(std::move(m_v)); }
    const T *operator->() const { return &std::get<0>(m_v); }
    const T &operator*() const { return std::get<0>(m_v); }

    const E &error() const { return std::get<1>(m_v); }

private:
    std::variant<T, E> m_v;
};

// The success of an operation without a value: `co_return Done{};`.
struct Done { };

template<typename E> class Result<void, E> {
public:
    // As for Result<T>: the "unset" failure until an outcome is given.
    Result() = default;
    Result(Done) : m_failed(false) { }
    Result(E error) : m_error(std::move(error)) { }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const E &error() const { return m_error; }

private:
    E m_error {};
    bool m_failed = true;
};

using VoidResult = Result<void>;
