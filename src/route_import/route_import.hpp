// Route import: the dialogue that names the route, the working files, the
// scan of the GPX route file into the track file, and the profile file built
// from the track file.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "runtime/text.hpp"

namespace route_import {

/// Position of the last character whose code lies from 33 to 126, or 0.
int32_t trimmed_length(std::string_view s);

/// Connects `unit` to the file `name` (first cut after its trimmed length,
/// in the caller's variable) so that reading and writing start at its
/// beginning: an existing file is reused and rewound, a missing one created.
void open_replacing(int32_t unit, rt::Text<50>& name);

/// A connected unit and the name its file was opened under.
struct ConnectedFile {
  int32_t unit;
  std::string_view name;
};

/// Ends the program with status 1, after a warning naming both, when two of
/// the connected `files` are one file under two names (a link).
void refuse_shared_files(std::initializer_list<ConnectedFile> files);

/// Asks for the route, connects units 10 (GPX route file, read only), 20
/// (profile file "scratch"), 30 (track file) and 40 (detail file, holding its
/// header), copies the first track of the GPX file into the track file and
/// builds the profile file, rewound for loading. Sets `route_name` to the
/// track's name (blank when there is none) and `detail_name` to the detail
/// file's name. Ends the program (rt::StopRequest) with status 0 on "stop",
/// and with status 1 after reporting a read error, a bad track point, a
/// route without track points, or another run that holds the folder (its
/// lock on "scratch", kept until the program ends); that last end comes
/// before any file is created, cut or written. Returns the number of track
/// points, an upper bound of the number of profile records.
int32_t import_route(rt::Text<80>& route_name, rt::Text<50>& detail_name);

/// The base name of a route file named on the command line: its name
/// without the folders before it and without a final ".gpx" (in any case);
/// a name without that ending is its own base name.
std::string_view route_base_name(std::string_view path);

/// import_route for the route file `path` (any path), without a question:
/// the working files are those of its base name in the current folder, as the
/// dialogue names them. A base name of more than 46 significant characters,
/// or a file that cannot be opened for reading (missing, a folder), is
/// refused with the dialogue's message and status 1. When unit 20 is already
/// connected (an earlier route of the same run), it is reused with its lock.
int32_t import_route_file(std::string_view path, rt::Text<80>& route_name, rt::Text<50>& detail_name);

}  // namespace route_import
