/*
 * Keeps files as byte strings in one sorted map and serves them through the engine's file system
 * interface. A lookup turns the name and path id into a "pathid|name" key; readers may fall back
 * to another path's entry, while writers use the exact key. Open handles hold that key rather than
 * the bytes, so each Read, Write and Size goes back to the map. Open handles, read buffers and
 * finds are tracked until released, which lets tests count what is still held.
 */
#include "memoryfilesystem.h"

#include <cstdlib>
#include <cstring>
#include <fnmatch.h>
#include <fstream>
#include <iterator>

CMemoryFileSystem::~CMemoryFileSystem()
{
	// Handles and buffers the caller never gave back are released here.
	for (OpenFile *f : m_Open)
		delete f;
	for (void *p : m_ReadBuffers)
		free(p);
}

std::string CMemoryFileSystem::Normalise(const std::string &name)
{
	std::string out = name;
	for (char &c : out)
	{
		if (c == '\\')
			c = '/';
		else if (c >= 'A' && c <= 'Z')
			c = static_cast<char>(c - 'A' + 'a');
	}
	// "." elements name nothing: "./maps/x" is "maps/x".
	while (out.compare(0, 2, "./") == 0)
		out.erase(0, 2);
	// Only "/." is erased, so the second slash still separates the names: "a/./b" becomes "a/b".
	// Searching again from the start also catches runs such as "a/././b".
	for (size_t dot = out.find("/./"); dot != std::string::npos; dot = out.find("/./"))
		out.erase(dot, 2);
	return out;
}

int32 CMemoryFileSystem::GetFileSize(const char *fileName, const char *pathID)
{
	const std::string *contents = fileName ? Find(fileName, pathID) : nullptr;
	// An empty file gives 0, so -1 means only a null name or a missing file.
	return contents ? static_cast<int32>(contents->size()) : -1;
}

bool CMemoryFileSystem::FileExists(const char *fileName, const char *pathID)
{
	return fileName && Find(fileName, pathID);
}

std::string CMemoryFileSystem::Key(const std::string &name, const char *pathID)
{
	// A null path id and an empty one give the same key. "GAME" with "Maps\X" becomes
	// "game|maps/x"; without a path id it is "|maps/x".
	return Normalise(pathID ? pathID : "") + "|" + Normalise(name);
}

void CMemoryFileSystem::AddFile(const std::string &name, const std::string &contents, const char *pathID)
{
	m_Files[Key(name, pathID)] = contents;
}

bool CMemoryFileSystem::AddFileFromDisk(const std::string &name, const std::string &diskPath, const char *pathID)
{
	std::ifstream in(diskPath, std::ios::binary);
	// An unreadable disk file leaves an entry already stored under the name untouched.
	if (!in)
		return false;
	AddFile(name, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), pathID);
	return true;
}

std::string CMemoryFileSystem::FindKey(const std::string &name, const char *pathID) const
{
	if (pathID)
	{
		// The path id's own file, else one added for every path.
		for (const std::string &key : {Key(name, pathID), Key(name, nullptr)})
		{
			if (m_Files.count(key))
				return key;
		}
		return std::string();
	}
	// Without a path id every search path is searched.
	std::string suffix = "|" + Normalise(name);
	// The whole remainder from the bar must match, so "x" does not find "maps/x". The first match
	// in key order wins; '|' sorts after the lower-case letters, so "game|x" is found before "|x".
	for (const auto &entry : m_Files)
	{
		size_t bar = entry.first.find('|');
		if (entry.first.compare(bar, std::string::npos, suffix) == 0)
			return entry.first;
	}
	return std::string();
}

const std::string *CMemoryFileSystem::Find(const std::string &name, const char *pathID) const
{
	std::string key = FindKey(name, pathID);
	// A stored key holds at least the bar, so an empty key can only mean not found. The pointer
	// leads into the map and lasts as long as the entry does.
	return key.empty() ? nullptr : &m_Files.at(key);
}

bool CMemoryFileSystem::HasFile(const std::string &name, const char *pathID) const
{
	return Find(name, pathID) != nullptr;
}

std::string CMemoryFileSystem::FileContents(const std::string &name, const char *pathID) const
{
	const std::string *contents = Find(name, pathID);
	return contents ? *contents : std::string();
}

FileHandle_t CMemoryFileSystem::Open(const char *fileName, const char *options, const char *pathID)
{
	if (!fileName || !options)
		return FILESYSTEM_INVALID_HANDLE;
	// Logged before any check of the file, so refused and failed opens appear too.
	m_OpenLog.push_back(std::string(fileName) + " " + options);
	// "a" appends: the file is made when missing and kept otherwise.
	const bool appending = strchr(options, 'a') != nullptr;
	bool writing = appending || strchr(options, 'w') != nullptr;
	if (writing && (m_bReadOnly || m_ReadOnlyFiles.count(Key(fileName, pathID))))
		return FILESYSTEM_INVALID_HANDLE;
	OpenFile *f = new OpenFile;
	f->writing = writing;
	if (writing)
	{
		f->key = Key(fileName, pathID);
		// Opening with "w" empties the file at once, before the first Write.
		if (!appending)
			m_Files[f->key].clear();
		else
			m_Files[f->key];
	}
	else
	{
		// The key is settled at open, including the fallback to a file added for every path.
		f->key = FindKey(fileName, pathID);
		if (f->key.empty())
		{
			delete f;
			return FILESYSTEM_INVALID_HANDLE;
		}
	}
	m_Open.insert(f);
	return f;
}

void CMemoryFileSystem::Close(FileHandle_t file)
{
	OpenFile *f = static_cast<OpenFile *>(file);
	// A handle that is not open, such as null, is ignored.
	if (m_Open.erase(f))
		delete f;
}

int CMemoryFileSystem::Read(void *output, int size, FileHandle_t file)
{
	OpenFile *f = static_cast<OpenFile *>(file);
	// Membership is tested first, so an unknown handle is never dereferenced.
	if (!m_Open.count(f) || f->writing || size <= 0)
		return 0;
	const std::string &data = m_Files[f->key];
	// The file may have been emptied by a later open for writing, leaving the position past its
	// end; that reads as 0 bytes. With 10 bytes, position 8 and size 4, 2 bytes are read.
	size_t n = f->position < data.size() ? data.size() - f->position : 0;
	if (n > static_cast<size_t>(size))
		n = static_cast<size_t>(size);
	memcpy(output, data.data() + f->position, n);
	f->position += n;
	return static_cast<int>(n);
}

int CMemoryFileSystem::Write(const void *input, int size, FileHandle_t file)
{
	OpenFile *f = static_cast<OpenFile *>(file);
	if (!m_Open.count(f) || !f->writing || size <= 0)
		return 0;
	size_t n = static_cast<size_t>(size);
	// The limit is one budget for all files. With 10 left, two writes of 8 store 8 and then 2, and
	// later ones return 0. It stops at 0 and never turns negative, which would mean no limit.
	if (m_nWriteLimit >= 0)
	{
		if (static_cast<long long>(n) > m_nWriteLimit)
			n = static_cast<size_t>(m_nWriteLimit);
		m_nWriteLimit -= static_cast<long long>(n);
	}
	// Writes go to the end of the file; the handle's position serves reads only.
	m_Files[f->key].append(static_cast<const char *>(input), n);
	return static_cast<int>(n);
}

unsigned int CMemoryFileSystem::Size(FileHandle_t file)
{
	OpenFile *f = static_cast<OpenFile *>(file);
	if (!m_Open.count(f))
		return 0;
	return static_cast<unsigned int>(m_Files[f->key].size());
}

unsigned int CMemoryFileSystem::GetReadAlignment(FileHandle_t)
{
	return m_nReadAlignment;
}

void *CMemoryFileSystem::AllocAlignedReadBuffer(FileHandle_t, unsigned int size)
{
	// Exactly the size asked, so that the sanitizers catch any overrun.
	void *p = malloc(size ? size : 1);
	m_ReadBuffers.insert(p);
	m_nLastReadBufferSize = size;
	return p;
}

void CMemoryFileSystem::FreeAlignedReadBuffer(void *buffer)
{
	if (m_ReadBuffers.erase(buffer))
		free(buffer);
}

const char *CMemoryFileSystem::FindFirstEx(const char *wildCard, const char *pathID, FileFindHandle_t *handle)
{
	if (!handle)
		return nullptr;
	*handle = FILESYSTEM_INVALID_FIND_HANDLE;
	if (!wildCard)
		return nullptr;
	// Files are kept by "pathid|name" (lower case): match the whole name,
	// answer the part after the last '/'. The map's order keeps runs alike.
	const std::string pattern = Normalise(wildCard);
	const std::string wantedPath = Normalise(pathID ? pathID : "");
	std::vector<std::string> names;
	std::set<std::string> seen;
	for (const auto &entry : m_Files)
	{
		const size_t bar = entry.first.find('|');
		const std::string path = entry.first.substr(0, bar);
		const std::string name = entry.first.substr(bar + 1);
		// Files added without a path id match under every path id, and a null path id takes all
		// files.
		if (pathID && !path.empty() && path != wantedPath)
			continue;
		if (fnmatch(pattern.c_str(), name.c_str(), FNM_PATHNAME) != 0)
			continue;
		const std::string base = name.substr(name.rfind('/') + 1);
		// The same base name under two path ids is listed once.
		if (seen.insert(base).second)
			names.push_back(base);
	}
	if (names.empty())
		return nullptr;
	*handle = m_NextFind++;
	// The index starts at 1 because name 0 is returned now. The strings live in the stored find,
	// so returned pointers hold until FindClose.
	auto &stored = m_Finds[*handle] = {std::move(names), 1};
	return stored.first[0].c_str();
}

const char *CMemoryFileSystem::FindNext(FileFindHandle_t handle)
{
	auto it = m_Finds.find(handle);
	if (it == m_Finds.end() || it->second.second >= it->second.first.size())
		return nullptr;
	return it->second.first[it->second.second++].c_str();
}

void CMemoryFileSystem::FindClose(FileFindHandle_t handle)
{
	m_Finds.erase(handle);
}

bool CMemoryFileSystem::SetFileWritable(const char *fileName, bool writable, const char *pathID)
{
	if (!fileName)
		return false;
	const std::string key = Key(fileName, pathID);
	if (writable)
		m_ReadOnlyFiles.erase(key);
	else
		m_ReadOnlyFiles.insert(key);
	return true;
}

bool CMemoryFileSystem::IsFileWritable(const char *fileName, const char *pathID)
{
	return fileName && !m_bReadOnly && !m_ReadOnlyFiles.count(Key(fileName, pathID)) && HasFile(fileName, pathID);
}

bool CMemoryFileSystem::GetLocalPath(const char *fileName, char *buffer, int size)
{
	if (!fileName || !buffer || !HasFile(fileName))
		return false;
	const std::string path = std::string("/memory/") + fileName;
	// The terminator must fit as well: "/memory/a.txt" is 13 characters and needs a size of 14.
	if (path.size() >= static_cast<size_t>(size))
		return false;
	memcpy(buffer, path.c_str(), path.size() + 1);
	return true;
}

bool CMemoryFileSystem::FullPathToRelativePath(const char *fullPath, char *buffer, int size)
{
	const std::string prefix = "/memory/";
	if (!fullPath || !buffer || strncmp(fullPath, prefix.c_str(), prefix.size()) != 0)
		return false;
	// The name is cut out as it stands, without checking that such a file exists.
	const std::string name = fullPath + prefix.size();
	if (name.empty() || name.size() >= static_cast<size_t>(size))
		return false;
	memcpy(buffer, name.c_str(), name.size() + 1);
	return true;
}
