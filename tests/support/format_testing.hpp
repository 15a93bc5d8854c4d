// Helpers for the tests of format texts: a compact rendering of parsed descriptors, and the
// records of one formatted write.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "textio/format_spec.hpp"
#include "textio/formatted_write.hpp"

namespace testing_support {

// A compact rendering of the descriptors, for comparing whole parsed forms.
inline std::string describe(const textio::FormatSpec& spec) {
  std::string out;
  for (const textio::Descriptor& d : spec.descriptors) {
    if (!out.empty()) out += ' ';
    switch (d.kind) {
      case textio::DescriptorKind::Literal:
        out += '\'';
        out += d.text;
        out += '\'';
        break;
      case textio::DescriptorKind::Skip:
        out += std::to_string(d.count) + "X";
        break;
      case textio::DescriptorKind::RecordEnd:
        out += "/";
        break;
      case textio::DescriptorKind::Scale:
        out += std::to_string(d.scale) + "P";
        break;
      case textio::DescriptorKind::EField:
      case textio::DescriptorKind::FField:
        if (d.count != 1) out += std::to_string(d.count);
        out += d.kind == textio::DescriptorKind::EField ? "E" : "F";
        out += std::to_string(d.width) + "." + std::to_string(d.digits);
        if (d.kind == textio::DescriptorKind::EField && d.exponentDigits != 2) {
          out += 'E';
          out += std::to_string(d.exponentDigits);
        }
        break;
    }
  }
  return out;
}

// The records of one write of `values` (each as a real) with `spec`.
inline std::vector<std::string> writeRecords(const textio::FormatSpec& spec,
                                             std::initializer_list<float> values) {
  textio::FormattedWrite write(spec);
  for (float v : values)
    write.putReal(v);
  return write.finish();
}

}  // namespace testing_support
