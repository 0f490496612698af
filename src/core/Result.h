#pragma once

#include <string>
#include <utility>
#include <variant>

namespace core {

// The outcome of an operation that can fail: the value it made, or what went wrong (by
// default the message a user reads). New code returns one of these instead of a flag with an
// out-parameter for the message.
template <typename T, typename E = std::string>
class [[nodiscard]] Result {
public:
    Result(T value)
        : state_(std::in_place_index<0>, std::move(value)) {}

    static Result Failure(E error) { return Result(std::in_place_index<1>, std::move(error)); }

    bool Ok() const { return state_.index() == 0; }
    explicit operator bool() const { return Ok(); }

    // The value; only when Ok().
    T& Value() { return std::get<0>(state_); }
    const T& Value() const { return std::get<0>(state_); }
    T& operator*() { return Value(); }
    const T& operator*() const { return Value(); }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }

    // What went wrong; only when not Ok().
    const E& Error() const { return std::get<1>(state_); }

private:
    template <std::size_t Index, typename V>
    Result(std::in_place_index_t<Index> index, V&& value)
        : state_(index, std::forward<V>(value)) {}

    std::variant<T, E> state_;
};

} // namespace core
