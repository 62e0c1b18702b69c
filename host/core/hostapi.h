// Export marker of the engine host library (libhost.so). The host carries its
// own copy of the foundation library with hidden symbols; only the classes
// and functions marked here are seen by the programs that link it (the mark
// is the same on both sides, as ELF needs for classes).
#pragma once

#define HOST_API __attribute__((visibility("default")))
