// The text statistics file: named statistics of the server written as text
// lines into one file when the library shuts down. The statistics entries
// come with the map-entity code; with none registered the file is written
// empty.
#pragma once

class IFileSystem;

// Copies at most 259 characters of the name.
void TextStatsFileSetName(const char *name);
// The stored name (empty at start).
const char *TextStatsFileGetName();
// Opens the given name, or the stored name when none is given, for writing
// text in the file system's "LOGDIR" path, writes every statistic and closes
// it. False when the file cannot be opened.
bool TextStatsFileWrite(IFileSystem *fileSystem, const char *name = nullptr);
