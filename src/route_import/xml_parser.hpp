// The expat parser the GPX and TCX readers share: its memory held under a
// ceiling, no entity outside the file ever read, and a document's prologue
// taken as exporters write it (blanks before the XML declaration).
#pragma once

#include <expat.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace route_import {

/// The parser's own memory, bytes: a tag, an attribute or a nesting that
/// would need more makes the document unreadable instead of using up the
/// machine.
inline constexpr std::size_t k_parser_memory = 16u << 20;

/// Between a namespace and a local name in the names of a namespaced parser.
inline constexpr char k_ns_separator = '\n';

/// The blanks that stand between a document's byte-order mark (if any) and
/// its XML declaration, which XML wants at the very start: where they begin,
/// their length in bytes and the line ends among them. A document whose
/// first chunk is `head`, in UTF-8 or UTF-16 (with or without its mark); all
/// zero when there are none or no declaration follows them.
struct PrologueBlanks {
  std::size_t at = 0;
  std::size_t size = 0;
  int32_t lines = 0;
};
PrologueBlanks blanks_before_declaration(std::string_view head);

/// A parser's memory: its ceiling and what it holds, bytes.
struct ParserMemory {
  std::size_t ceiling = 0;
  std::size_t used = 0;
};

/// How the parser gives the names of elements: the namespace, k_ns_separator
/// and the local name; or as written in the file, prefix and all.
enum class ElementNames { namespaced, as_written };

/// An expat parser, its memory under `memory_ceiling` bytes, refusing every
/// external entity, freed however the reading ends. Fed from the start of a
/// document: the blanks before its declaration are left out, and line()
/// counts them as the file does.
class OwnedParser {
 public:
  explicit OwnedParser(ElementNames names = ElementNames::namespaced, std::size_t memory_ceiling = k_parser_memory);
  ~OwnedParser();
  OwnedParser(const OwnedParser&) = delete;
  OwnedParser& operator=(const OwnedParser&) = delete;

  XML_Parser get() const { return parser_; }
  /// Also reads documents declared in windows-1252, which expat does not know.
  void accept_windows_1252();
  /// Parses the next bytes; false on an error (or a stop).
  bool parse(const char* data, std::size_t size, bool last);
  /// The line of the file the parser stands at.
  int32_t line() const;

 private:
  bool parse_piece(const char* data, std::size_t size, bool last);

  ParserMemory budget_;
  XML_Parser parser_ = nullptr;
  bool started_ = false;
  int32_t lines_left_out_ = 0;
};

}  // namespace route_import
