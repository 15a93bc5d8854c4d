// One formatted write: walks the descriptors of a parsed format, edits each value in its data
// descriptor and collects the records the write makes.
#include "textio/formatted_write.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "textio/fields.hpp"

namespace textio {
namespace {

// Room a record is given when it starts, enough for every record of the report, so that a record
// is not copied as it grows; longer records still grow as they need.
constexpr std::size_t kRecordReserve = 128;

bool isDataDescriptor(const Descriptor& d) {
  return d.kind == DescriptorKind::EField || d.kind == DescriptorKind::FField;
}

}  // namespace

FormattedWrite::FormattedWrite(const FormatSpec& spec) : spec_(&spec) {}

void FormattedWrite::putReal(float value) {
  if (finished_) throw std::logic_error("value given to a formatted write after its end");
  if (repetitionsLeft_ == 0) {
    performUntilDataDescriptor(true);
    repetitionsLeft_ = spec_->descriptors[cursor_].count;
  }
  const Descriptor& d = spec_->descriptors[cursor_];
  // The field goes on at the end of the record after the skipped columns, edited in place.
  reserveRoom();
  const std::size_t blanks = std::exchange(skippedColumns_, 0);
  if (d.kind == DescriptorKind::EField) {
    appendE(record_, blanks, value, d.width, d.digits, d.exponentDigits, scale_);
  } else {
    appendF(record_, blanks, value, d.width, d.digits, scale_);
  }
  if (--repetitionsLeft_ == 0) ++cursor_;
}

void FormattedWrite::putComplex(float re, float im) {
  putReal(re);
  putReal(im);
}

const std::vector<std::string>& FormattedWrite::finish() {
  if (!finished_) {
    if (repetitionsLeft_ == 0) performUntilDataDescriptor(false);
    endRecord();
    finished_ = true;
  }
  return records_;
}

void FormattedWrite::performUntilDataDescriptor(bool restartAtEnd) {
  const std::vector<Descriptor>& descriptors = spec_->descriptors;
  for (;;) {
    if (cursor_ == descriptors.size()) {
      if (!restartAtEnd) return;
      // Values remain past the end: a new record, and the descriptors again from the first.
      if (std::none_of(descriptors.begin(), descriptors.end(), isDataDescriptor)) {
        throw std::logic_error("format has no data descriptor for a value");
      }
      endRecord();
      cursor_ = 0;
      continue;
    }
    const Descriptor& d = descriptors[cursor_];
    switch (d.kind) {
      case DescriptorKind::EField:
      case DescriptorKind::FField:
        return;
      case DescriptorKind::Literal:
        writeCharacters(d.text);
        break;
      case DescriptorKind::Skip:
        skippedColumns_ += static_cast<std::size_t>(d.count);
        break;
      case DescriptorKind::RecordEnd:
        endRecord();
        break;
      case DescriptorKind::Scale:
        scale_ = d.scale;
        break;
    }
    ++cursor_;
  }
}

void FormattedWrite::reserveRoom() {
  if (record_.capacity() < kRecordReserve) record_.reserve(kRecordReserve);
}

void FormattedWrite::padSkippedColumns() {
  reserveRoom();
  if (skippedColumns_ == 0) return;
  record_.resize(record_.size() + skippedColumns_, ' ');
  skippedColumns_ = 0;
}

void FormattedWrite::writeCharacters(std::string_view chars) {
  // Nothing written (an empty literal): a skip before it adds no blanks yet.
  if (chars.empty()) return;
  padSkippedColumns();
  record_.append(chars);
}

void FormattedWrite::endRecord() {
  records_.push_back(std::move(record_));
  record_.clear();
  skippedColumns_ = 0;  // columns skipped at the end of a record are not part of it
}

}  // namespace textio
