#pragma once
// A value or an error. Host operations report failures as plain strings (`Err`) because
// that is what a rejected page call carries; a subsystem whose failures have kinds of their
// own (the updater) uses its own error type. Nothing unwinds across the command boundary.
//
// ORLU_TRY(auto x, expr);  declares x from expr's value, or returns expr's error.
// ORLU_CHECK(expr);        returns expr's error, if it has one.
// Both return the error unchanged, so the calling function's result has the same error type.
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace orlu {

struct Err {
  std::string text;
};

inline Err err(std::string text) { return Err{std::move(text)}; }

template <class T, class E = Err>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(E e) : v_(std::in_place_index<1>, std::move(e)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // The error's text for `Err`, the error itself for any other type.
  decltype(auto) error() const {
    if constexpr (std::is_same_v<E, Err>)
      return (std::get<1>(v_).text);
    else
      return (std::get<1>(v_));
  }
  E&& take_error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, E> v_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  Result() = default;
  Result(E e) : error_(std::move(e)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }

  decltype(auto) error() const {
    if constexpr (std::is_same_v<E, Err>)
      return (error_->text);
    else
      return (*error_);
  }
  E&& take_error() && { return *std::move(error_); }

 private:
  std::optional<E> error_;
};

using Outcome = Result<void>;

}  // namespace orlu

#define ORLU_RESULT_CAT2(a, b) a##b
#define ORLU_RESULT_CAT(a, b) ORLU_RESULT_CAT2(a, b)

#define ORLU_TRY(decl, expr) ORLU_TRY_WITH(decl, expr, ORLU_RESULT_CAT(orlu_try_, __COUNTER__))
#define ORLU_TRY_WITH(decl, expr, tmp)          \
  auto tmp = (expr);                            \
  if (!tmp) return std::move(tmp).take_error(); \
  decl = std::move(tmp).value()

#define ORLU_CHECK(expr) ORLU_CHECK_WITH(expr, ORLU_RESULT_CAT(orlu_check_, __COUNTER__))
#define ORLU_CHECK_WITH(expr, tmp) \
  if (auto tmp = (expr); !tmp) return std::move(tmp).take_error()
