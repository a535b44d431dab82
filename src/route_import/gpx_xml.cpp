// The XML reader of the scan phase: any GPX layout, read with expat from the
// bytes of unit 10 in fixed-size chunks, so that memory stays flat whatever
// the size of the file.
//
// The handlers fill a small state machine: the path of elements of interest
// from the root (gpx, trk, trkseg, trkpt, rte, rtept, ele, name, by local
// name, with no namespace or a GPX one), the texts of the point being read,
// and the name of the current track or route. Points go to the track file
// as they end; the points of a run without elevation wait for the next
// point that has one. The points of the first route are written while no
// track has shown a point; a track point that comes later rewinds the track
// file and the track takes its place.
#include <expat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "models/models.hpp"
#include "route_import/import_phases.hpp"
#include "route_import/track_point.hpp"
#include "runtime/format.hpp"
#include "runtime/io.hpp"

namespace route_import {
namespace {

constexpr std::size_t k_chunk_size = 1 << 16;       // bytes fed to the parser at a time
constexpr std::size_t k_parser_memory = 16u << 20;  // the parser's own memory, bytes
constexpr std::size_t k_max_number_text = 256;      // longest number text taken, bytes
constexpr std::size_t k_max_name_text = 512;        // bytes of a name kept after its leading blanks
constexpr std::size_t k_name_bytes = 80;            // bytes of the name kept in the end
constexpr int k_max_depth = 8;                      // deeper elements are none of ours
constexpr char k_ns_separator = '\n';               // between namespace and local name

enum class Kind { other, gpx, trk, trkseg, trkpt, rte, rtept, ele, name };

// ---------------------------------------------------------------------------
// The parser's memory: every block carries its size, and the total is kept
// under a ceiling, so that a huge tag or a deep nesting ends as an error
// instead of using up the machine.

struct MemoryBudget {
  std::size_t used = 0;
};
thread_local MemoryBudget* g_budget = nullptr;  // the budget of the parser being created or run

constexpr std::size_t k_header = alignof(std::max_align_t);

void* budget_malloc(std::size_t size) {
  if (size > k_parser_memory || g_budget->used + size > k_parser_memory) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(size + k_header));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  g_budget->used += size;
  return block + k_header;
}

void budget_free(void* p) {
  if (p == nullptr) return;
  auto* block = static_cast<unsigned char*>(p) - k_header;
  std::size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  g_budget->used -= size;
  std::free(block);
}

void* budget_realloc(void* p, std::size_t size) {
  if (p == nullptr) return budget_malloc(size);
  auto* block = static_cast<unsigned char*>(p) - k_header;
  std::size_t old_size = 0;
  std::memcpy(&old_size, block, sizeof old_size);
  if (size > k_parser_memory || g_budget->used - old_size + size > k_parser_memory) return nullptr;
  auto* grown = static_cast<unsigned char*>(std::realloc(block, size + k_header));
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, &size, sizeof size);
  g_budget->used = g_budget->used - old_size + size;
  return grown + k_header;
}

const XML_Memory_Handling_Suite k_memory_suite = {budget_malloc, budget_realloc, budget_free};

// ---------------------------------------------------------------------------
// Windows-1252, which expat does not know: the bytes 0x80 to 0x9F carry
// typographic signs; the five it leaves undefined stand for the control
// characters of the same codes, as browsers read them.

constexpr std::array<int, 32> k_cp1252_high = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                               0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool same_ascii_name(const XML_Char* name, std::string_view expected) {
  const std::size_t length = std::strlen(name);
  if (length != expected.size()) return false;
  for (std::size_t k = 0; k < length; ++k) {
    char c = name[k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != expected[k]) return false;
  }
  return true;
}

int XMLCALL unknown_encoding(void* /*data*/, const XML_Char* name, XML_Encoding* info) {
  if (!same_ascii_name(name, "windows-1252") && !same_ascii_name(name, "cp1252") && !same_ascii_name(name, "x-cp1252"))
    return XML_STATUS_ERROR;
  for (int k = 0; k < 256; ++k) info->map[k] = k;
  for (int k = 0; k < 32; ++k) info->map[0x80 + k] = k_cp1252_high[static_cast<std::size_t>(k)];
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

// No entity outside the route file is ever read: a reference to one makes
// the file unreadable.
int XMLCALL refuse_external_entity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
  return XML_STATUS_ERROR;
}

// ---------------------------------------------------------------------------

// The element's kind from its name as the parser gives it: the local name
// alone, or the namespace, the separator and the local name.
Kind kind_of(const XML_Char* qualified) {
  constexpr std::string_view k_gpx_ns = "http://www.topografix.com/GPX/1/";  // then 0 or 1
  const char* local = qualified;
  if (std::strncmp(qualified, k_gpx_ns.data(), k_gpx_ns.size()) == 0 &&
      (qualified[k_gpx_ns.size()] == '0' || qualified[k_gpx_ns.size()] == '1') &&
      qualified[k_gpx_ns.size() + 1] == k_ns_separator) {
    local = qualified + k_gpx_ns.size() + 2;
  } else if (std::strchr(qualified, k_ns_separator) != nullptr) {
    return Kind::other;  // another namespace
  }
  const std::string_view name(local);
  struct Entry {
    std::string_view name;
    Kind kind;
  };
  static constexpr std::array<Entry, 8> k_names = {{{"trkpt", Kind::trkpt},
                                                    {"ele", Kind::ele},
                                                    {"trkseg", Kind::trkseg},
                                                    {"trk", Kind::trk},
                                                    {"rtept", Kind::rtept},
                                                    {"rte", Kind::rte},
                                                    {"name", Kind::name},
                                                    {"gpx", Kind::gpx}}};
  for (const Entry& e : k_names)
    if (e.name == name) return e.kind;
  return Kind::other;
}

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A text gathered from character data, up to a bound; `overflow` tells that
// more came than it keeps.
struct BoundedText {
  std::string text;
  bool overflow = false;
  bool skip_leading_space = false;

  void clear(bool skip_leading) {
    text.clear();
    overflow = false;
    skip_leading_space = skip_leading;
  }
  void append(std::string_view s, std::size_t bound) {
    if (skip_leading_space && text.empty()) {
      std::size_t k = 0;
      while (k < s.size() && is_xml_space(s[k])) ++k;
      s.remove_prefix(k);
    }
    const std::size_t room = bound - std::min(bound, text.size());
    if (s.size() > room) overflow = true;
    text.append(s.substr(0, room));
  }
};

// The text of a number, kept in place up to a bound; `overflow` tells that
// more came than it keeps.
struct NumberText {
  std::array<char, k_max_number_text> chars{};
  std::size_t size = 0;
  bool overflow = false;

  void clear() {
    size = 0;
    overflow = false;
  }
  void append(std::string_view s) {
    const std::size_t n = std::min(s.size(), chars.size() - size);
    overflow = overflow || n < s.size();
    std::memcpy(chars.data() + size, s.data(), n);
    size += n;
  }
  std::string_view view() const { return {chars.data(), size}; }
};

// A point whose texts fit their fields, and the position they read back as.
struct FittedPoint {
  TrackPoint texts;
  float lat = 0.0f;
  float lon = 0.0f;
  float ele_m = 0.0f;
};

// The name as the route keeps it: without its surrounding white space, at
// most 80 bytes, not cut inside a UTF-8 sequence.
void set_route_name(std::string_view text, rt::Text<80>& route_name) {
  while (!text.empty() && is_xml_space(text.back())) text.remove_suffix(1);
  while (!text.empty() && is_xml_space(text.front())) text.remove_prefix(1);
  if (text.size() > k_name_bytes) {
    std::size_t cut = k_name_bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text = text.substr(0, cut);
  }
  route_name = text;
}

int32_t line_of(XML_Index start);

class GpxReader {
 public:
  GpxReader(rt::Text<80>& route_name, std::string_view gpx_name) : route_name_(route_name), gpx_name_(gpx_name) {}

  TrackImport read();

 private:
  enum class Source { none, route, track };  // where the points written so far come from

  static void XMLCALL on_start(void* self, const XML_Char* name, const XML_Char** atts) {
    static_cast<GpxReader*>(self)->guarded([&](GpxReader& r) { r.start(name, atts); });
  }
  static void XMLCALL on_end(void* self, const XML_Char* /*name*/) {
    static_cast<GpxReader*>(self)->guarded([](GpxReader& r) { r.end(); });
  }
  static void XMLCALL on_text(void* self, const XML_Char* s, int len) {
    static_cast<GpxReader*>(self)->guarded(
        [&](GpxReader& r) { r.text(std::string_view(s, static_cast<std::size_t>(len))); });
  }

  // No exception crosses the parser: it is kept, the parser stopped, and it
  // is thrown again once the parser has returned.
  template <typename F>
  void guarded(F&& f) {
    if (failure_) return;
    try {
      f(*this);
    } catch (...) {
      failure_ = std::current_exception();
      XML_StopParser(parser_, XML_FALSE);
    }
  }

  Kind parent() const { return depth_ >= 1 && depth_ <= k_max_depth ? path_[depth_ - 1] : Kind::other; }

  void start(const XML_Char* name, const XML_Char** atts);
  void end();
  void text(std::string_view s);
  void start_point(const XML_Char** atts);
  void end_point();
  void choose(Source source);
  void take_point(const FittedPoint& point, bool has_ele);
  void write_point(const TrackPoint& point);
  void flush_pending(const FittedPoint* next);
  [[noreturn]] void refuse_point(XML_Index start);
  [[noreturn]] void refuse_unreadable(int32_t line);

  rt::Text<80>& route_name_;
  std::string_view gpx_name_;
  XML_Parser parser_ = nullptr;
  std::exception_ptr failure_;

  std::array<Kind, k_max_depth> path_{};
  int depth_ = 0;  // elements open; path_ holds the first k_max_depth

  Source source_ = Source::none;
  bool route_done_ = false;         // the first route with a point has ended
  XML_Index route_bad_point_ = -1;  // start of the first unreadable point of that route
  bool in_chosen_ = false;          // inside the track or route whose points are taken
  bool track_done_ = false;         // the chosen track has ended
  bool container_name_seen_ = false;
  BoundedText container_name_;  // the name of the current track or route
  bool in_name_ = false;

  // The point being read.
  NumberText lat_;
  NumberText lon_;
  NumberText ele_;
  bool has_lat_ = false;
  bool has_lon_ = false;
  bool ele_seen_ = false;
  bool in_ele_ = false;
  XML_Index point_start_ = -1;  // byte offset of the start tag of the point being read

  // Points written or waiting.
  TrackImport result_;
  bool have_known_ = false;  // a point with an elevation has been taken
  FittedPoint last_known_;
  std::vector<FittedPoint> pending_;  // points without elevation since then
};

void GpxReader::start(const XML_Char* name, const XML_Char** atts) {
  const Kind parent_kind = parent();
  Kind kind = kind_of(name);
  // An element counts only where GPX puts it.
  switch (kind) {
    case Kind::gpx:
      if (depth_ != 0) kind = Kind::other;
      break;
    case Kind::trk:
    case Kind::rte:
      if (parent_kind != Kind::gpx || depth_ != 1) kind = Kind::other;
      break;
    case Kind::trkseg:
      if (parent_kind != Kind::trk) kind = Kind::other;
      break;
    case Kind::trkpt:
      if (parent_kind != Kind::trkseg) kind = Kind::other;
      break;
    case Kind::rtept:
      if (parent_kind != Kind::rte) kind = Kind::other;
      break;
    case Kind::ele:
      if (parent_kind != Kind::trkpt && parent_kind != Kind::rtept) kind = Kind::other;
      break;
    case Kind::name:
      if (parent_kind != Kind::trk && parent_kind != Kind::rte) kind = Kind::other;
      break;
    case Kind::other:
      break;
  }
  if (depth_ < k_max_depth) path_[static_cast<std::size_t>(depth_)] = kind;
  ++depth_;

  switch (kind) {
    case Kind::trk:
    case Kind::rte:
      container_name_seen_ = false;
      container_name_.clear(true);
      in_chosen_ = false;
      break;
    case Kind::name:
      if (!container_name_seen_) {
        container_name_seen_ = true;
        in_name_ = true;
        XML_SetCharacterDataHandler(parser_, on_text);
      }
      break;
    case Kind::trkpt:
      if (track_done_) break;
      if (source_ != Source::track) choose(Source::track);
      start_point(atts);
      break;
    case Kind::rtept:
      if (source_ != Source::none && !in_chosen_) break;
      if (route_done_ || route_bad_point_ >= 0) break;
      if (source_ == Source::none) choose(Source::route);
      start_point(atts);
      break;
    case Kind::ele:
      if (in_chosen_ && !ele_seen_) {
        ele_seen_ = true;
        in_ele_ = true;
        XML_SetCharacterDataHandler(parser_, on_text);
        ele_.clear();
      }
      break;
    default:
      break;
  }
}

void GpxReader::end() {
  --depth_;
  const Kind kind = depth_ < k_max_depth ? path_[static_cast<std::size_t>(depth_)] : Kind::other;
  switch (kind) {
    case Kind::name:
      if (in_name_) {
        in_name_ = false;
        XML_SetCharacterDataHandler(parser_, nullptr);
        if (in_chosen_) set_route_name(container_name_.text, route_name_);
      }
      break;
    case Kind::ele:
      if (in_ele_) XML_SetCharacterDataHandler(parser_, nullptr);
      in_ele_ = false;
      break;
    case Kind::trkpt:
    case Kind::rtept:
      if (in_chosen_ && point_start_ >= 0) end_point();
      break;
    case Kind::trk:
      if (in_chosen_ && source_ == Source::track) {
        track_done_ = true;
        flush_pending(nullptr);
      }
      in_chosen_ = false;
      break;
    case Kind::rte:
      if (in_chosen_ && source_ == Source::route) route_done_ = true;
      in_chosen_ = false;
      break;
    default:
      break;
  }
}

void GpxReader::text(std::string_view s) {
  if (in_ele_) ele_.append(s);
  if (in_name_) container_name_.append(s, k_max_name_text);
}

// The points written so far are given up for those of the track or route
// now starting, whose name becomes the route's.
void GpxReader::choose(Source source) {
  if (source_ != Source::none) {
    rt::rewind(k_track_unit);
    result_ = TrackImport{};
    have_known_ = false;
    pending_.clear();
  }
  source_ = source;
  in_chosen_ = true;
  route_name_ = "";
  if (container_name_seen_ && !in_name_) set_route_name(container_name_.text, route_name_);
}

void GpxReader::start_point(const XML_Char** atts) {
  // The line is found only for a point that is refused: asking the parser
  // for it at every point would count the file's lines over and over.
  point_start_ = XML_GetCurrentByteIndex(parser_);
  has_lat_ = has_lon_ = ele_seen_ = in_ele_ = false;
  ele_.clear();
  for (const XML_Char** a = atts; *a != nullptr; a += 2) {
    const std::string_view attr(a[0]);
    if (attr == "lat" && !has_lat_) {
      has_lat_ = true;
      lat_.clear();
      lat_.append(a[1]);
    } else if (attr == "lon" && !has_lon_) {
      has_lon_ = true;
      lon_.clear();
      lon_.append(a[1]);
    }
  }
}

void GpxReader::end_point() {
  const XML_Index start = point_start_;
  point_start_ = -1;
  FittedPoint point;
  std::string fitted;
  bool ok = has_lat_ && has_lon_ && !lat_.overflow && !lon_.overflow;
  ok = ok && fit_number_text(lat_.view(), 9, fitted);
  if (ok) point.texts.lat_text = fitted;
  ok = ok && fit_number_text(lon_.view(), 9, fitted);
  if (ok) point.texts.lon_text = fitted;
  const bool has_ele = ele_seen_ && ele_.view().find_first_not_of(" \t\r\n") != std::string_view::npos;
  if (ok && has_ele) {
    ok = !ele_.overflow && fit_number_text(ele_.view(), 7, fitted);
    if (ok) point.texts.ele_text = fitted;
    ok = ok && read_point(point.texts, point.lat, point.lon, point.ele_m);
  } else if (ok) {
    ok = read_position(point.texts, point.lat, point.lon);
  }
  if (!ok) {
    if (source_ == Source::track) refuse_point(start);
    // A route is refused for it only if no track takes its place.
    route_bad_point_ = start;
    in_chosen_ = false;
    return;
  }
  take_point(point, has_ele);
}

void GpxReader::write_point(const TrackPoint& point) {
  static const rt::Format track_format("(A9,3X,A9,3X,A7)");
  rt::write_formatted(k_track_unit, track_format,
                      {point.lon_text.view(), point.lat_text.view(), point.ele_text.view()});
}

void GpxReader::take_point(const FittedPoint& point, bool has_ele) {
  ++result_.ntrk;
  if (!has_ele) {
    ++result_.missing_ele;
    pending_.push_back(point);
    return;
  }
  flush_pending(&point);
  write_point(point.texts);
  have_known_ = true;
  last_known_ = point;
}

// Writes the points waiting for an elevation. Between two points that have
// one, each takes the linear interpolation along the distance; before the
// first such point they take its elevation, after the last the last's.
// Without any point that has one (`next` null and none taken), they stay.
void GpxReader::flush_pending(const FittedPoint* next) {
  if (pending_.empty()) return;
  if (next == nullptr && !have_known_) return;
  std::vector<long double> along(pending_.size());
  long double total_km = 0.0L;
  if (have_known_ && next != nullptr) {
    const FittedPoint* prev = &last_known_;
    for (std::size_t k = 0; k < pending_.size(); ++k) {
      total_km += models::great_circle_km(prev->lat, prev->lon, pending_[k].lat, pending_[k].lon);
      along[k] = total_km;
      prev = &pending_[k];
    }
    total_km += models::great_circle_km(prev->lat, prev->lon, next->lat, next->lon);
  }
  std::string fitted;
  for (std::size_t k = 0; k < pending_.size(); ++k) {
    FittedPoint& p = pending_[k];
    long double ele_m = 0.0L;
    if (!have_known_) {
      ele_m = next->ele_m;
    } else if (next == nullptr) {
      ele_m = last_known_.ele_m;
    } else {
      const long double e0 = last_known_.ele_m;
      const long double e1 = next->ele_m;
      ele_m = total_km > 0.0L ? e0 + (e1 - e0) * (along[k] / total_km) : e0;
    }
    std::array<char, 64> text{};
    const int n = std::snprintf(text.data(), text.size(), "%.3Lf", ele_m);
    // A value between two elevations that fit always fits; were it not so,
    // the nearest known elevation would stand in.
    const bool fits = n > 0 && fit_number_text(std::string_view(text.data(), static_cast<std::size_t>(n)), 7, fitted);
    p.texts.ele_text = fits ? std::string_view(fitted) : (have_known_ ? last_known_ : *next).texts.ele_text.view();
    write_point(p.texts);
  }
  pending_.clear();
}

// The line of the point whose start tag begins at byte `start`, found by
// reading the file again up to it.
void GpxReader::refuse_point(XML_Index start) {
  rt::rewind(k_route_unit);
  const int32_t line = line_of(start);
  rt::write_list(6, {"Attention: point de trace incorrect a la ligne", line});
  abandon_import();
}

// No point of an unreadable file is kept.
void GpxReader::refuse_unreadable(int32_t line) {
  rt::rewind(k_track_unit);
  // One item, so that a long file name does not break the line.
  const std::string message = "Attention: le fichier " + std::string(gpx_name_) +
                              " n'est pas un fichier GPX lisible (ligne " + std::to_string(line) + ")";
  rt::write_list(6, {message});
  abandon_import();
}

// Frees the parser however the reading ends.
struct ParserOwner {
  XML_Parser parser;
  MemoryBudget* budget;
  ~ParserOwner() {
    g_budget = budget;
    XML_ParserFree(parser);
    g_budget = nullptr;
  }
};

// The line of the start tag that begins at byte `start` of unit 10, read
// from its start by a parser that stops there; 0 if none does.
int32_t line_of(XML_Index start) {
  struct Search {
    XML_Parser parser;
    XML_Index start;
    int32_t line;
  };
  MemoryBudget budget;
  g_budget = &budget;
  XML_Parser parser = XML_ParserCreate_MM(nullptr, &k_memory_suite, &k_ns_separator);
  if (parser == nullptr) throw std::bad_alloc();
  ParserOwner owner{parser, &budget};
  Search search{parser, start, 0};
  XML_SetUserData(parser, &search);
  XML_SetStartElementHandler(parser, [](void* data, const XML_Char*, const XML_Char**) {
    auto* s = static_cast<Search*>(data);
    if (XML_GetCurrentByteIndex(s->parser) != s->start) return;
    s->line = static_cast<int32_t>(XML_GetCurrentLineNumber(s->parser));
    XML_StopParser(s->parser, XML_FALSE);
  });
  XML_SetUnknownEncodingHandler(parser, unknown_encoding, nullptr);
  XML_SetExternalEntityRefHandler(parser, refuse_external_entity);
  for (;;) {
    void* buffer = XML_GetBuffer(parser, static_cast<int>(k_chunk_size));
    if (buffer == nullptr) return 0;
    std::size_t count = 0;
    const rt::IoStatus status =
        rt::read_bytes(k_route_unit, std::span<char>(static_cast<char*>(buffer), k_chunk_size), count, rt::on_end_err);
    const bool last = status != rt::IoStatus::ok;
    if (XML_ParseBuffer(parser, static_cast<int>(count), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK || last)
      return search.line;
  }
}

TrackImport GpxReader::read() {
  MemoryBudget budget;
  g_budget = &budget;
  parser_ = XML_ParserCreate_MM(nullptr, &k_memory_suite, &k_ns_separator);
  if (parser_ == nullptr) throw std::bad_alloc();
  ParserOwner owner{parser_, &budget};
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, on_start, on_end);
  // Character data is asked for only inside the elements whose text is kept.
  XML_SetUnknownEncodingHandler(parser_, unknown_encoding, nullptr);
  XML_SetExternalEntityRefHandler(parser_, refuse_external_entity);
  XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);

  for (;;) {
    void* buffer = XML_GetBuffer(parser_, static_cast<int>(k_chunk_size));
    if (buffer == nullptr) refuse_unreadable(static_cast<int32_t>(XML_GetCurrentLineNumber(parser_)));
    std::size_t count = 0;
    const rt::IoStatus status =
        rt::read_bytes(k_route_unit, std::span<char>(static_cast<char*>(buffer), k_chunk_size), count, rt::on_end_err);
    if (status == rt::IoStatus::error) {
      rt::write_list(6, {"Erreur", result_.ntrk});
      abandon_import();
    }
    const bool last = status == rt::IoStatus::end;
    const XML_Status parsed = XML_ParseBuffer(parser_, static_cast<int>(count), last ? XML_TRUE : XML_FALSE);
    if (failure_) std::rethrow_exception(failure_);
    if (parsed != XML_STATUS_OK) refuse_unreadable(static_cast<int32_t>(XML_GetCurrentLineNumber(parser_)));
    if (last) break;
  }
  g_budget = nullptr;

  if (source_ == Source::route && route_bad_point_ >= 0) refuse_point(route_bad_point_);
  flush_pending(nullptr);
  if (result_.ntrk > 0 && !have_known_) result_.no_elevation = true;
  return result_;
}

}  // namespace

TrackImport read_track_xml(rt::Text<80>& route_name, std::string_view gpx_name) {
  GpxReader reader(route_name, gpx_name);
  return reader.read();
}

}  // namespace route_import
