// A small reader of JSON documents for test data: objects, arrays, strings (with the escapes of
// plain ASCII text), numbers, true, false and null.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;  // a string, or the text of a number as written
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;

  // The member `name` of an object; throws std::runtime_error when there is none.
  const JsonValue& operator[](const std::string& name) const;
  const JsonValue& operator[](std::size_t i) const { return items.at(i); }
  std::size_t size() const { return kind == Kind::Object ? members.size() : items.size(); }
  bool has(const std::string& name) const { return members.count(name) != 0; }
};

// Parses a whole document; throws std::runtime_error naming the offset of a fault.
JsonValue parseJson(const std::string& text);
JsonValue readJsonFile(const std::filesystem::path& path);

}  // namespace testing_support
