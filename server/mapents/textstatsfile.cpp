/*
 * Keeps two linked lists, one of statistics and one of functions to run after a write, and prints
 * the first into a text file on request. Entries link themselves in when constructed and out when
 * destroyed, so the lists own nothing. TextStatsFileWrite walks the statistics, closes the file
 * and then walks the functions, which therefore find it finished.
 */
#include "server/mapents/textstatsfile.h"

#include "engine/ifilesystem.h"
#include "tier1/strtools.h"

namespace
{
char g_szTextStatsFileName[260];
// Both heads are constant-initialised, so they are already null when static entries in other
// source files construct themselves, in whatever order that happens.
TextStat *g_pTextStats = nullptr;
TextStatsAfterWrite *g_pAfterWrite = nullptr;

// Longest statistic line written.
constexpr int kLineSize = 512;
} // namespace

TextStat::TextStat(PrintFn print, void *data)
	: m_pPrev(nullptr), m_pNext(g_pTextStats), m_pfnPrint(print), m_pData(data)
{
	if (g_pTextStats)
		g_pTextStats->m_pPrev = this;
	g_pTextStats = this;
}

TextStat::~TextStat()
{
	if (m_pPrev)
		m_pPrev->m_pNext = m_pNext;
	else if (g_pTextStats == this)
		g_pTextStats = m_pNext;
	if (m_pNext)
		m_pNext->m_pPrev = m_pPrev;
}

TextStatInt::TextStatInt(const char *name, int value)
	: m_pName(name), m_nValue(value), m_Stat(Print, this)
{
}

void TextStatInt::Print(IFileSystem *fileSystem, void *file, void *data)
{
	const TextStatInt *stat = static_cast<const TextStatInt *>(data);
	char line[kLineSize];
	const int length = V_FormatToBuffer(line, sizeof(line), "%s %d\n", stat->m_pName ? stat->m_pName : "",
		stat->m_nValue);
	fileSystem->Write(line, length, static_cast<FileHandle_t>(file));
}

TextStatsAfterWrite::TextStatsAfterWrite(void (*function)()) : m_pfnFunction(function), m_pNext(g_pAfterWrite)
{
	g_pAfterWrite = this;
}

TextStatsAfterWrite::~TextStatsAfterWrite()
{
	// Walking the links rather than the entries lets the head and a middle entry be unlinked by
	// the same assignment.
	for (TextStatsAfterWrite **link = &g_pAfterWrite; *link; link = &(*link)->m_pNext)
	{
		if (*link == this)
		{
			*link = m_pNext;
			break;
		}
	}
}

void TextStatsFileSetName(const char *name)
{
	V_CopyString(g_szTextStatsFileName, name ? name : "", sizeof(g_szTextStatsFileName));
}

const char *TextStatsFileGetName()
{
	return g_szTextStatsFileName;
}

bool TextStatsFileWrite(IFileSystem *fileSystem, const char *name)
{
	if (!fileSystem)
		return false;
	FileHandle_t file = fileSystem->Open(name ? name : g_szTextStatsFileName, "wt", "LOGDIR");
	if (file == FILESYSTEM_INVALID_HANDLE)
		return false;
	for (TextStat *stat = g_pTextStats; stat; stat = stat->m_pNext)
	{
		if (stat->m_pfnPrint)
			stat->m_pfnPrint(fileSystem, file, stat->m_pData);
	}
	fileSystem->Close(file);
	for (TextStatsAfterWrite *after = g_pAfterWrite; after; after = after->m_pNext)
	{
		if (after->m_pfnFunction)
			after->m_pfnFunction();
	}
	return true;
}
