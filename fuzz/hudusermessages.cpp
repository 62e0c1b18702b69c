// The HUD's message elements through their hooks: "SayText", "TextMsg"
// (the chat), "GameMessage", "HudText", "GameTitle", "HudMsg" (the HUD
// messages), "Damage" (when an element hooks it), "player_death" game
// events with any user ids, weapon names and kill types (the death
// notices), "CloseCaption" (known and unknown hashes, the block read in the
// background), "HintText" (any count, texts up to the message's end),
// "ItemPickup" and "AmmoDenied" (the pickup history). After each input the
// game clock moves on, the background reads complete and a frame is drawn,
// which runs the chat lines' fades, the HUD messages' layout, the captions
// and the overlays that draw them.
//
// Whatever the input: nothing reads or writes outside its buffers, no more
// than four death notices are kept, the title table's network channels keep
// their 512-byte buffers terminated, and no value from the input becomes a
// format.
//
// Input: byte 0 picks the message (its value modulo 12: the seven messages
// in the order above, "player_death", then "CloseCaption", "HintText",
// "ItemPickup", "AmmoDenied"), byte 1 the time step (in 1/32 s), then the
// body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/hud/hud.h"
#include "client/hud/hudchat.h"
#include "client/hud/huddeathnotice.h"
#include "client/hud/asynccaptionresourcemanager.h"
#include "client/hud/hudclosecaption.h"
#include "client/hud/hudgamemessage.h"
#include "client/hud/hudhintdisplay.h"
#include "client/hud/hudhistoryresource.h"
#include "client/hud/hudmessage.h"
#include "client/hud/hudtexture.h"
#include "client/menus/overlaytext.h"
#include "client/world/playerresource.h"
#include "engine/edict.h"
#include "engine/textmessage.h"
#include "fakeengineclient.h"
#include "game_shared/core/usermessages.h"
#include "host/core/gameeventmanager.h"
#include "host/core/hostdatacache.h"
#include "host/core/hostfilesystem.h"
#include "host/studiomodel/captioncompiler.h"
#include "host/vgui/vguisystem.h"
#include "panels/controls.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"
#include "tier1/bitbuf.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

extern ConVar closecaption;

namespace
{
struct MessageHost
{
	CHostVGui system;
	CFakeEngineClient engine;
	CEngineGlobals globals{};
	CGameEventManager events{nullptr};
	// The captions' files (a private directory as "GAME") and block cache.
	CHostFileSystem files;
	CHostDataCache cache;
	std::vector<std::vector<char>> channelText = std::vector<std::vector<char>>(6, std::vector<char>(512));
};
MessageHost *s_pUserMessageHost = nullptr;
CHudDeathNotice *s_pNotices = nullptr;
CHudCloseCaption *s_pCaptions = nullptr;

void *Factory(const char *name, int32 *)
{
	if (name && strcmp(name, FILESYSTEM_INTERFACE_VERSION) == 0)
		return static_cast<IFileSystem *>(&s_pUserMessageHost->files);
	return s_pUserMessageHost->system.FindInterface(name);
}

template <class Element> Element *AddElement(const char *name)
{
	auto *element = new Element(name);
	element->AttachToParentHandle(s_pUserMessageHost->system.GetRootPanel(2));
	element->PlaceAndResize(0, 0, 640, 480);
	gHUD.AppendElement(element);
	return element;
}

void Start()
{
	s_pUserMessageHost = new MessageHost;
	InterfaceFactory factories[] = {&Factory};
	if (!vgui::ConnectControlsLibrary("CLIENT", factories, 1))
		abort();
	const char *scheme = R"("Scheme"
{
	"Fonts"
	{
		"Default" { "1" { "tall" "10" } }
		"ChatFont" { "1" { "tall" "10" } }
		"ZHudOCRSmall" { "1" { "tall" "10" } }
		"BOOT" { "1" { "tall" "20" } }
		"CenterPrintText" { "1" { "tall" "16" } }
	}
})";
	s_pUserMessageHost->system.Services().LoadScheme("Default", scheme);
	s_pUserMessageHost->system.Services().LoadScheme("ClientScheme", scheme);
	engine = &s_pUserMessageHost->engine;
	gpGlobals = &s_pUserMessageHost->globals;
	s_pUserMessageHost->globals.m_nMaxClients = 8;
	s_pUserMessageHost->globals.m_flCurTime = 1.0f;

	// The title table: the six channels, a title naming a format-like text,
	// a destination-overriding title and the game title.
	for (int channel = 1; channel <= 6; ++channel)
	{
		TextMessageRecord record{};
		record.pMessage = s_pUserMessageHost->channelText[channel - 1].data();
		record.pVGuiSchemeFontName = "";
		s_pUserMessageHost->engine.m_Titles.emplace_back("__NETMESSAGE__" + std::to_string(channel), record);
	}
	TextMessageRecord title{};
	title.fadein = 0.5f;
	title.holdtime = 1.0f;
	title.fadeout = 0.5f;
	title.effect = 2;
	title.fxtime = 0.25f;
	title.pVGuiSchemeFontName = "Default";
	title.pMessage = "%s %n %s1\nline two";
	s_pUserMessageHost->engine.m_Titles.emplace_back("T", title);
	title.effect = -4;
	title.pMessage = "centre %s1";
	s_pUserMessageHost->engine.m_Titles.emplace_back("C", title);
	title.effect = 0;
	title.pMessage = "GAME";
	s_pUserMessageHost->engine.m_Titles.emplace_back("GAMETITLE", title);

	for (int index = 1; index <= 3; ++index)
	{
		EnginePlayerInfo info{};
		std::string name = index == 3 ? std::string(31, 'n') : "p" + std::to_string(index);
		V_CopyString(info.m_szName, name.c_str(), sizeof(info.m_szName));
		info.m_nUserID = index + 10;
		s_pUserMessageHost->engine.m_Players.emplace_back(index, info);
	}
	auto *resource = new C_PlayerResource;
	resource->InitNetworkedEntity(50, 1);
	for (int index = 1; index <= 3; ++index)
	{
		resource->m_bConnected[index] = true;
		resource->m_iTeam[index] = index;
	}
	s_pUserMessageHost->events.LoadEventsFromBuffer("events.res", R"("e" {
		"player_death" { "userid" "short" "attacker" "short" "weapon" "string" "icon" "byte" }
	})");

	// The captions: a compiled file with a plain, a tagged and a missing
	// caption, and their token names; hint tokens with and without a key.
	char directory[] = "/tmp/fuzzhudmessages-XXXXXX";
	if (!mkdtemp(directory) || !s_pUserMessageHost->files.AddSearchPath(directory, "GAME"))
		abort();
	s_pUserMessageHost->files.SetWriteDirectory((std::string(directory) + "/write").c_str());
	CCaptionCompiler compiler;
	if (!compiler.Compile("fuzz", R"("lang" { "Tokens" {
		"Plain" "Just words"
		"Tagged" "<clr:255,0,0>Red <B>bold<B><delay:0.5><I>later<I><cr>next"
		"Missing" "--> none"
	} })", 256))
		abort();
	{
		const std::string path = std::string(directory) + "/resource/closecaption_english.dat";
		mkdir((std::string(directory) + "/resource").c_str(), 0700);
		FILE *file = fopen(path.c_str(), "wb");
		if (!file)
			abort();
		fwrite(compiler.Bytes().data(), 1, compiler.Bytes().size(), file);
		fclose(file);
	}
	for (const char *token : {"Plain", "Tagged", "Missing"})
		s_pUserMessageHost->system.Services().AddToken(token, u"(caption)");
	s_pUserMessageHost->system.Services().AddToken("Hint_Jump", u"Press %+jump% to jump");
	s_pUserMessageHost->system.Services().AddToken("Hint_Odd", u"%%%unbound%%%");
	s_pUserMessageHost->engine.m_KeyBindings = {{"jump", "space"}};
	g_pFullFileSystem = &s_pUserMessageHost->files;
	datacache = &s_pUserMessageHost->cache;
	g_AsyncCaptionResourceManager.InitSystem();
	closecaption.SetIntValue(1);
	CHudTexture icon;
	V_CopyString(icon.m_szShortName, "item_battery", sizeof(icon.m_szShortName));
	V_CopyString(icon.m_szTextureFile, "item_battery", sizeof(icon.m_szTextureFile));
	icon.m_bRenderUsingFont = false;
	icon.m_Rect = {0, 32, 0, 32};
	gHUD.AddNamedIcon(icon);

	g_pTextMessage->Create(s_pUserMessageHost->system.GetRootPanel(2));
	g_pCenterPrint->CreateLabel(s_pUserMessageHost->system.GetRootPanel(2));
	g_pMessageChars->Create(s_pUserMessageHost->system.GetRootPanel(2));
	AddElement<CHudChat>("CHudChat")->InitElement();
	AddElement<CHudGameMessage>("CHudGameMessage")->InitElement();
	AddElement<CHudMessage>("CHudMessage")->InitElement();
	s_pNotices = AddElement<CHudDeathNotice>("CHudDeathNotice");
	s_pCaptions = AddElement<CHudCloseCaption>("CHudCloseCaption");
	s_pCaptions->HandleLevelStart();
	AddElement<CHudHintDisplay>("CHudHintDisplay")->InitElement();
	AddElement<CHudHistoryResource>("CHudHistoryResource")->InitElement();
	for (int i = 0; i < gHUD.ElementCount(); ++i)
		gHUD.ElementAt(i)->InitForVideoMode();
	// The program never shuts its client down: at exit the HUD deletes its
	// elements while the key-value and panel services they free into still
	// live (the HUD's own static would go after them).
	static std::string s_Directory = directory;
	atexit([] {
		gHUD.ShutdownHud();
		std::error_code ignored;
		std::filesystem::remove_all(s_Directory, ignored);
	});
}

void Death(CBitReader &body)
{
	IGameEvent *event = s_pUserMessageHost->events.CreateEvent("player_death");
	if (!event)
		abort();
	event->SetInt("userid", body.ReadShort());
	event->SetInt("attacker", body.ReadShort());
	char weapon[1024];
	body.ReadText(weapon, sizeof(weapon));
	event->SetString("weapon", weapon);
	event->SetInt("icon", body.ReadByte());
	s_pNotices->FireGameEvent(event);
	s_pUserMessageHost->events.FreeEvent(event);
	if (s_pNotices->Notices().Count() > 4)
		abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static bool s_bStarted = (Start(), true);
	(void)s_bStarted;
	if (size < 2)
		return 0;
	static const char *const kMessages[] = {"SayText", "TextMsg", "GameMessage", "HudText", "GameTitle", "HudMsg",
		"Damage", nullptr, "CloseCaption", "HintText", "ItemPickup", "AmmoDenied"};
	const int pick = data[0] % 12;
	CBitReader body(data + 2, static_cast<int32>(size - 2));

	CSpewCapture quiet;
	s_pUserMessageHost->globals.m_flCurTime += static_cast<float>(data[1]) / 32.0f;
	if (pick == 7)
		Death(body);
	else
		g_pUserMessageRegistry->DispatchUserMessage(g_pUserMessageRegistry->FindUserMessageIndex(kMessages[pick]), body);
	for (const std::vector<char> &text : s_pUserMessageHost->channelText)
	{
		if (memchr(text.data(), 0, text.size()) == nullptr)
			abort();
	}
	// The caption display keeps its limits whatever arrived.
	if (s_pCaptions->PendingCaptionCount() > CHudCloseCaption::MAX_PENDING_CAPTIONS)
		abort();
	gHUD.UpdateElementVisibility();
	s_pUserMessageHost->files.CompleteAsyncReads();
	s_pUserMessageHost->globals.m_flFrameTime = static_cast<float>(data[1]) / 32.0f;
	s_pUserMessageHost->system.RunFrame();
	return 0;
}
