/*
 * Writes floating-point numbers in a short form that reads back equal, and parses them again. The
 * library's feature macro decides at compile time whether ShortestText and ReadDouble use the
 * standard conversions or the portable ones, which are compiled either way. The portable writer
 * tries growing precisions; the portable reader checks the spelling itself and leaves the
 * conversion to strtod.
 */
#include "engine/core/NumberText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace engine {

namespace number_text_detail {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The fewest significant digits (printf's %g) that read back as `value`.
template <class F>
std::string Shortest(F value, int maxDigits) {
  // NaN never equals itself, so the comparison in the loop could not recognise it.
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[64];
  for (int digits = 1;; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
    // Narrowed to F before comparing, so 0.1f stops at "0.1" although its exact value differs from
    // the double 0.1. A value of 12.3 is tried as "1e+01", "12", then "12.3".
    const F back = static_cast<F>(std::strtod(buf, nullptr));
    if (back == value || digits >= maxDigits) break;
  }
  return buf;
}

}  // namespace

std::string PortableShortest(float value) { return Shortest(value, 9); }
std::string PortableShortest(double value) { return Shortest(value, 17); }

std::from_chars_result PortableReadDouble(const char* first, const char* last, double& value) {
  const char* p = first;
  if (p != last && *p == '-') ++p;
  const char* digits = p;
  while (p != last && IsDigit(*p)) ++p;
  bool any = p != digits;
  if (p != last && *p == '.') {
    const char* fraction = ++p;
    while (p != last && IsDigit(*p)) ++p;
    // Digits on one side of the point are enough: "5." and ".5" pass, "." alone fails.
    if (p == fraction && !any) return {first, std::errc::invalid_argument};
    any = true;
  }
  if (!any) return {first, std::errc::invalid_argument};
  if (p != last && (*p == 'e' || *p == 'E')) {
    // The exponent counts only with a digit in it: "2e+" reads as 2 and the result points at the
    // e.
    const char* q = p + 1;
    if (q != last && (*q == '+' || *q == '-')) ++q;
    if (q != last && IsDigit(*q)) {
      while (q != last && IsDigit(*q)) ++q;
      p = q;
    }
  }
  // strtod wants a terminated string, and takes more spellings than these: only the span
  // checked above is handed to it.
  std::string text(first, p);
  errno = 0;
  char* end = nullptr;
  const double d = std::strtod(text.c_str(), &end);
  // ERANGE can also accompany a tiny nonzero result, which is kept; "1e999" overflows to infinity
  // and is refused.
  if (errno == ERANGE && (std::isinf(d) || d == 0)) return {p, std::errc::result_out_of_range};
  value = d;
  return {p, std::errc()};
}

}  // namespace number_text_detail

#if defined(__cpp_lib_to_chars)

namespace {
template <class F>
std::string StandardShortest(F value) {
  char buf[64];
  // to_chars writes no terminator, so the text's end comes from r.ptr.
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}
}  // namespace

std::string ShortestText(float value) { return StandardShortest(value); }
std::string ShortestText(double value) { return StandardShortest(value); }
std::from_chars_result ReadDouble(const char* first, const char* last, double& value) {
  return std::from_chars(first, last, value);
}

#else

std::string ShortestText(float value) { return number_text_detail::PortableShortest(value); }
std::string ShortestText(double value) { return number_text_detail::PortableShortest(value); }
std::from_chars_result ReadDouble(const char* first, const char* last, double& value) {
  return number_text_detail::PortableReadDouble(first, last, value);
}

#endif

}  // namespace engine
