// A game folder of its own under /tmp for programs that read scene files
// (and their repository) through the host's file system: "<base>/game" is
// searched as "GAME" and "MOD", "<base>/write" takes the writes, and the
// host's scene file cache reads through the same file system. Nothing is
// installed as the server's global file system or scene cache: the user
// points g_pFullFileSystem and scenefilecache at Files() and Cache(). The
// folder is removed with the object.
//
//   CTempGameFolder folder("zyr_bench_scenes", {"scenes"});
//   folder.Write("scenes/a.vcd", text);
//   g_pFullFileSystem = &folder.Files();
#pragma once

#include <initializer_list>
#include <string>

#include "host/core/hostfilesystem.h"
#include "host/core/hostservices.h"

class CTempGameFolder
{
public:
	// tag names the folder (/tmp/<tag>_XXXXXX); the subfolders are made under
	// game/. Stops the program when the folder cannot be made.
	CTempGameFolder(const char *tag, std::initializer_list<const char *> subfolders);
	~CTempGameFolder();
	CTempGameFolder(const CTempGameFolder &) = delete;
	CTempGameFolder &operator=(const CTempGameFolder &) = delete;

	// The file's bytes at the path under game/.
	void Write(const std::string &path, const std::string &bytes);

	const std::string &Base() const { return m_Base; }
	CHostFileSystem &Files() { return m_Files; }
	CHostSceneFileCache &Cache() { return m_Cache; }

private:
	std::string m_Base;
	CHostFileSystem m_Files;
	CHostSceneFileCache m_Cache;
};
