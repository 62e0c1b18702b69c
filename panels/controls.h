// The controls library's services: once, at client start-up, the library
// binds the panel system's seven services and the file system from the
// interface factories it is given, and keeps one process-wide pointer to
// each. Every panel reaches them through the accessors below, which return
// the stored pointer unchanged: null before a successful connect, or when
// that service was not found.
//
// The module name (at most 255 characters, always terminated) is what
// panels report so that the engine can tell which module owns a handle.
#pragma once

#include "engine/ifilesystem.h"
#include "engine/vgui/iinput.h"
#include "engine/vgui/ilocalize.h"
#include "engine/vgui/ipanelservice.h"
#include "engine/vgui/ischeme.h"
#include "engine/vgui/isurface.h"
#include "engine/vgui/isystem.h"
#include "engine/vgui/ivguicore.h"
#include "tier1/interface.h"

// The allocator override's linkage probe (the game library's
// memoverride.cpp, or a test program's own): answers 1.
int MemOverrideLinked();

namespace vgui
{
// Binds the eight services; true only when every one was found. Looks them
// up in this order: core, panel service, drawing surface, scheme manager,
// system, input, localisation, file system; a missing core returns false at
// once, otherwise the core is started with the same factories first.
bool ConnectControlsLibrary(const char *moduleName, InterfaceFactory *factories, int factoryCount);
// Forgets every service found by ConnectControlsLibrary: the library that
// connected is going, and the services may go with it.
void DisconnectControlsLibrary();
// The first non-null answer of the factories, in order (null entries skipped).
void *FindServiceInFactories(const char *versionName, InterfaceFactory *factories, int factoryCount);

IVGuiCore *CoreService();
IPanelService *PanelService();
ISurface *SurfaceService();
ISchemeManager *SchemeService();
ISystem *SystemService();
// The system clock's milliseconds are unsigned and wrap (as an int, after
// 24.8 days of uptime). A moment kept in an int field holds the clock's
// bits: it is made by unsigned addition and compared with the clock by the
// signed difference, so a deadline set just before the wrap still falls due
// just after it.
inline int ClockMillisAfter(uint32 now, int delay)
{
	return static_cast<int>(now + static_cast<uint32>(delay));
}
// How many milliseconds the clock is past the moment (negative before it).
inline int ClockMillisPast(uint32 now, int moment)
{
	return static_cast<int>(now - static_cast<uint32>(moment));
}
IInput *InputService();
ILocalize *LocalizeService();
IFileSystem *FileSystemService();
const char *ModuleNameBuffer();
// Counts the connections and disconnections: a value kept with a panel
// handle tells whether the handle still belongs to the services connected
// now (a handle of an earlier panel system would name another panel).
int ControlsLibraryGeneration();
} // namespace vgui
