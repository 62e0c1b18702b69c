// Game-event definition text through the host's event manager: whatever the
// text, the table stays consistent (dense ids, bounded names and fields).
// Then the same bytes as game events off the wire, decoded against the
// client's event definitions and fired to the client's listeners: the
// client mode's ("player_*" and the others into the chat) and the broadcast
// camera's (the "hltv_*" keys and the message "text"), as while watching a
// relay. The camera's shown text stays within its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "client/core/clientmode.h"
#include "client/core/engineinterfaces.h"
#include "client/core/hltvcamera.h"
#include "client/hud/hudchat.h"
#include "fakeengineclient.h"
#include "host/core/gameeventmanager.h"
#include "host/vgui/vguisystem.h"
#include "memoryfilesystem.h"
#include "panels/controls.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tier0/dbg.h"
#include "tier1/bitbuf.h"

namespace
{
const char *const kClientEvents = R"("e" {
	"player_connect" { "name" "string" "index" "byte" "userid" "short" "networkid" "string" "address" "string" }
	"player_disconnect" { "userid" "short" "reason" "string" "name" "string" "networkid" "string" }
	"player_team" { "userid" "short" "team" "byte" "oldteam" "byte" "disconnect" "bool" }
	"server_cvar" { "cvarname" "string" "cvarvalue" "string" }
	"player_changename" { "userid" "short" "oldname" "string" "newname" "string" }
	"game_round_restart" { }
	"game_newmap" { "mapname" "string" }
	"hltv_message" { "text" "string" }
	"hltv_cameraman" { "index" "short" }
	"hltv_fixed" { "posx" "long" "posy" "long" "posz" "long" "theta" "short" "phi" "short" "target" "short" "fov" "float" }
	"hltv_chase" { "target1" "short" "target2" "short" "distance" "float" "theta" "float" "phi" "float" "offset" "float" "inertia" "float" "ineye" "bool" }
})";

class CFuzzMode final : public ClientModeShared
{
public:
	void SetChat(CHudChat *chat) { m_pChatElement = chat; }
};

// The panel system the chat's panels live in: made once.
CHostVGui *s_pPanelSystem = nullptr;
CMemoryFileSystem *s_pPanelFiles = nullptr;

void *PanelFactory(const char *name, int32 *)
{
	if (name && strcmp(name, FILESYSTEM_INTERFACE_VERSION) == 0)
		return static_cast<IFileSystem *>(s_pPanelFiles);
	return s_pPanelSystem->FindInterface(name);
}

void StartPanels()
{
	if (s_pPanelSystem)
		return;
	s_pPanelSystem = new CHostVGui;
	s_pPanelFiles = new CMemoryFileSystem;
	InterfaceFactory factories[] = {&PanelFactory};
	if (!vgui::ConnectControlsLibrary("CLIENT", factories, 1))
		abort();
}

// The input's bits as events, fired on the client's side.
void FireClientEvents(const uint8_t *data, size_t size)
{
	StartPanels();
	static CGameEventManager *events = [] {
		auto *manager = new CGameEventManager(nullptr);
		manager->LoadEventsFromBuffer("client.res", kClientEvents);
		return manager;
	}();
	CScopedTestGlobals globals(gpGlobals, 5.0f, 333, 8);
	CFakeEngineClient fakeEngine;
	fakeEngine.m_bHLTV = true;
	IEngineClient *engineBefore = engine;
	IGameEventManager *eventsBefore = gameeventmanager;
	engine = &fakeEngine;
	gameeventmanager = events;
	{
		CFuzzMode mode;
		CHudChat chat("CHudChat");
		mode.Initialize();
		mode.SetChat(&chat);
		C_HLTVCamera *camera = GetBroadcastCamera();
		CBitReader reader(data, static_cast<int>(size));
		for (int i = 0; i < 64 && !reader.IsOverflowed(); ++i)
		{
			CGameEventManager::CGameEvent *event = events->ReadEvent(reader);
			if (!event)
				break;
			events->FireEventClientSide(event);
			if (std::char_traits<char16_t>::length(camera->m_szCenterText) >= 1024)
				abort();
		}
		mode.ShutDownMode();
		if (events->FindListener(&mode, "player_connect") || events->FindListener(camera, "hltv_chase"))
			abort();
	}
	engine = engineBefore;
	gameeventmanager = eventsBefore;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > (1 << 20))
		return 0;
	SpewOutputFunc(QuietSpew);
	const std::string text(reinterpret_cast<const char *>(data), size);
	CGameEventManager events(nullptr);
	const int loaded = events.LoadEventsFromBuffer("fuzz.res", text.c_str());
	// A second load redefines what the first defined.
	const int again = events.LoadEventsFromBuffer("fuzz.res", text.c_str());
	if (loaded < 0 || loaded != again || events.GetEventCount() > CGameEventManager::MAX_EVENT_NUMBER ||
		events.GetEventCount() > loaded)
		abort();
	for (int id = 0; id < events.GetEventCount(); ++id)
	{
		const CGameEventManager::EventDescriptor *event = events.GetEventDescriptor(id);
		if (!event || event->eventid != id || event->name.empty() ||
			event->name.size() >= static_cast<size_t>(CGameEventManager::MAX_EVENT_NAME_LENGTH) ||
			event->keys.size() > static_cast<size_t>(CGameEventManager::MAX_EVENT_KEYS) ||
			events.FindEventDescriptor(event->name.c_str()) != event)
			abort();
		for (const CGameEventManager::EventKey &key : event->keys)
		{
			if (!CGameEventManager::GetTypeName(key.type) || key.name.empty())
				abort();
		}
	}
	FireClientEvents(data, size);
	SpewOutputFunc(nullptr);
	return 0;
}
