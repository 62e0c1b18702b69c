/*
 * Ties the HUD viewport, chat line, weapon selection and input to the running game. Initialize
 * finds the HUD elements and starts listening for events and the menu message; ShutDownMode stops
 * the event listening and drops the elements. EnableMode and DisableMode attach and detach the
 * viewport, and LayoutViewport keeps it at the root panel's size. In between, the mode adjusts the
 * view, filters keys, builds commands and turns game events into chat lines or a round reset. The
 * viewport, the HUD elements and the engine services may be absent, so they are tested before use.
 * One input context for in-world screens is shared through a file-level variable and lives for one
 * level.
 */
#include "client/core/clientmode.h"
#include "client/core/hltvcamera.h"

#include <cstring>

#include "client/core/calljournal.h"
#include "client/core/cliententitylist.h"
#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "client/hud/hud.h"
#include "client/hud/hudchat.h"
#include "client/hud/hudweaponselection.h"
#include "client/hud/zyrrootpanel.h"
#include "client/effects/itempents.h"
#include "client/effects/particlemgr.h"
#include "client/player/basecombatweapon.h"
#include "client/input/input.h"
#include "client/menus/baseviewport.h"
#include "client/menus/panelsystem.h"
#include "client/physics/clientphysics.h"
#include "client/physics/physpropclientside.h"
#include "client/world/soundscapesystem.h"
#include "client/world/team.h"
#include "client/player/baseplayer.h"
#include "client/view/viewconvars.h"
#include "client/world/vguiscreenpanel.h"
#include "engine/iengineclient.h"
#include "engine/ienginesound.h"
#include "engine/ivmodelrender.h"
#include "engine/ivrenderview.h"
#include "engine/vgui/ipanelservice.h"
#include "engine/viewsetup.h"
#include "game_shared/core/usermessages.h"
#include "game_shared/util/recipientfilter.h"
#include "panels/animationcontroller.h"
#include "panels/controls.h"
#include "tier0/dbg.h"
#include "tier1/bitbuf.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"

IClientMode *ActiveClientMode = nullptr;

ConVar cl_drawhud("cl_drawhud", "1", FCVAR_CHEAT, "Enable the rendering of the hud");

namespace
{
// The cursor the viewport shows while the mode is active: none.
constexpr int CURSOR_NONE = 1;
// The "VGUIMenu" message's limits: the panel name with its terminator, and
// each key and value.
constexpr int MENU_NAME_SIZE = 2048;
constexpr int MENU_TEXT_SIZE = 255;

// The player of a game event's "userid", or null.
C_BasePlayer *PlayerOfUserId(int userId)
{
	if (!engine)
		return nullptr;
	// A user id is not an entity index: the engine translates it first, and the index then finds
	// the player object.
	return GetClientPlayerByIndex(engine->GetPlayerForUserID(userId));
}

// Sets a direct child of the menu data by its whole name: a key from the
// message is a name, never a path into nested keys, and an empty key names
// nothing (it would name the data itself). A key sent again keeps its place
// and takes the new value.
void SetMenuValue(KeyValues *data, const char *key, const char *value)
{
	if (!*key)
		return;
	KeyValues *child = data->FirstChild();
	// Leaves child null when no name matches, which is what makes the next step create the key.
	while (child && strcmp(child->GetKeyNameText(), key) != 0)
		child = child->NextSibling();
	if (!child)
		child = data->CreateKey(key);
	child->SetOwnString(value);
}

// The in-game input context of the panel system (-1: none): made for each
// level; in-world screens take their input in it.
int s_hInGameContext = -1;

void ResetLocalPlayerDsp()
{
	if (!enginesound)
		return;
	CLocalPlayerFilter filter;
	enginesound->SetPlayerDSP(filter, 0, true);
}
} // namespace

void ClientModeShared::Initialize()
{
	CallJournal_Record("ClientModeShared::Initialize");
	// The HUD must have its elements by now. The casts are unchecked, so the element registered
	// under each name must really be of that class; a name that is not found stays null and is
	// tested at each use.
	m_pChatElement = static_cast<CHudChat *>(gHUD.FindHudElement("CHudChat"));
	m_pWeaponSelection = static_cast<CHudWeaponSelection *>(gHUD.FindHudElement("CHudWeaponSelection"));

	if (m_pViewport)
		m_pViewport->LoadLayoutFile("scripts/HudLayout.res");

	if (gameeventmanager)
	{
		static const char *const kEvents[] = {"player_connect", "player_disconnect", "player_team", "server_cvar",
			"player_changename", "game_round_restart"};
		// The names match the branches of FireGameEvent. A new event needs both an entry here and
		// a branch there.
		for (const char *name : kEvents)
			gameeventmanager->AddListener(this, name, false);
	}
	GetBroadcastCamera()->Initialise();

	m_CursorNone = CURSOR_NONE;
	// Nothing is laid out yet in this start of the library (the mode object
	// outlives a shutdown and a new start in the same process).
	m_nRootWidth = -1;
	// With -1 by -1 stored, the first LayoutViewport that finds a real size counts it as a change
	// and loads the scheme.
	m_nRootHeight = -1;
	// The message is hooked only if it is registered. The handler is static and finds its mode
	// through ActiveClientMode.
	if (g_pUserMessageRegistry && g_pUserMessageRegistry->FindUserMessageIndex("VGUIMenu") >= 0)
		g_pUserMessageRegistry->HookMessage("VGUIMenu", &ClientModeShared::HandleVGuiMenuMessage);
}

void ClientModeShared::DestroyViewport()
{
	delete m_pViewport;
	// Other methods take null to mean "no viewport", so the pointer must not outlive the object.
	m_pViewport = nullptr;
}

void ClientModeShared::ShutDownMode()
{
	CallJournal_Record("ClientModeShared::ShutDownMode");
	if (gameeventmanager)
		gameeventmanager->RemoveListener(this);
	GetBroadcastCamera()->Shutdown();
	// The HUD's elements go with the HUD, which shuts down next: a key after
	// a restart must not reach the old ones (Initialize finds the new).
	m_pChatElement = nullptr;
	m_pWeaponSelection = nullptr;
}

void ClientModeShared::EnableMode()
{
	m_bEnabled = true;
	CallJournal_Record("ClientModeShared::EnableMode");
	if (m_pViewport)
	{
		// Without a root panel the viewport keeps the parent it has, but is still given its cursor
		// and shown.
		if (const uintp root = ZyrRootPanelHandle())
			m_pViewport->AttachToParentHandle(static_cast<vgui::EnginePanel>(root));
		m_pViewport->SetCursorShape(m_CursorNone);
		m_pViewport->SetVisibleState(true);
	}
	if (vgui::SurfaceService())
		vgui::SurfaceService()->SetCursor(m_CursorNone);
	// Comes last, so the viewport already hangs under the root when it takes the root's size.
	LayoutViewport();
}

void ClientModeShared::DisableMode()
{
	m_bEnabled = false;
	CallJournal_Record("ClientModeShared::DisableMode");
	if (m_pViewport)
	{
		// Handle 0 means no parent, so the viewport no longer hangs under the root panel while the
		// mode is off.
		if (ZyrRootPanelHandle())
			m_pViewport->AttachToParentHandle(0);
		m_pViewport->SetVisibleState(false);
	}
}

vgui::AnimationController *ClientModeShared::GetViewportAnimator()
{
	return m_pViewport ? m_pViewport->AnimationControllerOf() : nullptr;
}

void ClientModeShared::LayoutViewport()
{
	const uintp root = ZyrRootPanelHandle();
	vgui::IPanelService *panels = vgui::PanelService();
	if (!root || !panels)
		return;
	int width = 0;
	int height = 0;
	panels->GetSize(root, width, height);
	// Compared before the new size is stored. Going from 1280x720 to 1920x1080 reloads the scheme
	// once; the next call at the same size only places the viewport again.
	const bool changed = width != m_nRootWidth || height != m_nRootHeight;
	m_nRootWidth = width;
	m_nRootHeight = height;
	// Resized before the scheme is reloaded, so the layout that the reload asks for works with the
	// new size.
	if (m_pViewport)
		m_pViewport->PlaceAndResize(0, 0, width, height);
	if (changed)
		ReloadClientScheme();
}

void ClientModeShared::DestroyAndFree()
{
	DestroyViewport();
	// The object must have been made with new, and the caller must not touch it after this call.
	delete this;
}

void ClientModeShared::ReloadClientScheme()
{
	// The host serves "resource/ClientScheme.res" as "ClientScheme": the
	// viewport takes it again and re-applies it to itself and its children.
	if (m_pViewport)
	{
		m_pViewport->SetSchemeByName("ClientScheme");
		m_pViewport->RequestLayout(false, true);
	}
	// In-world panels read their layout files again.
	ClearKeyValuesFileCache();
}

void ClientModeShared::AdjustView(CViewSetupRecord &view)
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player)
		return;
	// The player's changes come first; the third-person and orthographic cameras then work on the
	// result.
	player->AdjustViewSetup(view);
	if (!input)
		return;
	if (input->IsThirdPerson())
	{
		// The three numbers are not a position: they are pitch, yaw and distance behind the view.
		// With 0, 0 and 100, forward is (1, 0, 0) and the origin moves by (-100, 0, 0).
		Vector offset;
		input->GetCameraOffset(offset);
		const QAngle angles(offset[0], offset[1], 0.0f);
		Vector forward;
		AnglesToForward(angles, forward);
		VectorMultiplyAdd(view.origin, -offset[2], forward, view.origin);
		view.angles = angles;
	}
	else if (input->IsOrthographic())
	{
		// The size is split evenly around the centre: 1024 by 768 gives left -512, right 512, top
		// -384 and bottom 384.
		view.ortho = true;
		float width = 0.0f;
		float height = 0.0f;
		input->GetOrthographicSize(width, height);
		view.orthoLeft = -width * 0.5f;
		view.orthoTop = -height * 0.5f;
		view.orthoRight = width * 0.5f;
		view.orthoBottom = height * 0.5f;
	}
}

// Returns 0 when the key was used up here and 1 when it may go on to its normal binding. The first
// taker wins, so the order of the tests is the order of priority.
int ClientModeShared::HandleKeyInput(int down, int keyNumber, const char *binding)
{
	// An open console comes before everything else: no chat, spectator or weapon code sees the
	// key.
	if (engine && engine->Con_IsVisible())
		return 1;

	if (binding && (!strcmp(binding, "messagemode") || !strcmp(binding, "say")))
	{
		// Only the press opens the line, but the release is swallowed as well, so the binding gets
		// neither half.
		if (down)
			OpenChatInput(1);
		return 0;
	}
	if (binding && (!strcmp(binding, "messagemode2") || !strcmp(binding, "say_team")))
	{
		if (down)
			OpenChatInput(2);
		return 0;
	}

	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	// Only presses are taken over for a spectator. Releases fall through to the weapon selection
	// and the weapon.
	if (player && player->GetObserverModeValue() > 1 && down && binding)
	{
		if (!strcmp(binding, "+duck"))
		{
			if (m_pViewport)
				m_pViewport->ShowPanelByName("specmenu", true);
			return 0;
		}
		static const struct
		{
			const char *binding;
			const char *command;
		} kSpectatorKeys[] = {{"+attack", "spec_next"}, {"+attack2", "spec_prev"}, {"+jump", "spec_mode"}};
		for (const auto &key : kSpectatorKeys)
		{
			// The whole binding must match, so a key bound to "+attack2" does not hit the
			// "+attack" row.
			if (!strcmp(binding, key.binding))
			{
				if (engine)
					engine->ClientCmd(key.command);
				return 0;
			}
		}
	}

	// The weapon selection sees the key next and may swallow it; then the
	// active weapon decides.
	if (m_pWeaponSelection && !m_pWeaponSelection->FilterKey(down, keyNumber, binding))
		return 0;
	// The weapon's answer becomes the result of the whole method.
	if (C_BaseCombatWeapon *weapon = GetLocalActiveWeapon())
		return weapon->HandleKeyInput(down, keyNumber, binding);
	return 1;
}

void ClientModeShared::AdjustMouseInput(float &x, float &y)
{
	if (C_BaseCombatWeapon *weapon = GetLocalActiveWeapon())
		weapon->AdjustMouseInput(x, y);
}

void ClientModeShared::OpenChatInput(int mode)
{
	// A game with a single client slot has nobody to talk to, so the chat line stays shut.
	if (!gpGlobals || gpGlobals->m_nMaxClients == 1 || !m_pChatElement)
		return;
	// The mode, the empty text and the prompt are set before the line is shown, so it never
	// appears with the last message or the wrong prompt.
	m_pChatElement->SetMessageMode(mode);
	m_pChatElement->ClearInput();
	m_pChatElement->SetPrompt(mode == 1 ? "Say :" : "Say (TEAM) :");
	m_pChatElement->ShowInput();
	// The mouse is the panels' while the line takes the text.
	if (vgui::SurfaceService())
		vgui::SurfaceService()->UnlockCursor();
}

vgui::Panel *ClientModeShared::GetChatPanel()
{
	vgui::Panel *line = m_pChatElement ? m_pChatElement->ChatInputLine() : nullptr;
	// A hidden line counts as no chat panel, so a non-null result means the player can see it.
	return line && line->IsVisibleState() ? line : nullptr;
}

bool ClientModeShared::AllowsLocalPlayerDraw(C_BaseEntity *entity)
{
	// The question only matters for the entity the view is taken from. Others, and null, may be
	// drawn.
	if (!entity || entity->EntityIndex() != CurrentViewEntityIndex())
		return true;
	return C_BasePlayer::ShouldDrawLocalPlayer();
}

void ClientModeShared::BuildMove(float frameTime, CUserCmd *cmd)
{
	if (C_BasePlayer *player = C_BasePlayer::LocalPlayer())
		player->AdjustUserCommand(frameTime, cmd);
}

void ClientModeShared::OnLevelInit(const char *mapName)
{
	if (vgui::AnimationController *animator = GetViewportAnimator())
		animator->PlaySequence("LevelInit");
	if (m_pChatElement)
		m_pChatElement->LevelInit(mapName);
	if (gameeventmanager)
	{
		if (IGameEvent *event = gameeventmanager->CreateEvent("game_newmap"))
		{
			// A null map name is sent as empty text, so listeners still get the field.
			event->SetString("mapname", mapName ? mapName : "");
			gameeventmanager->FireEventClientSide(event);
		}
	}
	// A context left from an earlier call is kept, so two level starts in a row do not make a
	// second one and lose the first.
	if (s_hInGameContext == -1 && vgui::CoreService())
		s_hInGameContext = vgui::CoreService()->CreateInputContext();
	ResetLocalPlayerDsp();
}

void ClientModeShared::OnLevelShutdown()
{
	if (m_pChatElement)
		m_pChatElement->LevelShutdown();
	if (s_hInGameContext != -1)
	{
		if (vgui::CoreService())
			vgui::CoreService()->DestroyInputContext(s_hInGameContext);
		// Forgotten even when the service is gone and could not destroy it, so the next level
		// makes a new one.
		s_hInGameContext = -1;
	}
	ResetLocalPlayerDsp();
}

void ClientModeShared::EnterInGameVGuiContext(vgui::EnginePanel panel)
{
	if (!vgui::CoreService())
		return;
	// The panel is tied to the context before the context becomes active. Each call needs a
	// matching LeaveInGameVGuiContext, or input stays with the in-world screens.
	vgui::CoreService()->AssociatePanelWithInputContext(s_hInGameContext, panel);
	vgui::CoreService()->ActivateInputContext(s_hInGameContext);
}

void ClientModeShared::LeaveInGameVGuiContext()
{
	if (vgui::CoreService())
		vgui::CoreService()->ActivateInputContext(vgui::DEFAULT_INPUT_CONTEXT);
}

int ClientModeShared::InGameInputContext()
{
	return s_hInGameContext;
}

void ClientModeShared::ProcessHudInput(bool active)
{
	// The buttons are refreshed before the elements decide whether to show. While inactive, the
	// last bits stay in place.
	if (active && input)
		gHUD.m_iKeyBits = input->ComputeButtonBits(0);
	gHUD.UpdateElementVisibility();
}

void ClientModeShared::UpdateMode()
{
	if (!m_pViewport)
		return;
	const bool show = cl_drawhud.GetInt() != 0;
	// Touches the panel only when the setting and its state differ. It also hides a viewport that
	// EnableMode has shown while cl_drawhud is 0.
	if (m_pViewport->IsVisibleState() != show)
		m_pViewport->SetVisibleState(show);
}

void ClientModeShared::FireGameEvent(IGameEvent *event)
{
	const char *name = event->GetName();
	if (!strcmp(name, "player_connect"))
	{
		if (m_pChatElement)
			m_pChatElement->Printf("%s has joined the game\n", event->GetString("name"));
	}
	else if (!strcmp(name, "player_disconnect"))
	{
		// The player is looked up for the name, so no line is printed once the user id no longer
		// leads to a player object.
		C_BasePlayer *player = PlayerOfUserId(event->GetInt("userid"));
		if (player && m_pChatElement)
			m_pChatElement->Printf("%s left the game (%s)\n", player->PlayerName(), event->GetString("reason"));
	}
	else if (!strcmp(name, "player_team"))
	{
		C_BasePlayer *player = PlayerOfUserId(event->GetInt("userid"));
		// A team change caused by leaving is ignored here, because player_disconnect prints its
		// own line.
		if (!player || event->GetInt("disconnect"))
			return;
		const int team = event->GetInt("team");
		// The team is named when the server has sent a team of that number.
		if (m_pChatElement)
		{
			if (C_Team *teamObject = FindTeamByNumber(team))
				m_pChatElement->Printf("Player %s joined team %s\n", player->PlayerName(), teamObject->GetTeamName());
			else
				m_pChatElement->Printf("Player %s joined team %i\n", player->PlayerName(), team);
		}
		// Outside the chat test above, so the local player hears of the new team even without a
		// chat element.
		if (player == C_BasePlayer::LocalPlayer())
			player->TeamChangedHook(team);
	}
	else if (!strcmp(name, "player_changename"))
	{
		if (m_pChatElement)
			m_pChatElement->Printf("%s changed name to %s\n", event->GetString("oldname"), event->GetString("newname"));
	}
	else if (!strcmp(name, "server_cvar"))
	{
		if (m_pChatElement)
		{
			m_pChatElement->Printf("Server cvar \"%s\" changed to %s\n", event->GetString("cvarname"),
				event->GetString("cvarvalue"));
		}
	}
	else if (!strcmp(name, "game_round_restart"))
	{
		DevMsg("Client side reset\n");
		// From here on, what the old round left behind is cleared: props are made again, then
		// decals, temporary entities and sounds go, and the soundscape is reset last. Each manager
		// is tested on its own, so one missing does not stop the rest.
		RecreateClientSideProps();
		if (engine)
			engine->ClientCmd("r_cleardecals\n");
		if (modelrender)
			modelrender->RemoveAllDecalsFromAllModels();
		if (g_pTempEntityManager)
			g_pTempEntityManager->FreeAll();
		if (enginesound)
			enginesound->StopAllSounds(true);
		SoundscapeSystem_ResetForNewRound();
	}
	else
	{
		DevMsg(2, "Unhandled GameEvent in ClientModeShared::FireGameEvent - %s\n", name);
	}
}

void ClientModeShared::HandleVGuiMenuMessage(CBitReader &message)
{
	char panelName[MENU_NAME_SIZE];
	// The fields must be read in the order they were sent: panel name, show byte, pair count, then
	// a key and a value for each pair.
	message.ReadText(panelName, sizeof(panelName));
	const bool show = message.ReadByte() != 0;

	CBaseViewport *viewport = ActiveClientMode ? ActiveClientMode->GetViewportPanel() : nullptr;
	IViewPortPanel *panel = viewport ? viewport->FindPanelByName(panelName) : nullptr;
	// With no such panel the rest of the message is left unread.
	if (!panel)
		return;

	const int count = message.ReadByte();
	if (count > 0)
	{
		KeyValues *data = new KeyValues("data");
		// The count comes from the message and may promise more than was sent. If it says 10 and
		// the data ends after 3 pairs, the loop stops there.
		for (int i = 0; i < count && !message.IsOverflowed(); ++i)
		{
			char key[MENU_TEXT_SIZE];
			char value[MENU_TEXT_SIZE];
			message.ReadText(key, sizeof(key));
			message.ReadText(value, sizeof(value));
			// A pair cut off by the end of the message is dropped; the complete ones before it are
			// kept.
			if (message.IsOverflowed())
				break;
			SetMenuValue(data, key, value);
		}
		panel->ApplyPanelData(data);
		// The data is gone right after the call above, so a panel must not keep the pointer.
		data->Destroy();
	}
	// Done after the data is applied, so a panel being opened already has its new contents. It
	// runs with a count of 0 too, when the message only shows or hides.
	viewport->ShowPanelObject(panel, show);
}

void ClientModeShared::AfterRender()
{
	ParticleMgr()->AfterViewsRendered();
}

float ClientModeShared::GetViewModelFov()
{
	return viewmodel_fov.GetFloat();
}
