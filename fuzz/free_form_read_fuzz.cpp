// The free-form reader on arbitrary bytes. Standard input (an in-memory file) must give the same
// records as the line rules make of the bytes; integer, real and complex reads in turn must each
// give a value or end with one of the two read reports, until the input is used up; and every
// record's first word that passes the real check must convert to the binary32 value that
// correctly rounded decimal conversion gives, or a neighbour of it.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.hpp"
#include "textio/free_form_read.hpp"
#include "textio/real_text.hpp"

namespace {

using fuzzing::check;
using fuzzing::ProgramEnd;

// Longer inputs only repeat what shorter ones show, more slowly.
constexpr std::size_t kMaxInput = 4096;

// The records through the unit layer, until its end-of-file report.
std::vector<std::string> recordsFromStandardInput(std::string_view bytes) {
  fuzzing::MemoryStream in(0);
  in.fill(bytes);
  fuzzing::MemoryStream err(2);
  textio::resetUnits();
  std::vector<std::string> records;
  try {
    for (;;)
      records.push_back(textio::readRecord(textio::kDefaultUnit));
  } catch (const ProgramEnd& end) {
    check(end.status == textio::kStatusRuntimeError, "end of input must end with status -1");
    check(err.text() == fuzzing::kEndOfFileReport, "end of input must give the end-of-file report");
  }
  textio::resetUnits();
  return records;
}

// Reads integers, reals and complex values in turn, starting with the kind `first` selects.
void readInTurn(const std::vector<std::string>& records, unsigned first) {
  fuzzing::MemoryStream err(2);
  fuzzing::MemoryRecords source(records);
  std::int32_t integer = 0;
  float real = 0, re = 0, im = 0;
  try {
    for (unsigned kind = first;; ++kind) {
      switch (kind % 3) {
        case 0:
          textio::readFreeForm(source, integer);
          break;
        case 1:
          textio::readFreeForm(source, real);
          break;
        default:
          textio::readFreeForm(source, re, im);
          break;
      }
    }
  } catch (const ProgramEnd& end) {
    check(end.status == textio::kStatusRuntimeError, "a failed read must end with status -1");
    const std::string report = err.text();
    check(report == fuzzing::kEndOfFileReport || report == fuzzing::kIllegalCharacterReport,
          "a failed read must give one of the two read reports, got: " + report);
  }
}

// The value of a real text that passed the check (and is no INF or NaN text) by an independent
// route: its digits and its exponent (accumulated modulo 2^32, as the reader does) handed to the
// C library's correctly rounded conversion.
double referenceValue(std::string_view text) {
  std::size_t i = 0;
  std::string decimal;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) decimal += text[i++];
  std::string mantissa;
  bool anyDigit = false;
  for (bool point = false; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
      mantissa += c;
    } else if (c >= '0' && c <= '9') {
      anyDigit = true;
      mantissa += c;
    } else {
      break;
    }
  }
  decimal += anyDigit ? mantissa : std::string("0");
  if (i < text.size() && std::string_view("EeDdQq").find(text[i]) != std::string_view::npos) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint32_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    magnitude = magnitude * 10u + static_cast<std::uint32_t>(text[i] - '0');
  const auto exponent = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
  decimal += "e" + std::to_string(exponent);
  return std::strtod(decimal.c_str(), nullptr);
}

// Equal, or neighbours in the binary32 order of the same sign (the largest finite value and
// infinity, zero and the smallest subnormal count as neighbours).
bool sameOrNeighbour(float a, float b) {
  const auto ua = std::bit_cast<std::uint32_t>(a), ub = std::bit_cast<std::uint32_t>(b);
  if (ua == ub) return true;
  if ((ua >> 31) != (ub >> 31)) return a == 0 && b == 0;
  return (ua > ub ? ua - ub : ub - ua) == 1;
}

void checkConversion(const std::string& record) {
  const std::size_t start = record.find_first_not_of(' ');
  if (start == std::string::npos) return;
  const std::size_t end = record.find_first_of(" ,/", start);
  const std::string_view word =
      std::string_view(record).substr(start, end == std::string::npos ? end : end - start);
  if (word.empty()) return;
  const textio::RealText real = textio::parseRealText(word);
  if (!real.valid) return;
  const std::size_t lead = (word[0] == '+' || word[0] == '-') ? 1 : 0;
  if (lead < word.size() && std::string_view("IiNn").find(word[lead]) != std::string_view::npos) {
    return;
  }
  const auto got = static_cast<float>(real.value);
  const auto want = static_cast<float>(referenceValue(word));
  check(sameOrNeighbour(got, want), "conversion of \"" + std::string(word) + "\"");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::setUpProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > kMaxInput) return -1;
  const unsigned first = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  const std::vector<std::string> records = fuzzing::splitRecords(bytes);
  check(recordsFromStandardInput(bytes) == records,
        "standard input must give the records of the line rules");
  readInTurn(records, first);
  for (const std::string& record : records)
    checkConversion(record);
  return 0;
}
