/*
 * Parses JSON text held in memory into a tree of JsonValue by recursive descent. document() calls
 * value(), which calls itself for array items and object members, and the methods share one
 * position, at_, that only moves forward. The first fault throws with that position, so no partial
 * tree is returned.
 */
#include "support/json_reader.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {
namespace {

class Parser {
 public:
  explicit Parser(const std::string& text) : s_(text) {}

  JsonValue document() {
    JsonValue v = value();
    skipSpace();
    // Rejects input such as "1 2", where a complete value is followed by more than white space.
    if (at_ != s_.size()) fail("text after the document");
    return v;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error("JSON at offset " + std::to_string(at_) + ": " + what);
  }

  void skipSpace() {
    while (at_ < s_.size() &&
           (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\r' || s_[at_] == '\t'))
      ++at_;
  }

  bool take(char c) {
    skipSpace();
    if (at_ < s_.size() && s_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  void expect(char c) {
    if (!take(c)) fail(std::string("expected '") + c + "'");
  }

  // Moves at_ only on a full match, so value() can try one word after another from the same place.
  bool word(const char* w) {
    const std::string ws(w);
    if (s_.compare(at_, ws.size(), ws) != 0) return false;
    at_ += ws.size();
    return true;
  }

  std::string string() {
    expect('"');
    std::string out;
    while (at_ < s_.size() && s_[at_] != '"') {
      char c = s_[at_++];
      if (c == '\\') {
        if (at_ >= s_.size()) fail("unfinished escape");
        const char e = s_[at_++];
        switch (e) {
          case 'n':
            c = '\n';
            break;
          case 't':
            c = '\t';
            break;
          case 'r':
            c = '\r';
            break;
          case '"':
          case '\\':
          case '/':
            c = e;
            break;
          default:
            fail(std::string("unknown escape \\") + e);
        }
      }
      out += c;
    }
    // The loop also stops at the end of the text; this call then reports the missing quote.
    expect('"');
    return out;
  }

  JsonValue value() {
    skipSpace();
    if (at_ >= s_.size()) fail("unexpected end");
    JsonValue v;
    const char c = s_[at_];
    if (c == '{') {
      ++at_;
      v.kind = JsonValue::Kind::Object;
      if (take('}')) return v;
      // A comma must be followed by another member: in {"a":1,} string() finds '}' instead of a
      // quote and fails. Likewise [1,] fails in value() as "not a value".
      do {
        skipSpace();
        std::string name = string();
        expect(':');
        // emplace keeps the first of two equal names: {"a":1,"a":2} gives 1 for a, and the second
        // value is parsed but dropped.
        v.members.emplace(std::move(name), value());
      } while (take(','));
      expect('}');
    } else if (c == '[') {
      ++at_;
      v.kind = JsonValue::Kind::Array;
      if (take(']')) return v;
      do {
        v.items.push_back(value());
      } while (take(','));
      expect(']');
    } else if (c == '"') {
      v.kind = JsonValue::Kind::String;
      v.text = string();
    } else if (word("true") || word("false")) {
      v.kind = JsonValue::Kind::Bool;
      // c was read before word() moved at_, so it still holds the first letter.
      v.boolean = c == 't';
    } else if (word("null")) {
      v.kind = JsonValue::Kind::Null;
    } else {
      // strtod finds where the number ends: for "1.50," end is four characters on, number is 1.5
      // and text keeps "1.50".
      const char* begin = s_.c_str() + at_;
      char* end = nullptr;
      v.kind = JsonValue::Kind::Number;
      v.number = std::strtod(begin, &end);
      if (end == begin) fail("not a value");
      v.text.assign(begin, static_cast<std::size_t>(end - begin));
      at_ += static_cast<std::size_t>(end - begin);
    }
    return v;
  }

  // A reference, not a copy: the text must outlive the parser, as it does within parseJson.
  const std::string& s_;
  std::size_t at_ = 0;
};

}  // namespace

const JsonValue& JsonValue::operator[](const std::string& name) const {
  // find() rather than the map's own operator[], which would insert missing names. A value that is
  // not an object has no members and so throws as well.
  const auto it = members.find(name);
  if (it == members.end()) throw std::runtime_error("JSON object has no member " + name);
  return it->second;
}

JsonValue parseJson(const std::string& text) {
  return Parser(text).document();
}

JsonValue readJsonFile(const std::filesystem::path& path) {
  // Binary mode keeps line ends as stored, so offsets in error messages count the bytes of the
  // file.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return parseJson(text.str());
}

}  // namespace testing_support
