/*
 * Builds a temporary directory tree, points a file system and scene cache at it, and deletes the
 * tree on destruction.
 */
#include "tempgamefolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

CTempGameFolder::CTempGameFolder(const char *tag, std::initializer_list<const char *> subfolders)
{
	std::string pattern = std::string("/tmp/") + tag + "_XXXXXX";
	// mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
	if (!mkdtemp(pattern.data()))
		abort();
	m_Base = pattern;
	std::filesystem::create_directories(m_Base + "/game");
	for (const char *subfolder : subfolders)
		std::filesystem::create_directories(m_Base + "/game/" + subfolder);
	std::filesystem::create_directories(m_Base + "/write");
	m_Files.AddSearchPath((m_Base + "/game").c_str(), "GAME");
	m_Files.AddSearchPath((m_Base + "/game").c_str(), "MOD");
	m_Files.SetWriteDirectory((m_Base + "/write").c_str());
	m_Cache.SetFileSystem(&m_Files);
}

CTempGameFolder::~CTempGameFolder()
{
	std::filesystem::remove_all(m_Base);
}

// Replaces an existing file. The parent folder must already exist, as ofstream creates none.
void CTempGameFolder::Write(const std::string &path, const std::string &bytes)
{
	std::ofstream(m_Base + "/game/" + path, std::ios::binary) << bytes;
}
