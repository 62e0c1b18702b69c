// The close captions on bad input: compiled caption files of any bytes
// through loading, token look-ups, block reads (through the host's file
// system and data cache) and the texts taken from the blocks; and caption
// texts of any characters through the items they make, their layout and a
// paint.
//
// Whatever the input: nothing reads or writes outside a file, a block or a
// buffer; an item's text stays within its 2047 characters; the display
// keeps at most its limit of pending captions; every run a layout makes has
// text and lies at or right of the item's left edge.
//
// Input: byte 0 picks the kind (even: a compiled file, odd: a caption text)
// and, for a text, whether it is the local player's (bit 1); byte 1 is the
// layout's width (text) or how many captions to queue (file); the rest is
// the file's bytes or the text's UTF-16LE characters.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "client/core/engineinterfaces.h"
#include "client/hud/asynccaptionresourcemanager.h"
#include "client/hud/hud.h"
#include "client/hud/hudclosecaption.h"
#include "engine/edict.h"
#include "fakeengineclient.h"
#include "host/core/hostdatacache.h"
#include "host/core/hostfilesystem.h"
#include "panels/panelprogram.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "vstdlib/random.h"

extern ConVar closecaption;

namespace
{
// The caption display's own services beside the program's panel system: a
// file system over a private directory (the "GAME" search path) and the
// data cache.
struct Host
{
	CFakeEngineClient engine;
	CEngineGlobals globals{};
	CHostFileSystem files;
	CHostDataCache cache;
	std::string directory;
};
Host *s_pHost = nullptr;
CHudCloseCaption *s_pCaptions = nullptr;

CHostVGui &System()
{
	return ConnectPanelProgram("fuzz_closecaption").system;
}

void Start()
{
	s_pHost = new Host;
	System().Services().LoadScheme("Default", R"("Scheme"
{
	"Fonts"
	{
		"Default" { "1" { "tall" "10" } }
		"CloseCaption_Normal" { "1" { "tall" "10" } }
		"CloseCaption_Italic" { "1" { "tall" "12" } }
		"CloseCaption_Bold" { "1" { "tall" "14" } }
		"CloseCaption_BoldItalic" { "1" { "tall" "16" } }
	}
})");
	char directory[] = "/tmp/fuzzclosecaption-XXXXXX";
	if (!mkdtemp(directory) || !s_pHost->files.AddSearchPath(directory, "GAME"))
		abort();
	s_pHost->directory = directory;
	mkdir((s_pHost->directory + "/resource").c_str(), 0700);
	s_pHost->files.SetWriteDirectory((s_pHost->directory + "/write").c_str());
	engine = &s_pHost->engine;
	gpGlobals = &s_pHost->globals;
	g_pFullFileSystem = &s_pHost->files;
	datacache = &s_pHost->cache;
	s_pHost->globals.m_flCurTime = 1.0f;
	s_pHost->globals.m_flFrameTime = 0.05f;
	g_AsyncCaptionResourceManager.InitSystem();
	closecaption.SetIntValue(1);

	s_pCaptions = new CHudCloseCaption("CHudCloseCaption");
	s_pCaptions->AttachToParentHandle(System().GetRootPanel(2));
	s_pCaptions->PlaceAndResize(0, 0, 400, 200);
	gHUD.AppendElement(s_pCaptions);
	s_pCaptions->HandleLevelStart();
	atexit([] {
		gHUD.ShutdownHud();
		std::error_code ignored;
		std::filesystem::remove_all(s_pHost->directory, ignored);
	});
}

void CheckItems()
{
	if (s_pCaptions->PendingCaptionCount() > CHudCloseCaption::MAX_PENDING_CAPTIONS)
		abort();
	for (const CaptionItem *item : s_pCaptions->Items())
	{
		int length = 0;
		while (length <= CAPTION_TEXT_LENGTH && item->m_szText[length])
			++length;
		if (length > CAPTION_TEXT_LENGTH)
			abort();
		for (const CaptionTextRun *run : item->m_Runs)
		{
			if (!run->m_pText || !run->m_pText[0] || run->m_nX < 0 || run->m_nY < 0)
				abort();
		}
	}
}

void RunFile(const uint8_t *data, size_t size, int captions)
{
	FILE *file = fopen((s_pHost->directory + "/resource/closecaption_english.dat").c_str(), "wb");
	if (!file)
		abort();
	if (size)
		fwrite(data, 1, size, file);
	fclose(file);
	// Another name first: the same name again would keep the last files.
	s_pCaptions->LoadCaptionFiles("resource/closecaption_none.dat");
	s_pCaptions->LoadCaptionFiles("resource/closecaption_english.dat");
	const CUtlVector<CaptionFileRecord> &files = s_pCaptions->CaptionFiles();
	RandomSeed(static_cast<int>(size));
	for (int i = 0; i < captions; ++i)
		s_pCaptions->QueueRandomCaption();
	// Tokens by name: those of the bundled file, and a token list.
	s_pCaptions->QueueCaptionToken("Walker_Greet", 1.0f, false, false);
	s_pCaptions->QueueCaptionToken("test_delay", 1.0f, true, false);
	s_pCaptions->QueueCaption("SENTENCE Test_Sfx Test_Missing", true, 0.0f, false, false);
	// Every block the first entries name, polled straight away and again.
	for (int i = 0; files.Count() > 0 && i < files[0].m_Directory.Count() && i < 8; ++i)
		g_AsyncCaptionResourceManager.PollBlock(s_pCaptions, 0, files[0].m_Directory[i].block);
	for (int frame = 0; frame < 3; ++frame)
	{
		s_pHost->files.CompleteAsyncReads();
		s_pCaptions->HandleTick();
		System().RunFrame();
		CheckItems();
	}
	s_pCaptions->ResetElement();
}

void RunText(const uint8_t *data, size_t size, int width, bool fromPlayer)
{
	std::u16string text;
	for (size_t i = 0; i + 1 < size; i += 2)
	{
		const wchar c = static_cast<wchar>(data[i] | (data[i + 1] << 8));
		text += c ? c : u' ';
	}
	s_pCaptions->CreateCaptionItems(text.c_str(), 2.0f, "fuzz", fromPlayer, true);
	for (CaptionItem *item : s_pCaptions->Items())
	{
		item->m_flPreDisplayTime = 0.0f;
		s_pCaptions->LayoutCaptionItem(width, item);
	}
	CheckItems();
	System().RunFrame();
	CheckItems();
	s_pCaptions->ResetElement();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static bool s_bStarted = (Start(), true);
	(void)s_bStarted;
	if (size < 2)
		return 0;
	CSpewCapture quiet;
	s_pHost->globals.m_flCurTime += 0.5f;
	if ((data[0] & 1) == 0)
		RunFile(data + 2, size - 2, data[1] % 8);
	else
		RunText(data + 2, size - 2, data[1], (data[0] & 2) != 0);
	return 0;
}
