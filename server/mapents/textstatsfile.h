// The text statistics file: named statistics collected from anywhere in the
// server and written as text lines into one file ("stats.txt" unless another
// name is set) when the library shuts down. Statistics are static objects
// that link themselves into one list when constructed (newest first); after
// any file was written the registered after-write functions run.
#pragma once

class IFileSystem;

// One statistic: its printing function and the data it prints.
class TextStat
{
public:
	typedef void (*PrintFn)(IFileSystem *fileSystem, void *file, void *data);

	// Links the entry at the head of the library-wide list.
	TextStat(PrintFn print, void *data);
	~TextStat();
	TextStat(const TextStat &) = delete;
	TextStat &operator=(const TextStat &) = delete;

	TextStat *m_pPrev;
	TextStat *m_pNext;
	PrintFn m_pfnPrint;
	void *m_pData;
};

// A named integer, printed as "%s %d\n".
class TextStatInt
{
public:
	TextStatInt(const char *name, int value = 0);
	TextStatInt(const TextStatInt &) = delete;
	TextStatInt &operator=(const TextStatInt &) = delete;

	const char *m_pName;
	int m_nValue;

private:
	static void Print(IFileSystem *fileSystem, void *file, void *data);
	TextStat m_Stat;
};

// A function that runs after every file was written.
class TextStatsAfterWrite
{
public:
	explicit TextStatsAfterWrite(void (*function)());
	~TextStatsAfterWrite();
	TextStatsAfterWrite(const TextStatsAfterWrite &) = delete;
	TextStatsAfterWrite &operator=(const TextStatsAfterWrite &) = delete;

	void (*m_pfnFunction)();
	TextStatsAfterWrite *m_pNext;
};

// Copies at most 259 characters of the name.
void TextStatsFileSetName(const char *name);
// The stored name (empty at start).
const char *TextStatsFileGetName();
// Opens the given name, or the stored name when none is given, for writing
// text in the file system's "LOGDIR" path, writes every statistic and closes
// it, then runs the after-write functions. False when the file cannot be
// opened.
bool TextStatsFileWrite(IFileSystem *fileSystem, const char *name = nullptr);
