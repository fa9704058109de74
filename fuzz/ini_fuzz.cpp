// Feeds arbitrary bytes to the INI reader and writer as a file's content and checks that a
// write reads back, disturbs no other key, keeps the rest of the file and is repeatable.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "core/IniFile.h"

namespace {

using tovrani::ReadProfileStringFrom;
using tovrani::WriteProfileStringTo;

struct Name {
  std::string_view section;
  std::string_view key;
};

// Spellings that differ in case and blanks reach the same entries; "" and a name with
// a non-ASCII byte reach the odd corners.
constexpr Name kNames[] = {
    {"Option", "Dict"}, {"option", "BACKGROUND"}, {" Option\t", "dict "}, {"", ""}, {"a", "b"},
    {"[x", "y;z"},      {"\xe9", "k\xc3\xa9"},
};

// Values without outer blanks or quotes, so that they read back unchanged.
using namespace std::string_view_literals;
constexpr std::string_view kValues[] = {"", "v", "/data/list.txt", "a = \"b\" ; c", "\xff\0x"sv};

std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// A name as lookups see it: trimmed of blanks, ASCII letters in lower case.
std::string Folded(std::string_view name) {
  std::string folded(Trimmed(name));
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

// A second, plain reading of the same rules, to compare against: drop a byte-order mark,
// normalise the line breaks, split, and walk the lines.
std::string ReferenceRead(std::string_view bytes, std::string_view section, std::string_view key) {
  // A UTF-8 byte-order mark (Notepad's) is no part of the first line.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i] == '\r' ? '\n' : bytes[i];
  }
  const std::string wantedSection = Folded(section);
  const std::string wantedKey = Folded(key);
  bool inside = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t stop = text.find('\n', start);
    if (stop == std::string::npos) stop = text.size();
    const std::string line(Trimmed(std::string_view(text).substr(start, stop - start)));
    start = stop + 1;
    if (!line.empty() && line[0] == '[') {
      if (inside) return {};
      inside = Folded(line.substr(1, line.find(']') - 1)) == wantedSection;
    } else if (inside && !line.empty() && line[0] != ';') {
      const std::size_t equals = line.find('=');
      if (equals != std::string::npos && Folded(line.substr(0, equals)) == wantedKey) {
        std::string_view value = Trimmed(std::string_view(line).substr(equals + 1));
        if (value.size() > 1 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
          value = value.substr(1, value.size() - 2);
        }
        return std::string(value);
      }
    }
  }
  return {};
}

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

std::size_t LongestLine(std::string_view bytes) {
  std::size_t longest = 0;
  std::size_t current = 0;
  for (char c : bytes) {
    if (IsLineBreak(c)) {
      longest = current > longest ? current : longest;
      current = 0;
    } else {
      ++current;
    }
  }
  return current > longest ? current : longest;
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the pair and the value; the rest is the file.
  const Name& name = kNames[data[0] % std::size(kNames)];
  const std::string_view value = kValues[(data[0] / std::size(kNames)) % std::size(kValues)];
  const std::string_view before(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::string othersBefore[std::size(kNames)];
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    othersBefore[i] = ReadProfileStringFrom(before, kNames[i].section, kNames[i].key);
    Check(othersBefore[i] == ReferenceRead(before, kNames[i].section, kNames[i].key));
  }

  const std::string after = WriteProfileStringTo(before, name.section, name.key, value);
  Check(ReadProfileStringFrom(after, name.section, name.key) == value);

  // Every other entry reads as it did, unless it is the same entry spelt differently.
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    const bool sameEntry = Folded(kNames[i].section) == Folded(name.section) &&
                           Folded(kNames[i].key) == Folded(name.key);
    if (!sameEntry) {
      Check(ReadProfileStringFrom(after, kNames[i].section, kNames[i].key) == othersBefore[i]);
    }
  }

  // Outside one changed line, the bytes stay: what is left of the input once the common
  // head and tail are taken away fits in a single line and its line break, and what
  // took its place is at most a section header and a key line.
  std::size_t head = 0;
  while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
  std::size_t tail = 0;
  while (tail < before.size() - head && tail < after.size() - head &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
    ++tail;
  }
  const std::string_view removed = before.substr(head, before.size() - head - tail);
  const std::size_t added = after.size() - head - tail;
  Check(removed.size() <= LongestLine(before) + 2);
  Check(after.size() + LongestLine(before) + 2 >= before.size());
  Check(added <= name.section.size() + name.key.size() + value.size() + 10);

  // Writing the same value again changes nothing.
  Check(WriteProfileStringTo(after, name.section, name.key, value) == after);
  return 0;
}
