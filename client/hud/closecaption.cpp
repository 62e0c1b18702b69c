// The close captions' console variables and commands.
//
// "closecaption" is a user-info variable: the engine hands it to the server
// as this client's setting, and the server sends captions only to clients
// that have it on. "cc_lang" switches the caption language: it adds that
// language's token file to the localisation service when there is one (else
// "%s not found" and "%s will be used" name the missing file and the
// interface language's) and loads that language's compiled captions.
#include <cstdlib>
#include <cstring>

#include "client/core/engineinterfaces.h"
#include "client/hud/hud.h"
#include "client/hud/hudclosecaption.h"
#include "engine/iengineclient.h"
#include "engine/ifilesystem.h"
#include "engine/vgui/ilocalize.h"
#include "panels/controls.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

namespace
{
// The engine's flag of a variable that keeps its value for the hearing
// impaired settings; carried for the engine's console.
constexpr int kCaptionSettingFlag = 0x1000000;

CHudCloseCaption *CloseCaptionElement()
{
	return dynamic_cast<CHudCloseCaption *>(gHUD.FindHudElement("CHudCloseCaption"));
}

void OnCaptionLanguageChanged(ConVar *var, const char *oldValue);
} // namespace

ConVar closecaption("closecaption", "0", FCVAR_ARCHIVE | FCVAR_USERINFO, "Enable close captioning.");
ConVar cc_linger_time("cc_linger_time", "1.0", FCVAR_ARCHIVE, "Close caption linger time.");
ConVar cc_predisplay_time("cc_predisplay_time", "0.25", FCVAR_ARCHIVE, "Close caption delay before showing caption.");
ConVar cc_captiontrace("cc_captiontrace", "1", 0, "Show missing closecaptions (0 = no, 1 = devconsole, 2 = show in hud)");
ConVar cc_subtitles("cc_subtitles", "0", FCVAR_ARCHIVE | kCaptionSettingFlag,
	"If set, don't show sound effect captions, just voice overs (i.e., won't help hearing impaired players).");
ConVar english("english", "1", FCVAR_USERINFO, "If set to 1, running the english language set of assets.");
ConVar cc_minvisibleitems("cc_minvisibleitems", "1", 0, "Minimum number of caption items to show.");
ConVar cc_sentencecaptionnorepeat("cc_sentencecaptionnorepeat", "4", 0, "How often a sentence can repeat.");
ConVar cc_lang("cc_lang", "", FCVAR_ARCHIVE, "Current close caption language (emtpy = use game UI language)",
	OnCaptionLanguageChanged);

namespace
{
void OnCaptionLanguageChanged(ConVar *var, const char *oldValue)
{
	vgui::ILocalize *localize = vgui::LocalizeService();
	if (!localize || !var)
		return;
	const char *language = var->GetString();
	char textFile[512];
	V_FormatToBuffer(textFile, sizeof(textFile), "resource/closecaption_%s.txt", language);
	localize->AddFile("resource/closecaption_%language%.txt", "GAME", true);
	char uiLanguage[64];
	uiLanguage[0] = '\0';
	if (engine)
		engine->GetUILanguage(uiLanguage, sizeof(uiLanguage));
	CHudCloseCaption *element = CloseCaptionElement();
	char compiled[512];
	if (language[0] && V_CompareNoCase(language, uiLanguage) != 0)
	{
		if (g_pFullFileSystem && g_pFullFileSystem->FileExists(textFile, nullptr))
			localize->AddFile(textFile, "GAME", true);
		else
		{
			char fallback[512];
			V_FormatToBuffer(fallback, sizeof(fallback), "resource/closecaption_%s.txt", uiLanguage);
			Msg("%s not found\n", textFile);
			Msg("%s will be used\n", fallback);
		}
		V_FormatToBuffer(compiled, sizeof(compiled), "resource/closecaption_%s.dat", language);
	}
	else
		V_FormatToBuffer(compiled, sizeof(compiled), "resource/closecaption_%s.dat", uiLanguage);
	if (element)
		element->LoadCaptionFiles(compiled);
	DevMsg("cc_lang = %s\n", language);
}

void CC_CaptionEmit()
{
	if (!engine || engine->Cmd_Argc() != 2)
	{
		Msg("usage:  cc_emit tokenname\n");
		return;
	}
	if (CHudCloseCaption *element = CloseCaptionElement())
		element->QueueCaption(engine->Cmd_Argv(1), false, 5.0f, false, false);
}

// The localisation's token names that begin with what follows "cc_emit ".
int CC_CaptionEmitCompletion(const char *partial, char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
{
	vgui::ILocalize *localize = vgui::LocalizeService();
	if (!localize || !partial)
		return 0;
	const char *prefix = nullptr;
	const size_t commandLength = strlen("cc_emit");
	if (strstr(partial, "cc_emit") && strlen(partial) > commandLength + 1)
		prefix = partial + commandLength + 1;
	const int prefixLength = prefix ? static_cast<int>(strlen(prefix)) : 0;
	int count = 0;
	for (int index = localize->GetFirstStringIndex(); index != -1 && count < COMMAND_COMPLETION_MAXITEMS;
		 index = localize->GetNextStringIndex(index))
	{
		const char *name = localize->GetNameByIndex(index);
		if (!name || (prefix && V_CompareNoCaseBounded(name, prefix, prefixLength) != 0))
			continue;
		V_FormatToBuffer(commands[count], COMMAND_COMPLETION_ITEM_LENGTH, "%s %s", "cc_emit", name);
		++count;
	}
	return count;
}

void CC_CaptionRandom()
{
	CHudCloseCaption *element = CloseCaptionElement();
	if (!element || !engine)
		return;
	int times = 1;
	if (engine->Cmd_Argc() == 2)
	{
		const int asked = atoi(engine->Cmd_Argv(1));
		if (asked > 0)
			times = asked;
	}
	// Each caption waits in the queue: no more than it can hold.
	if (times > CHudCloseCaption::MAX_PENDING_CAPTIONS)
		times = CHudCloseCaption::MAX_PENDING_CAPTIONS;
	for (int i = 0; i < times; ++i)
		element->QueueRandomCaption();
}

void CC_CaptionShowBlocks()
{
	if (CHudCloseCaption *element = CloseCaptionElement())
		element->ToggleShowBlocks();
}

ConCommand cc_emit("cc_emit", CC_CaptionEmit, "Emits a closed caption", 0, CC_CaptionEmitCompletion);
ConCommand cc_random("cc_random", CC_CaptionRandom, "Emits a random caption", 0);
ConCommand cc_showblocks("cc_showblocks", CC_CaptionShowBlocks, "Toggles showing which blocks are pending/loaded async.",
	0);
} // namespace
