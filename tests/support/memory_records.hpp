// Input records from memory for free-form reads: past the last one the program ends with the
// end-of-file report, as at the end of standard input.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "textio/free_form_read.hpp"
#include "textio/termination.hpp"

namespace testing_support {

class MemoryRecords final : public textio::RecordSource {
 public:
  explicit MemoryRecords(std::vector<std::string> records) : records_(std::move(records)) {}

  const std::string& nextRecord() override {
    if (taken_ == records_.size()) {
      textio::reportRuntimeError({textio::Condition::EndOfFile}, textio::Operation::Read,
                                 textio::kDefaultUnit);
    }
    return records_[taken_++];
  }

  // The records handed out so far, and all there are.
  std::size_t taken() const { return taken_; }
  std::size_t size() const { return records_.size(); }

 private:
  std::vector<std::string> records_;
  std::size_t taken_ = 0;
};

}  // namespace testing_support
