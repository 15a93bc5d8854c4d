// The classes of characters that numeric texts and format texts are made of.
#pragma once

namespace textio {

constexpr bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The value of a decimal digit character.
constexpr int digitValue(char c) {
  return c - '0';
}

constexpr bool isSign(char c) {
  return c == '+' || c == '-';
}

// The characters that separate the items of input and of format texts.
constexpr bool isBlankOrTab(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace textio
