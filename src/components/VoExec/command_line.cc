/*
 * Splits a command line in one pass from left to right, growing the current word until an unquoted
 * blank or the end of the line completes it. Quoted and plain pieces that touch join up, so a'b
 * c'd gives the single word "ab cd". An unclosed quote returns an error at once, without the words
 * gathered so far.
 */
#include "components/VoExec/command_line.h"

#include <cerrno>

namespace kestrum {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The characters a backslash escapes inside double quotes.
bool EscapedInDoubleQuotes(char c) { return c == '$' || c == '`' || c == '"' || c == '\\' || c == '\n'; }

}  // namespace

Result<std::vector<std::string>> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;  // a word was begun, perhaps by an empty quote
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (IsBlank(c)) {
      // A run of blanks adds no empty words, because inWord is already false after the first. The
      // clear that follows matters, as a moved-from string has unspecified contents.
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      ++i;
    } else if (c == '\\') {
      if (i + 1 == line.size()) {
        word += c;  // a backslash at the very end stands for itself
        inWord = true;
        ++i;
      } else if (line[i + 1] == '\n') {
        // Leaves inWord alone, so a continuation neither ends a word nor begins one.
        i += 2;  // a line continuation
      } else {
        word += line[i + 1];
        inWord = true;
        i += 2;
      }
    } else if (c == '\'') {
      const size_t close = line.find('\'', i + 1);
      if (close == std::string_view::npos) {
        return Status::Error("The command line has a ' at position " + std::to_string(i + 1) +
                                 " that is never closed",
                             EINVAL);
      }
      word.append(line.substr(i + 1, close - i - 1));
      inWord = true;
      i = close + 1;
    } else if (c == '"') {
      const size_t open = i++;
      for (;;) {
        if (i == line.size()) {
          return Status::Error("The command line has a \" at position " + std::to_string(open + 1) +
                                   " that is never closed",
                               EINVAL);
        }
        const char d = line[i];
        if (d == '"') break;
        if (d == '\\' && i + 1 < line.size() && EscapedInDoubleQuotes(line[i + 1])) {
          if (line[i + 1] != '\n') word += line[i + 1];
          i += 2;
        } else {
          word += d;
          ++i;
        }
      }
      // Set even when nothing was appended, so "" yields an empty argument.
      inWord = true;
      ++i;
    } else {
      word += c;
      inWord = true;
      ++i;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

}  // namespace kestrum
