// The host's panel system and an in-memory file system for a program of its
// own (a benchmark, a fuzz target): made at the first call, kept for the
// program's life, with the controls library connected to them as the client
// library connects ("CLIENT"). Tests use the PanelTestHost fixture instead.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/vgui/vguisystem.h"
#include "memoryfilesystem.h"
#include "panels/controls.h"

struct PanelProgramHost
{
	CHostVGui system;
	CMemoryFileSystem fileSystem;
};

inline PanelProgramHost *&PanelProgramInstance()
{
	static PanelProgramHost *s_pHost = nullptr;
	return s_pHost;
}

// The panel system's interfaces, and the file system under its version.
inline void *PanelProgramFactory(const char *name, int32 *)
{
	PanelProgramHost *host = PanelProgramInstance();
	if (!host)
		return nullptr;
	if (name && strcmp(name, FILESYSTEM_INTERFACE_VERSION) == 0)
		return static_cast<IFileSystem *>(&host->fileSystem);
	return host->system.FindInterface(name);
}

// The program's panel host; aborts, naming the program, when the controls
// library does not connect.
inline PanelProgramHost &ConnectPanelProgram(const char *program)
{
	PanelProgramHost *&host = PanelProgramInstance();
	if (host)
		return *host;
	host = new PanelProgramHost();
	InterfaceFactory factories[] = {&PanelProgramFactory};
	if (!vgui::ConnectControlsLibrary("CLIENT", factories, 1))
	{
		fprintf(stderr, "%s: the controls library did not connect\n", program);
		abort();
	}
	return *host;
}

// After a program's input: runs the deletions and the messages due (far
// ahead in time), then aborts, naming the program, when more panels live
// than the baseline count or a message is still pending; then forgets the
// names the input opened.
inline void CheckNothingLeftBehind(PanelProgramHost &host, int baseline, const char *program)
{
	host.system.RunFrame();
	host.system.SetTimeMillis(host.system.GetTimeMillis() + 100000000);
	host.system.RunFrame();
	if (host.system.LivePanelCount() != baseline)
	{
		fprintf(stderr, "%s: panels left behind\n", program);
		abort();
	}
	if (host.system.PendingMessageCount() != 0)
	{
		fprintf(stderr, "%s: messages left behind\n", program);
		abort();
	}
	// The file system's log of opened names grows with every input: cleared,
	// an input frees what it allocated, so the fuzzer neither runs it again
	// nor scans the whole heap for leaks after it.
	host.fileSystem.ClearOpenLog();
}
