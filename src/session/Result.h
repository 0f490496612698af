#pragma once

#include <string>
#include <utility>
#include <variant>

namespace session {

// Why an operation made nothing, worded for the user.
struct Failure {
    std::string message;
};

// What an operation made, or the message why it made nothing. Returned as `return value;`
// or `return Failure{message};`.
template <typename T>
class Result {
public:
    Result(T value)
        : outcome_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure)
        : outcome_(std::in_place_index<1>, std::move(failure)) {}

    bool Ok() const { return outcome_.index() == 0; }
    explicit operator bool() const { return Ok(); }

    // Only when Ok().
    const T& Value() const { return std::get<0>(outcome_); }
    T& Value() { return std::get<0>(outcome_); }
    // Only when not Ok().
    const std::string& Message() const { return std::get<1>(outcome_).message; }

private:
    std::variant<T, Failure> outcome_;
};

} // namespace session
