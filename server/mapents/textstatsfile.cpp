#include "server/mapents/textstatsfile.h"

#include "engine/ifilesystem.h"
#include "tier1/strtools.h"

namespace
{
char g_szTextStatsFileName[260];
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
	fileSystem->Close(file);
	return true;
}
