#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

namespace tessel {

// An error value: a message, the errors it wraps, and an identity. Copies
// share the identity, so a named constant works as a sentinel for is().
class Error {
public:
    explicit Error(std::string message);

    // The text as the user sees it; a joined error prints its members
    // separated by newlines.
    const std::string& message() const { return node_->message; }
    const std::vector<Error>& causes() const { return node_->causes; }
    bool joined() const { return node_->joined; }

    bool sameAs(const Error& other) const { return node_ == other.node_; }

    static Error wrapping(std::string message, std::vector<Error> causes);
    static Error joinOf(std::vector<Error> members);

    // A named error that callers compare against with is(). It is never
    // destroyed: a host call that arrives after the module's static
    // destructors have run may still return or compare it.
    static const Error& Sentinel(std::string message);

private:
    struct Node {
        std::string message;
        std::vector<Error> causes;
        bool joined = false;
    };
    explicit Error(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
    std::shared_ptr<const Node> node_;
};

// "error or none".
class Status {
public:
    Status() = default;
    Status(Error err) : err_(std::move(err)) {}  // NOLINT: implicit like Go's error

    bool ok() const { return !err_.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return *err_; }
    std::string message() const { return err_ ? err_->message() : std::string(); }

private:
    std::optional<Error> err_;
};

inline Status OK() { return Status(); }

// A value or an error.
template <typename T>
class Result {
public:
    Result(T value) : v_(std::move(value)) {}  // NOLINT
    Result(Error err) : v_(std::move(err)) {}  // NOLINT

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    const Error& error() const { return std::get<1>(v_); }
    Status status() const { return ok() ? Status() : Status(error()); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

private:
    std::variant<T, Error> v_;
};

// Walks the wrapped causes and joined members, like errors.Is.
bool is(const Error& err, const Error& target);
bool is(const Status& st, const Error& target);

namespace detail {
template <typename A>
void collectCause(std::vector<Error>& out, const A& a) {
    if constexpr (std::is_same_v<std::decay_t<A>, Error>) {
        out.push_back(a);
    } else if constexpr (std::is_same_v<std::decay_t<A>, Status>) {
        if (!a.ok()) out.push_back(a.error());
    }
}
}  // namespace detail

// Builds an error from a {fmt} format string. Every Error (or failed Status)
// argument prints as its message and stays reachable as a wrapped cause.
template <typename... Args>
Error Errorf(fmt::format_string<Args...> format, Args&&... args) {
    std::vector<Error> causes;
    (detail::collectCause(causes, args), ...);
    std::string msg = fmt::format(format, std::forward<Args>(args)...);
    if (causes.empty()) return Error(std::move(msg));
    return Error::wrapping(std::move(msg), std::move(causes));
}

// Joins the failed ones; none when all succeeded.
Status Join(const std::vector<Status>& statuses);

// Turns an error into a programming error (Must...): throws std::logic_error.
void Must(const Status& st);
template <typename T>
T Must(Result<T> r) {
    Must(r.status());
    return std::move(r).value();
}

}  // namespace tessel

template <>
struct fmt::formatter<tessel::Error> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(const tessel::Error& e, Ctx& ctx) const {
        return fmt::formatter<std::string_view>::format(e.message(), ctx);
    }
};

template <>
struct fmt::formatter<tessel::Status> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(const tessel::Status& s, Ctx& ctx) const {
        return fmt::formatter<std::string_view>::format(s.ok() ? std::string_view("<nil>") : std::string_view(s.error().message()), ctx);
    }
};
