// The host's file system over search paths and a per-run write directory.
#include "host/core/hostfilesystem.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <climits>
#include <ctime>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/core/foldedname.h"
#include "host/core/journal.h"
#include "tier0/dbg.h"
#include "tier0/memalloc.h"

namespace
{
// Follows symbolic links, so a link to a directory counts as one.
bool IsDirectory(const std::string &path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string &path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// mkdir -p: every missing directory along the path.
bool MakeDirectories(const std::string &path)
{
	if (path.empty())
		return false;
	std::string partial;
	partial.reserve(path.size());
	for (size_t i = 0; i <= path.size(); ++i)
	{
		// Each prefix that ends before a '/' or at the end of the path is made in turn: "/a/b"
		// makes "/a", then "/a/b". The empty prefix before a leading slash is skipped.
		if (i == path.size() || path[i] == '/')
		{
			if (!partial.empty() && partial != "/" && mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
				return false;
		}
		if (i < path.size())
			partial += path[i];
	}
	// EEXIST is let through above even when the thing that exists is a file, so the last word is
	// whether the whole path is a directory.
	return IsDirectory(path);
}

bool CopyFile(const std::string &from, const std::string &to)
{
	FILE *in = fopen(from.c_str(), "rb");
	if (!in)
		return false;
	FILE *out = fopen(to.c_str(), "wb");
	if (!out)
	{
		fclose(in);
		return false;
	}
	char buffer[16384];
	bool ok = true;
	size_t n;
	while ((n = fread(buffer, 1, sizeof(buffer), in)) > 0)
	{
		if (fwrite(buffer, 1, n, out) != n)
		{
			ok = false;
			break;
		}
	}
	// fread answers 0 both at the end of the file and on an error; only ferror tells them apart.
	if (ferror(in))
		ok = false;
	fclose(in);
	// Buffered bytes may reach the disk only at the close, so a full disk can show up here first.
	if (fclose(out) != 0)
		ok = false;
	return ok;
}

// The open mode: 'r', 'w' or 'a' first, '+' anywhere after it for update;
// 'b' and 't' are accepted (text and binary are the same here).
bool ParseMode(const char *options, char &base, bool &update)
{
	// "rb+" gives base 'r' with update set, while "rw" is refused for its second letter. The
	// outputs count only when the answer is true.
	if (!options || (options[0] != 'r' && options[0] != 'w' && options[0] != 'a'))
		return false;
	base = options[0];
	update = false;
	for (const char *p = options + 1; *p; ++p)
	{
		if (*p == '+')
			update = true;
		else if (*p != 'b' && *p != 't')
			return false;
	}
	return true;
}
} // namespace

CHostFileSystem::CHostFileSystem() = default;

CHostFileSystem::~CHostFileSystem()
{
	// Whatever callers left open or allocated is released here. Reads still queued are deleted
	// without being run and without their callback; the queue holds the same pointers as
	// m_AsyncReads, so only the set is walked.
	for (OpenFile *file : m_OpenFiles)
	{
		fclose(file->fp);
		delete file;
	}
	for (void *buffer : m_ReadBuffers)
		free(buffer);
	for (AsyncRead *read : m_AsyncReads)
		delete read;
}

bool CHostFileSystem::AddSearchPath(const char *directory, const char *pathID, SearchPathAdd_t where)
{
	if (!directory || !*directory || !IsDirectory(directory))
	{
		Warning("Search path \"%s\" is not a directory\n", directory ? directory : "");
		return false;
	}
	SearchPath path;
	path.directory = directory;
	// Trailing slashes go, since names are joined with one of their own; a lone "/" stays as it
	// is.
	while (path.directory.size() > 1 && path.directory.back() == '/')
		path.directory.pop_back();
	path.pathID = pathID ? pathID : "";
	char resolved[PATH_MAX];
	// The resolved form serves GetSearchPath and SplitSearchPathName, which deal in full paths;
	// files are opened through the directory as given.
	path.absolute = realpath(path.directory.c_str(), resolved) ? resolved : path.directory;
	// Lookups walk the vector from the front, so a path added to the head hides files of the same
	// name in later ones.
	if (where == PATH_ADD_TO_HEAD)
		m_SearchPaths.insert(m_SearchPaths.begin(), path);
	else
		m_SearchPaths.push_back(path);
	// The serial moves on whenever the files that names can find may have changed. New code that
	// changes paths or files has to raise it too.
	++m_nFileSetSerial;
	return true;
}

void CHostFileSystem::RemoveAllSearchPaths()
{
	m_SearchPaths.clear();
	++m_nFileSetSerial;
}

bool CHostFileSystem::SetWriteDirectory(const char *directory)
{
	// On failure the former write directory, if there was one, stays in use.
	if (!directory || !*directory || !MakeDirectories(directory))
	{
		Warning("Write directory \"%s\" cannot be created\n", directory ? directory : "");
		return false;
	}
	m_WriteDirectory = directory;
	while (m_WriteDirectory.size() > 1 && m_WriteDirectory.back() == '/')
		m_WriteDirectory.pop_back();
	m_bWriteDirectoryReady = true;
	++m_nFileSetSerial;
	return true;
}

// With create false this only reports the directory, "" while there is none. With create true the
// first call makes a temporary one. If that fails the flag stays unset, so the next such call
// tries again.
const std::string &CHostFileSystem::GetWriteDirectory(bool create)
{
	if (!m_bWriteDirectoryReady && create)
	{
		const char *tmp = getenv("TMPDIR");
		std::string pattern = (tmp && *tmp) ? tmp : "/tmp";
		pattern += "/zyrhost-XXXXXX";
		// mkdtemp replaces the X's in the string itself, so pattern then holds the name of the
		// directory made.
		if (mkdtemp(pattern.data()))
		{
			m_WriteDirectory = pattern;
			m_bWriteDirectoryReady = true;
			++m_nFileSetSerial;
			Msg("Writing files to %s\n", m_WriteDirectory.c_str());
		}
		else
			Warning("Cannot create a write directory from %s\n", pattern.c_str());
	}
	// The method returns a reference, so the empty answer needs a string that outlives the call.
	static const std::string s_Empty;
	return m_bWriteDirectoryReady ? m_WriteDirectory : s_Empty;
}

// Turns a name into elements joined by single '/': "cfg\\.//a.cfg" becomes "cfg/a.cfg". The name
// must not point into out, which is cleared first. On failure out is left empty. Most lookups here
// rely on the result holding no empty, "." or ".." element.
bool CHostFileSystem::NormaliseFileName(const char *name, std::string &out)
{
	out.clear();
	if (!name || !*name)
		return false;
	// The result is never longer than the name, nor than the longest name
	// kept: one allocation at most.
	out.reserve(std::min(strlen(name), static_cast<size_t>(MAX_FILE_NAME) + 1));
	// Absolute forms: a leading separator, or a drive letter and ':'.
	if (name[0] == '/' || name[0] == '\\' || (name[0] && name[1] == ':'))
		return false;
	const char *p = name;
	while (*p)
	{
		const char *start = p;
		while (*p && *p != '/' && *p != '\\')
			++p;
		const size_t length = static_cast<size_t>(p - start);
		if (*p)
			++p;
		if (length == 0 || (length == 1 && start[0] == '.'))
			continue;
		// Any ".." is refused, even one that would stay inside, as in "a/../b"; joined to a root,
		// the name's spelling therefore cannot climb above it.
		if (length == 2 && start[0] == '.' && start[1] == '.')
		{
			out.clear();
			return false;
		}
		if (!out.empty())
			out += '/';
		out.append(start, length);
		// Measured after joining: a result of exactly MAX_FILE_NAME characters is still accepted.
		if (out.size() > static_cast<size_t>(MAX_FILE_NAME))
		{
			out.clear();
			return false;
		}
	}
	// A name made of nothing but dots and separators, such as "./", has no element left and is
	// refused.
	return !out.empty();
}

namespace
{
// The maps are "maps/<name>.tmap"; the game names a map's file
// "maps/<name>.bsp". The stem of such a name, or false.
bool MapFileStem(const std::string &name, std::string &stem)
{
	constexpr size_t kPrefix = 5; // "maps/"
	constexpr size_t kSuffix = 4; // ".bsp"
	// Needs at least one character between the two parts: "maps/.bsp" has 9 characters and fails,
	// while "maps/a.bsp" has 10 and gives "maps/a".
	if (name.size() <= kPrefix + kSuffix || strncasecmp(name.c_str(), "maps/", kPrefix) != 0 ||
		strcasecmp(name.c_str() + name.size() - kSuffix, ".bsp") != 0)
		return false;
	stem = name.substr(0, name.size() - kSuffix);
	// Only files directly in "maps" count, so "maps/old/a.bsp" is no map name.
	return stem.find('/', kPrefix) == std::string::npos;
}

// A directory's entries by their names folded to lower case, each the first
// in byte order of the entries folding to it. Names not found as spelled are
// looked up here: a level start asks for a hundred model files that exist
// only as sources, and listing the directory for each costs an open and a
// full read of it. A listing is kept while the directory's identity and
// change times stay as they were; one changed within the last seconds is
// listed again each time, since a change in the same clock step as the
// listing would not move the times.
struct DirectoryListing
{
	dev_t device = 0;
	ino_t inode = 0;
	timespec modified = {};
	timespec changed = {};
	std::unordered_map<std::string, std::string> byFolded;
};

bool SameTime(const timespec &a, const timespec &b)
{
	return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

constexpr time_t LISTING_SETTLE_SECONDS = 2;

// The entry of a directory whose name matches the element ignoring ASCII
// case (the first such in byte order); false when none does.
bool EntryIgnoringCase(const std::string &directory, const std::string &element, std::string &match)
{
	// The listings are shared by every file system object in the process, hence the lock around
	// both lookup and update.
	static std::mutex s_Lock;
	static std::unordered_map<std::string, DirectoryListing> s_Listings;

	auto lookUp = [&](const DirectoryListing &listing) {
		const auto found = listing.byFolded.find(FoldedName(element));
		if (found == listing.byFolded.end())
			return false;
		match = found->second;
		return true;
	};
	// The times are taken before the directory is read. A change made while it is being listed
	// then shows as a newer time at the next lookup, and the listing is made afresh.
	struct stat st;
	if (stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
		return false;
	const std::lock_guard<std::mutex> hold(s_Lock);
	const auto kept = s_Listings.find(directory);
	if (kept != s_Listings.end() && kept->second.device == st.st_dev && kept->second.inode == st.st_ino &&
		SameTime(kept->second.modified, st.st_mtim) && SameTime(kept->second.changed, st.st_ctim))
		return lookUp(kept->second);

	DIR *dir = opendir(directory.c_str());
	if (!dir)
		return false;
	DirectoryListing listing;
	listing.device = st.st_dev;
	listing.inode = st.st_ino;
	listing.modified = st.st_mtim;
	listing.changed = st.st_ctim;
	while (const dirent *entry = readdir(dir))
	{
		std::string &first = listing.byFolded[FoldedName(entry->d_name)];
		// A new key starts as an empty string. Of "foo" and "Foo" the entry kept is "Foo", as 'F'
		// sorts before 'f' in byte order.
		if (first.empty() || first > entry->d_name)
			first = entry->d_name;
	}
	closedir(dir);
	const bool found = lookUp(listing);
	timespec now = {};
	clock_gettime(CLOCK_REALTIME, &now);
	// A directory last changed in second 100 is not kept when listed in second 102 (100 + 2 < 102
	// is false) but is in second 103. An outdated listing is otherwise removed.
	if (std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec) + LISTING_SETTLE_SECONDS < now.tv_sec)
		s_Listings.insert_or_assign(directory, std::move(listing));
	else if (kept != s_Listings.end())
		s_Listings.erase(kept);
	return found;
}

// The disk path of a normalised name under a directory with every element
// matched ignoring ASCII case (an exact element first, else the first
// matching entry in byte order, so the answer does not depend on the
// directory's listing order); false when some element has no match or the
// result is not a regular file.
bool FindIgnoringCase(const std::string &directory, const std::string &name, std::string &diskPath)
{
	std::string path = directory;
	size_t start = 0;
	// Settles one element at a time and does not go back: once a directory is chosen for an
	// element, the rest is sought only below it. The name must be normalised, as an empty element
	// would have no entry to match.
	while (start < name.size())
	{
		size_t end = name.find('/', start);
		if (end == std::string::npos)
			end = name.size();
		const std::string element = name.substr(start, end - start);
		struct stat st;
		if (stat((path + "/" + element).c_str(), &st) == 0)
			path += "/" + element;
		else
		{
			std::string match;
			if (!EntryIgnoringCase(path, element, match))
				return false;
			path += "/" + match;
		}
		start = end + 1;
	}
	if (!IsRegularFile(path))
		return false;
	// Written only on success, so a failed search leaves the caller's string as it was.
	diskPath = path;
	return true;
}
} // namespace

// The name as asked is tried in every place first, so a real "maps/a.bsp" wins over "maps/a.tmap"
// wherever the two lie.
bool CHostFileSystem::FindForRead(const std::string &name, const char *pathID, std::string &diskPath)
{
	if (FindExactForRead(name, pathID, diskPath))
		return true;
	// A map's ".bsp" name finds the map's ".tmap".
	std::string stem;
	return MapFileStem(name, stem) && FindExactForRead(stem + ".tmap", pathID, diskPath);
}

// The write directory comes first and is searched whatever the path ID, so a file written during
// the run hides the source file of that name. A null path ID matches every search path. The name
// must not be the same string as diskPath, which is overwritten for each place tried.
bool CHostFileSystem::FindExactForRead(const std::string &name, const char *pathID, std::string &diskPath)
{
	// Each place's path is built in the caller's string, in its room.
	if (m_bWriteDirectoryReady)
	{
		diskPath.assign(m_WriteDirectory).append("/").append(name);
		if (IsRegularFile(diskPath))
			return true;
	}
	for (const SearchPath &path : m_SearchPaths)
	{
		if (pathID && strcasecmp(pathID, path.pathID.c_str()) != 0)
			continue;
		diskPath.assign(path.directory).append("/").append(name);
		if (IsRegularFile(diskPath))
			return true;
	}
	// Names are found without regard to letter case, as on the engine's own
	// platform ("Resource/UI/TeamMenu.res" is resource/UI/TeamMenu.res):
	// only after no place holds the name as spelled.
	if (m_bWriteDirectoryReady && FindIgnoringCase(m_WriteDirectory, name, diskPath))
		return true;
	for (const SearchPath &path : m_SearchPaths)
	{
		if (pathID && strcasecmp(pathID, path.pathID.c_str()) != 0)
			continue;
		if (FindIgnoringCase(path.directory, name, diskPath))
			return true;
	}
	diskPath.clear();
	return false;
}

bool CHostFileSystem::FindFile(const char *fileName, const char *pathID, std::string &diskPath)
{
	std::string name;
	if (!NormaliseFileName(fileName, name))
		return false;
	return FindForRead(name, pathID, diskPath);
}

// All writing ends up below the write directory, which is made here if need be; the path ID only
// helps to find the source to copy. With keepContents the file's present contents are brought
// there first, so the search paths' own files are left unchanged.
FileHandle_t CHostFileSystem::OpenForWrite(const std::string &name, const char *pathID, const char *mode,
	bool keepContents)
{
	const std::string &directory = GetWriteDirectory(true);
	if (directory.empty())
		return FILESYSTEM_INVALID_HANDLE;
	// Directories and the file may be made from here on.
	++m_nFileSetSerial;
	std::string diskPath = directory + "/" + name;
	const size_t slash = diskPath.rfind('/');
	if (!MakeDirectories(diskPath.substr(0, slash)))
		return FILESYSTEM_INVALID_HANDLE;
	if (keepContents && !IsRegularFile(diskPath))
	{
		// Appending to or updating a source file works on a copy of it.
		std::string source;
		// Finding no source is no error: appending then starts a new file.
		if (FindForRead(name, pathID, source) && source != diskPath && !CopyFile(source, diskPath))
			return FILESYSTEM_INVALID_HANDLE;
	}
	// A file marked read-only (SetFileWritable) refuses writes, also when
	// the host runs with rights that would open it anyway.
	struct stat st;
	// Checked after the copy and before fopen, since "wb" would already have emptied the file. A
	// file that does not exist yet passes.
	if (stat(diskPath.c_str(), &st) == 0 && (st.st_mode & 0222) == 0)
		return FILESYSTEM_INVALID_HANDLE;
	FILE *fp = fopen(diskPath.c_str(), mode);
	if (!fp)
		return FILESYSTEM_INVALID_HANDLE;
	OpenFile *file = new OpenFile{fp, true};
	m_OpenFiles.insert(file);
	return file;
}

// Plain reads go through the lookup order of FindForRead; every other mode goes to OpenForWrite. A
// name that is not a plain relative one gets a second chance for reading only, when it begins with
// a search path's full path.
FileHandle_t CHostFileSystem::Open(const char *fileName, const char *options, const char *pathID)
{
	char base;
	bool update;
	if (!ParseMode(options, base, update))
		return FILESYSTEM_INVALID_HANDLE;
	std::string name;
	if (!NormaliseFileName(fileName, name))
	{
		// A search path's element and a name: read from that path alone.
		const SearchPath *path = nullptr;
		std::string diskPath;
		if (base == 'r' && !update && SplitSearchPathName(fileName, path, name))
		{
			FILE *fp = FindInSearchPath(*path, name, diskPath) ? fopen(diskPath.c_str(), "rb") : nullptr;
			if (!fp)
				return FILESYSTEM_INVALID_HANDLE;
			OpenFile *file = new OpenFile{fp, false};
			m_OpenFiles.insert(file);
			return file;
		}
		// A missing or empty name fails silently; only a real name is worth a warning.
		if (fileName && *fileName)
			Warning("Refused file name \"%s\": it leads outside the search paths\n", fileName);
		return FILESYSTEM_INVALID_HANDLE;
	}

	if (base == 'r' && !update)
	{
		std::string diskPath;
		if (!FindForRead(name, pathID, diskPath))
			return FILESYSTEM_INVALID_HANDLE;
		FILE *fp = fopen(diskPath.c_str(), "rb");
		if (!fp)
			return FILESYSTEM_INVALID_HANDLE;
		OpenFile *file = new OpenFile{fp, false};
		m_OpenFiles.insert(file);
		return file;
	}
	if (base == 'r')
	{
		// "r+" updates an existing file only.
		std::string existing;
		// Checked before OpenForWrite, which would create directories for a file that turns out
		// not to exist.
		if (!FindForRead(name, pathID, existing))
			return FILESYSTEM_INVALID_HANDLE;
		return OpenForWrite(name, pathID, "r+b", true);
	}
	// 'w' empties the file anyway, so copying a source first would be wasted; 'a' needs the old
	// contents in place.
	if (base == 'w')
		return OpenForWrite(name, pathID, update ? "w+b" : "wb", false);
	return OpenForWrite(name, pathID, update ? "a+b" : "ab", true);
}

CHostFileSystem::OpenFile *CHostFileSystem::Lookup(FileHandle_t file) const
{
	if (!file)
		return nullptr;
	OpenFile *open = static_cast<OpenFile *>(file);
	// The handle is only compared with the open files and not dereferenced until found there, so a
	// closed or foreign handle answers null.
	return m_OpenFiles.count(open) ? open : nullptr;
}

void CHostFileSystem::Close(FileHandle_t file)
{
	OpenFile *open = Lookup(file);
	if (!open)
		return;
	m_OpenFiles.erase(open);
	// Closing writes out what is still buffered, so the file on disk may change here as well.
	if (open->writable)
		++m_nFileSetSerial;
	fclose(open->fp);
	delete open;
}

// Answers the bytes read, fewer than asked near the end of the file, and 0 for a bad handle,
// buffer or size.
int CHostFileSystem::Read(void *output, int size, FileHandle_t file)
{
	OpenFile *open = Lookup(file);
	if (!open || !output || size <= 0)
		return 0;
	return static_cast<int>(fread(output, 1, static_cast<size_t>(size), open->fp));
}

int CHostFileSystem::Write(const void *input, int size, FileHandle_t file)
{
	OpenFile *open = Lookup(file);
	if (!open || !open->writable || !input || size <= 0)
		return 0;
	// Raised for each write, even one that then comes up short.
	++m_nFileSetSerial;
	return static_cast<int>(fwrite(input, 1, static_cast<size_t>(size), open->fp));
}

void CHostFileSystem::Flush(FileHandle_t file)
{
	OpenFile *open = Lookup(file);
	// Read handles are skipped, because fflush is meant for streams that write.
	if (open && open->writable)
		fflush(open->fp);
}

unsigned int CHostFileSystem::Size(FileHandle_t file)
{
	OpenFile *open = Lookup(file);
	if (!open)
		return 0;
	// fstat sees only what has reached the file: without the flush, 10 bytes just written to a new
	// file could still count as 0.
	if (open->writable)
		fflush(open->fp);
	struct stat st;
	if (fstat(fileno(open->fp), &st) != 0)
		return 0;
	return static_cast<unsigned int>(st.st_size);
}

unsigned int CHostFileSystem::GetReadAlignment(FileHandle_t file)
{
	// Plain disk files: reads of any size are as fast as any other.
	return 0;
}

void *CHostFileSystem::AllocAlignedReadBuffer(FileHandle_t file, unsigned int size)
{
	const size_t alignment = READ_BUFFER_ALIGNMENT;
	// Rounded up to a whole multiple of the alignment, as aligned_alloc may require: were it 16, a
	// size of 17 would become 32. A size of 0 gets one full unit, so the caller still receives a
	// buffer.
	size_t rounded = (static_cast<size_t>(size) + alignment - 1) / alignment * alignment;
	if (rounded == 0)
		rounded = alignment;
	void *buffer = aligned_alloc(alignment, rounded);
	if (buffer)
		m_ReadBuffers.insert(buffer);
	return buffer;
}

void CHostFileSystem::FreeAlignedReadBuffer(void *buffer)
{
	if (!buffer)
		return;
	// The set decides what may be freed: a foreign pointer, or one already given back, is warned
	// about and left alone.
	if (!m_ReadBuffers.erase(buffer))
	{
		Warning("FreeAlignedReadBuffer: %p is not a read buffer of this file system\n", buffer);
		return;
	}
	free(buffer);
}

// ---------------------------------------------------------------------------
// Files by name.

bool CHostFileSystem::FindEntryForRead(const std::string &name, const char *pathID, std::string &diskPath)
{
	struct stat st;
	if (m_bWriteDirectoryReady)
	{
		diskPath = m_WriteDirectory + "/" + name;
		if (stat(diskPath.c_str(), &st) == 0)
			return true;
	}
	for (const SearchPath &path : m_SearchPaths)
	{
		if (pathID && strcasecmp(pathID, path.pathID.c_str()) != 0)
			continue;
		diskPath = path.directory + "/" + name;
		if (stat(diskPath.c_str(), &st) == 0)
			return true;
	}
	diskPath.clear();
	return false;
}

FileNameHandle_t CHostFileSystem::FindOrAddFileName(const char *fileName)
{
	// The key is lower-cased in place, in a buffer each thread keeps (a
	// lookup allocates nothing); the name's own spelling is made again only
	// for a name met for the first time.
	thread_local std::string key;
	// Slashes and case are evened out, so "Cfg\\A.cfg" and "cfg/a.cfg" share one handle, and
	// String answers with the spelling met first.
	if (!NormaliseFileName(fileName, key))
		return 0;
	for (char &c : key)
	{
		if (c >= 'A' && c <= 'Z')
			c = static_cast<char>(c - 'A' + 'a');
	}
	auto found = m_FileNameHandles.find(key);
	if (found != m_FileNameHandles.end())
		return found->second;
	std::string name;
	NormaliseFileName(fileName, name);
	m_FileNames.push_back(std::move(name));
	// A handle is the name's index plus one: the third name gets 3 and lies at index 2. This
	// leaves 0 free for "no name", and names must not be removed or reordered.
	const FileNameHandle_t handle = static_cast<FileNameHandle_t>(m_FileNames.size());
	m_FileNameHandles.emplace(key, handle);
	return handle;
}

// A name too long for the buffer is cut and still answers true: with size 4, "maps/a" gives "map".
// A handle that names nothing empties the buffer.
bool CHostFileSystem::String(FileNameHandle_t handle, char *buffer, int size)
{
	if (handle == 0 || handle > m_FileNames.size())
	{
		if (buffer && size > 0)
			buffer[0] = '\0';
		return false;
	}
	if (!buffer || size <= 0)
		return false;
	const std::string &name = m_FileNames[handle - 1];
	const size_t length = name.size() < static_cast<size_t>(size - 1) ? name.size() : static_cast<size_t>(size - 1);
	memcpy(buffer, name.data(), length);
	buffer[length] = '\0';
	return true;
}

int32 CHostFileSystem::GetFileSize(const char *fileName, const char *pathID)
{
	std::string diskPath;
	struct stat st;
	// Missing files answer -1, which keeps them apart from empty ones; larger files are capped at
	// the highest int32.
	if (!FindFile(fileName, pathID, diskPath) || stat(diskPath.c_str(), &st) != 0)
		return -1;
	return st.st_size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32>(st.st_size);
}

// Works for directories too, through FindEntryForRead; 0 means that nothing was found.
int32 CHostFileSystem::GetFileTime(const char *fileName, const char *pathID)
{
	std::string name;
	std::string diskPath;
	struct stat st;
	if (!NormaliseFileName(fileName, name) || !FindEntryForRead(name, pathID, diskPath) ||
		stat(diskPath.c_str(), &st) != 0)
		return 0;
	return static_cast<int32>(st.st_mtime);
}

bool CHostFileSystem::FileExists(const char *fileName, const char *pathID)
{
	std::string diskPath;
	return FindFile(fileName, pathID, diskPath);
}

const char *CHostFileSystem::FindFirstEx(const char *wildCard, const char *pathID, FileFindHandle_t *handle)
{
	if (!handle)
		return nullptr;
	*handle = FILESYSTEM_INVALID_FIND_HANDLE;
	if (!wildCard || !*wildCard)
		return nullptr;
	// The directory part goes through the same checks as any file name; the
	// pattern is matched against the entries of that directory.
	const std::string text(wildCard);
	const size_t slash = text.find_last_of("/\\");
	const std::string pattern = slash == std::string::npos ? text : text.substr(slash + 1);
	std::string directory;
	if (slash != std::string::npos && !NormaliseFileName(text.substr(0, slash).c_str(), directory))
		return nullptr;
	if (pattern.empty())
		return nullptr;

	// Same order as for opening a file, so that the first place to answer a name is the one that
	// would be read.
	std::vector<std::string> roots;
	if (m_bWriteDirectoryReady)
		roots.push_back(m_WriteDirectory);
	for (const SearchPath &path : m_SearchPaths)
	{
		if (!pathID || strcasecmp(pathID, path.pathID.c_str()) == 0)
			roots.push_back(path.directory);
	}

	FindState state;
	std::unordered_set<std::string> seen; // lower-cased names already answered
	for (const std::string &root : roots)
	{
		const std::string diskDirectory = directory.empty() ? root : root + "/" + directory;
		DIR *dir = opendir(diskDirectory.c_str());
		if (!dir)
			continue;
		// Directory order is the disk's: sort each directory's names so that
		// every run finds them in the same order.
		std::vector<std::string> found;
		while (const dirent *entry = readdir(dir))
		{
			std::string answer = entry->d_name;
			// In "maps", a map's ".tmap" answers as its ".bsp" name.
			const size_t length = answer.size();
			if (strcasecmp(directory.c_str(), "maps") == 0 && length > 5 &&
				strcasecmp(answer.c_str() + length - 5, ".tmap") == 0)
			{
				const std::string alias = answer.substr(0, length - 5) + ".bsp";
				// With "*.bsp" or "*", "dust.tmap" answers as "dust.bsp". With "*.tmap" the alias
				// does not match and the file keeps its own name.
				if (fnmatch(pattern.c_str(), alias.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0)
					answer = alias;
			}
			// FNM_PERIOD lets a leading dot match only a dot in the pattern, which keeps ".", ".."
			// and hidden files out of "*".
			if (fnmatch(pattern.c_str(), answer.c_str(), FNM_CASEFOLD | FNM_PERIOD) != 0)
				continue;
			// Tested under the name on disk, since the answer may be the ".bsp" alias, which need
			// not exist.
			if (IsRegularFile(diskDirectory + "/" + entry->d_name))
				found.push_back(std::move(answer));
		}
		closedir(dir);
		std::sort(found.begin(), found.end());
		for (std::string &name : found)
		{
			std::string lower = name;
			std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
			// A name already answered from an earlier place, in any case, is not repeated.
			if (seen.insert(lower).second)
				state.names.push_back(std::move(name));
		}
	}
	if (state.names.empty())
		return nullptr;
	*handle = m_NextFindHandle;
	// Starts again at 0 after INT_MAX, since going past it would overflow a signed int.
	m_NextFindHandle = m_NextFindHandle == INT_MAX ? 0 : m_NextFindHandle + 1;
	FindState &stored = m_Finds[*handle] = std::move(state);
	// The first name is answered here, so FindNext goes on with index 1. The pointers returned
	// lead into the stored names and last until FindClose drops them.
	stored.next = 1;
	return stored.names[0].c_str();
}

const char *CHostFileSystem::FindNext(FileFindHandle_t handle)
{
	auto it = m_Finds.find(handle);
	// A search that has run out keeps answering null; an unknown or closed handle does the same.
	if (it == m_Finds.end() || it->second.next >= it->second.names.size())
		return nullptr;
	return it->second.names[it->second.next++].c_str();
}

void CHostFileSystem::FindClose(FileFindHandle_t handle)
{
	m_Finds.erase(handle);
}

bool CHostFileSystem::IsFileWritable(const char *fileName, const char *pathID)
{
	std::string diskPath;
	struct stat st;
	// access alone would say yes to a host with full rights, so the mode bits are tested as well,
	// in keeping with OpenForWrite.
	return FindFile(fileName, pathID, diskPath) && stat(diskPath.c_str(), &st) == 0 && (st.st_mode & 0222) != 0 &&
		   access(diskPath.c_str(), W_OK) == 0;
}

bool CHostFileSystem::GetLocalPath(const char *fileName, char *buffer, int size)
{
	std::string diskPath;
	if (!buffer || size <= 0 || !FindFile(fileName, nullptr, diskPath))
		return false;
	char *full = realpath(diskPath.c_str(), nullptr);
	if (!full)
		return false;
	const std::string path(full);
	free(full);
	// The path is given whole or not at all: 10 characters need a size of 11 for the terminating
	// zero.
	if (path.size() >= static_cast<size_t>(size))
		return false;
	memcpy(buffer, path.c_str(), path.size() + 1);
	return true;
}

// Both the path and each root are resolved first, so links and ".." do not spoil the comparison.
// This also means that the path has to exist.
bool CHostFileSystem::FullPathToRelativePath(const char *fullPath, char *buffer, int size)
{
	if (!fullPath || !buffer || size <= 0)
		return false;
	char *full = realpath(fullPath, nullptr);
	if (!full)
		return false;
	const std::string path(full);
	free(full);
	std::vector<std::string> roots;
	if (m_bWriteDirectoryReady)
		roots.push_back(m_WriteDirectory);
	for (const SearchPath &searchPath : m_SearchPaths)
		roots.push_back(searchPath.directory);
	for (const std::string &root : roots)
	{
		char *resolved = realpath(root.c_str(), nullptr);
		if (!resolved)
			continue;
		std::string prefix(resolved);
		free(resolved);
		// The closing slash makes the match end at a whole element: the root "/game" must not
		// claim "/gamedata/a.txt".
		if (prefix.empty() || prefix.back() != '/')
			prefix += '/';
		if (path.compare(0, prefix.size(), prefix) != 0)
			continue;
		const std::string relative = path.substr(prefix.size());
		if (relative.empty() || relative.size() >= static_cast<size_t>(size))
			return false;
		memcpy(buffer, relative.c_str(), relative.size() + 1);
		return true;
	}
	return false;
}

// Touches files of the write directory only; a file found only in a search path answers false, and
// the path ID plays no part.
bool CHostFileSystem::SetFileWritable(const char *fileName, bool writable, const char *pathID)
{
	std::string name;
	if (!NormaliseFileName(fileName, name) || !m_bWriteDirectoryReady)
		return false;
	const std::string diskPath = m_WriteDirectory + "/" + name;
	struct stat st;
	if (stat(diskPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
		return false;
	// Locking clears the write bit for everyone, 0644 to 0444, which is what OpenForWrite looks
	// for; unlocking gives it back to the owner alone.
	const mode_t mode = writable ? (st.st_mode | S_IWUSR) : (st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
	return chmod(diskPath.c_str(), mode & 07777) == 0;
}

void CHostFileSystem::CreateDirHierarchy(const char *path, const char *pathID)
{
	std::string name;
	if (!NormaliseFileName(path, name))
		return;
	const std::string &directory = GetWriteDirectory(true);
	if (!directory.empty())
		MakeDirectories(directory + "/" + name);
	++m_nFileSetSerial;
}

void CHostFileSystem::RemoveFile(const char *fileName, const char *pathID)
{
	std::string name;
	if (!NormaliseFileName(fileName, name) || !m_bWriteDirectoryReady)
		return;
	const std::string diskPath = m_WriteDirectory + "/" + name;
	// Only the write directory's copy is removed. A file of the same name in a search path stays
	// and is found again from then on.
	if (IsRegularFile(diskPath))
		unlink(diskPath.c_str());
	++m_nFileSetSerial;
}

// The writing is done before this returns; nothing is queued.
bool CHostFileSystem::AsyncWrite(const char *fileName, const void *data, int size, bool freeData)
{
	const char *name = fileName;
	std::string pathID;
	// "//ID/name": the path id is taken off the front.
	if (name && name[0] == '/' && name[1] == '/')
	{
		const char *end = strchr(name + 2, '/');
		// "//MOD/cfg/a.cfg" gives the path ID "MOD" and the name "cfg/a.cfg". Without a further
		// slash the name keeps its leading ones and is refused below.
		if (end)
		{
			pathID.assign(name + 2, end);
			name = end + 1;
		}
	}
	bool written = false;
	std::string normalised;
	// Null data is accepted with size 0: Write then answers 0, which equals the size, and the file
	// is left empty.
	if (!name || !NormaliseFileName(name, normalised) || size < 0 || (size > 0 && !data))
		Warning("AsyncWrite: refused \"%s\"\n", fileName ? fileName : "");
	else if (FileHandle_t file = Open(normalised.c_str(), "wb", pathID.empty() ? nullptr : pathID.c_str()))
	{
		written = Write(data, size, file) == size;
		Close(file);
		if (!written)
			Warning("AsyncWrite: cannot write \"%s\"\n", fileName);
	}
	else
		Warning("AsyncWrite: cannot write \"%s\"\n", fileName);
	// The buffer is released on refusal and failure too, so a caller passing freeData gives it up
	// in every case. It must come from g_pMemAlloc.
	if (freeData && data)
		g_pMemAlloc->Free(const_cast<void *>(data));
	return written;
}

// ---------------------------------------------------------------------------
// Search-path texts and background reads.

int CHostFileSystem::GetSearchPath(const char *pathID, bool getPackFiles, char *path, int maxLength)
{
	if (!path || maxLength <= 0)
		return 0;
	std::string text;
	for (const SearchPath &searchPath : m_SearchPaths)
	{
		if (pathID && strcasecmp(pathID, searchPath.pathID.c_str()) != 0)
			continue;
		if (!text.empty())
			text += ';';
		// Each directory ends in '/' and ';' stands between two of them, as in "/g/a/;/g/b/". Text
		// that does not fit is cut, and the length answered leaves out the terminating zero.
		text += searchPath.absolute;
		if (text.empty() || text.back() != '/')
			text += '/';
	}
	const size_t length = std::min(text.size(), static_cast<size_t>(maxLength - 1));
	memcpy(path, text.data(), length);
	path[length] = '\0';
	return static_cast<int>(length);
}

// With a search path "/g/a", the name "/G/A\\cfg/b.cfg" leaves "cfg/b.cfg". The pointer given back
// leads into m_SearchPaths and holds only until the paths change.
bool CHostFileSystem::SplitSearchPathName(const char *fileName, const SearchPath *&found, std::string &rest) const
{
	if (!fileName || (fileName[0] != '/' && fileName[0] != '\\'))
		return false;
	std::string name(fileName);
	std::replace(name.begin(), name.end(), '\\', '/');
	for (const SearchPath &path : m_SearchPaths)
	{
		const std::string &prefix = path.absolute;
		if (prefix.empty() || name.size() <= prefix.size() || strncasecmp(name.c_str(), prefix.c_str(), prefix.size()) != 0)
			continue;
		// The match has to end at a separator, or "/g/ab/x" would pass for a file of "/g/a".
		if (prefix.back() != '/' && name[prefix.size()] != '/')
			continue;
		// The rest must itself be a plain relative name.
		if (!NormaliseFileName(name.c_str() + prefix.size() + (prefix.back() == '/' ? 0 : 1), rest))
			return false;
		found = &path;
		return true;
	}
	return false;
}

// Looks in this one path alone: neither the write directory nor a map's ".tmap" is considered.
bool CHostFileSystem::FindInSearchPath(const SearchPath &path, const std::string &name, std::string &diskPath) const
{
	diskPath = path.directory + "/" + name;
	return IsRegularFile(diskPath) || FindIgnoringCase(path.directory, name, diskPath);
}

bool CHostFileSystem::FindAnyForRead(const char *fileName, const char *pathID, std::string &diskPath)
{
	std::string name;
	if (NormaliseFileName(fileName, name))
		return FindForRead(name, pathID, diskPath);
	const SearchPath *path = nullptr;
	return SplitSearchPathName(fileName, path, name) && FindInSearchPath(*path, name, diskPath);
}

// Only queues the reads; CompleteAsyncReads or a waiting AsyncFinish carries them out. The data
// buffer is not copied, so it must stay valid until its read has run or been released.
FSAsyncStatus_t CHostFileSystem::AsyncReadMultiple(const FileAsyncRequest_t *requests, int count,
	FSAsyncControl_t *controls)
{
	if (!requests || count <= 0)
		return FSASYNC_ERR_FAILURE;
	FSAsyncStatus_t status = FSASYNC_OK;
	for (int i = 0; i < count; ++i)
	{
		const FileAsyncRequest_t &request = requests[i];
		if (controls)
			controls[i] = nullptr;
		if (!request.pszFilename || !request.pData || request.nBytes < 0 || request.nOffset < 0)
		{
			// A bad request is skipped with a null control, while the others are still queued; the
			// overall answer is then a failure.
			status = FSASYNC_ERR_FAILURE;
			continue;
		}
		AsyncRead *read = new AsyncRead;
		read->request = request;
		read->fileName = request.pszFilename;
		read->pathID = request.pszPathID ? request.pszPathID : "";
		// The request must point to the copies, as the caller's strings may be gone when the read
		// runs. A null path ID stays null, because "" would match only search paths with an empty
		// ID.
		read->request.pszFilename = read->fileName.c_str();
		read->request.pszPathID = request.pszPathID ? read->pathID.c_str() : nullptr;
		read->serial = m_nNextAsyncSerial++;
		m_AsyncReads.insert(read);
		m_AsyncQueue.push_back(read);
		if (controls)
			controls[i] = read;
	}
	return status;
}

void CHostFileSystem::CompleteRead(AsyncRead &read)
{
	const FileAsyncRequest_t &request = read.request;
	int bytesRead = 0;
	// Failure is assumed until the read has worked. Reaching the end of the file early counts as
	// success, and bytesRead then tells how much arrived.
	read.status = FSASYNC_ERR_FAILURE;
	std::string diskPath;
	if (FindAnyForRead(request.pszFilename, request.pszPathID, diskPath))
	{
		if (FILE *fp = fopen(diskPath.c_str(), "rb"))
		{
			if (fseek(fp, request.nOffset, SEEK_SET) == 0)
			{
				bytesRead = static_cast<int>(fread(request.pData, 1, static_cast<size_t>(request.nBytes), fp));
				read.status = ferror(fp) ? FSASYNC_ERR_FAILURE : FSASYNC_OK;
			}
			fclose(fp);
		}
	}
	if (m_pJournal)
	{
		// The file as named, less the search path's element it began with.
		std::string shown = read.fileName;
		const SearchPath *path = nullptr;
		std::string rest;
		if (SplitSearchPathName(read.fileName.c_str(), path, rest))
		{
			// The prefix has the same length in the name as written, since the split only swaps
			// backslashes for slashes.
			size_t skip = path->absolute.size();
			if (skip < shown.size() && (shown[skip] == '/' || shown[skip] == '\\'))
				++skip;
			shown = shown.substr(skip);
		}
		m_pJournal->Add("async").Set("file", shown).Set("offset", request.nOffset).Set("bytes", bytesRead);
	}
	// Called last, when the status and the journal entry are settled; nothing here touches the
	// read afterwards.
	if (request.pfnCallback)
		request.pfnCallback(request, bytesRead, read.status);
}

void CHostFileSystem::CompleteAsyncReads()
{
	// Reads queued before this call, in order; a callback may queue more
	// (they wait) or release some (they leave the queue).
	const uint64_t end = m_nNextAsyncSerial;
	// With serials 5 and 6 queued, end is 7; a read queued by a callback gets 7 and waits for the
	// next call. The front is fetched anew each time, as callbacks may change the queue.
	while (!m_AsyncQueue.empty() && m_AsyncQueue.front()->serial < end)
	{
		AsyncRead *read = m_AsyncQueue.front();
		// Taken out before it runs, so that nothing called from its callback can run it a second
		// time.
		m_AsyncQueue.erase(m_AsyncQueue.begin());
		CompleteRead(*read);
	}
}

FSAsyncStatus_t CHostFileSystem::AsyncFinish(FSAsyncControl_t control, bool wait)
{
	AsyncRead *read = static_cast<AsyncRead *>(control);
	if (!read || !m_AsyncReads.count(read))
		return FSASYNC_ERR_FAILURE;
	if (read->status == FSASYNC_STATUS_PENDING && wait)
	{
		// Run ahead of its turn and therefore taken out of the queue, or CompleteAsyncReads would
		// read it again.
		m_AsyncQueue.erase(std::remove(m_AsyncQueue.begin(), m_AsyncQueue.end(), read), m_AsyncQueue.end());
		CompleteRead(*read);
	}
	return read->status;
}

FSAsyncStatus_t CHostFileSystem::AsyncRelease(FSAsyncControl_t control)
{
	AsyncRead *read = static_cast<AsyncRead *>(control);
	// Erasing by pointer value also proves that the control is known. A read still waiting is
	// dropped: it does not run and its callback is not called.
	if (!read || !m_AsyncReads.erase(read))
		return FSASYNC_ERR_FAILURE;
	m_AsyncQueue.erase(std::remove(m_AsyncQueue.begin(), m_AsyncQueue.end(), read), m_AsyncQueue.end());
	delete read;
	return FSASYNC_OK;
}
