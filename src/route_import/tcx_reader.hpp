// The TCX reader: a TrainingCenterDatabase document fed in chunks, each
// Trackpoint's Time, LatitudeDegrees, LongitudeDegrees, AltitudeMeters and
// Watts (the latter two optional) taken in document order, whatever Lap or
// Track holds it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "route_import/recording_readers.hpp"
#include "route_import/xml_parser.hpp"

namespace route_import {

class TcxReader {
 public:
  /// A reader whose parser holds at most `memory_ceiling` bytes: a document
  /// that needs more is not readable.
  explicit TcxReader(std::size_t memory_ceiling = k_parser_memory);
  ~TcxReader();
  TcxReader(const TcxReader&) = delete;
  TcxReader& operator=(const TcxReader&) = delete;

  /// Parses the next chunk of the document (`last` for its end); false when
  /// the document is not well-formed XML, at line().
  bool feed(std::span<const char> chunk, bool last);
  int32_t line() const;
  /// The points read since the last take, and the number of points met
  /// since the start; a caller that takes after each chunk holds no more
  /// than a chunk's points at a time.
  RecordingRead take();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace route_import
