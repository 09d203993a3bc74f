#pragma once
// Floating-point numbers as text and back, in the "C" locale's spelling whatever the locale.
// std::to_chars and std::from_chars do this where the standard library has them for floating
// point; libc++ 13 (the web build's toolchain) has them for integers only, and there the
// portable forms below, built on the C library, stand in.

#include <charconv>
#include <string>

namespace engine {

// The shortest text that reads back as the same number: "0.1", "1e+39", "3.4028235e+38".
std::string ShortestText(float value);
std::string ShortestText(double value);
// Reads [-]digits[.digits][(e|E)[+|-]digits] at the start of [first, last), as std::from_chars:
// no leading space or '+', no hexadecimal (the standard's form also takes "inf" and "nan");
// `value` is left as it was on invalid_argument and result_out_of_range.
std::from_chars_result ReadDouble(const char* first, const char* last, double& value);

namespace number_text_detail {
// The stand-ins, on every build so that they are tested against the standard's forms.
std::string PortableShortest(float value);
std::string PortableShortest(double value);
std::from_chars_result PortableReadDouble(const char* first, const char* last, double& value);
}  // namespace number_text_detail

}  // namespace engine
