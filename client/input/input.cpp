// The client's input object: user commands from the buttons and the keyboard,
// the command ring and its coding.
#include "client/input/input.h"

#include <cstring>
#include <strings.h>

#include "client/core/calljournal.h"
#include "client/core/clientmode.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/core/hltvcamera.h"
#include "client/hud/hud.h"
#include "client/input/keybutton.h"
#include "client/input/prediction.h"
#include "client/player/basecombatweapon.h"
#include "client/view/viewrender.h"
#include "engine/iengineclient.h"
#include "game_shared/player/usercmd.h"
#include "tier0/dbg.h"
#include "tier1/bitbuf.h"
#include "tier1/checksum_md5.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

// A variable that cannot be changed while connected to a server. (Its place
// is beside the other flags in tier1/convar.h; kept here while "cl_mouselook"
// is its only user.)
#ifndef FCVAR_NOT_CONNECTED
#define FCVAR_NOT_CONNECTED (1 << 22)
#endif

// Turning, movement and view limits of the keyboard.
static ConVar cl_anglespeedkey("cl_anglespeedkey", "0.67", 0);
ConVar cl_yawspeed("cl_yawspeed", "210", 0);
ConVar cl_pitchspeed("cl_pitchspeed", "225", 0);
// AdjustAngles uses this limit as it is and the next one negated, because a positive pitch looks
// down: the defaults keep the pitch between -89 and 89 degrees.
ConVar cl_pitchdown("cl_pitchdown", "89", FCVAR_CHEAT);
ConVar cl_pitchup("cl_pitchup", "89", FCVAR_CHEAT);
ConVar cl_sidespeed("cl_sidespeed", "400", 0);
static ConVar cl_upspeed("cl_upspeed", "320", FCVAR_ARCHIVE);
ConVar cl_forwardspeed("cl_forwardspeed", "400", FCVAR_ARCHIVE);
static ConVar cl_backspeed("cl_backspeed", "400", FCVAR_ARCHIVE);
static ConVar lookspring("lookspring", "0", FCVAR_ARCHIVE);
ConVar lookstrafe("lookstrafe", "0", FCVAR_ARCHIVE);
ConVar joystick("joystick", "0", FCVAR_ARCHIVE);
// When not 0, BuildCommand gathers movement even for a command that is not active.
static ConVar sv_noclipduringpause("sv_noclipduringpause", "0", FCVAR_REPLICATED | FCVAR_CHEAT,
	"If cheats are enabled, then you can noclip with the game paused (for doing screenshots, etc.).");
static ConVar cl_lagcomp_errorcheck("cl_lagcomp_errorcheck", "0", 0,
	"Player index of other player to check for position errors.");

// The developer message level (the movement's stuck reports read it too).
ConVar developer("developer", "0", 0, "Set developer message level");
// The mouse's and the joystick's settings that the rest of the client reads.
ConVar sensitivity("sensitivity", "3", FCVAR_ARCHIVE, "Mouse sensitivity.", true, 0.0001f, false, 0.0f);
ConVar cl_mouselook("cl_mouselook", "1", FCVAR_ARCHIVE | FCVAR_NOT_CONNECTED,
	"Set to 1 to use mouse for look, 0 for keyboard look. Cannot be set while connected to a server.");
ConVar joy_autosprint("joy_autosprint", "0", 0, "Automatically sprint when moving with an analog joystick");

namespace
{
// The slot of a command number; -1 for a negative number (no slot).
int RingSlot(int sequenceNumber)
{
	// Numbers COMMAND_RING_SIZE apart share a slot, so a reader must compare command_number before
	// trusting what the slot holds.
	return sequenceNumber < 0 ? -1 : sequenceNumber % CInput::COMMAND_RING_SIZE;
}

// Serves both as the reset value of a slot and as the baseline of the delta coding. EncodeCommand
// and DecodeCommand must use the same baseline, or the decoded fields would differ.
const CUserCmd kClearedCommand;
} // namespace

CInput::CInput()
{
	m_hSelectedWeapon.Term();
}

CInput::~CInput()
{
	ClearNamedButtons();
	delete[] m_pCommands;
}

void CInput::InitInput()
{
	CallJournal_Record("CInput::InitInput");
	// A repeated start frees the earlier ring here. The button list needs no such step, since
	// AddNamedButton ignores names it already has.
	delete[] m_pCommands;
	m_pCommands = new CUserCmd[COMMAND_RING_SIZE];
	m_fMouseInitialized = 0;
	m_fRestoreSPI = 0;
	m_fMouseActive = 0;
	memset(m_rgOrigMouseParms, 0, sizeof(m_rgOrigMouseParms));
	memset(m_rgNewMouseParms, 0, sizeof(m_rgNewMouseParms));
	memset(m_rgCheckMouseParam, 0, sizeof(m_rgCheckMouseParam));
	m_fMouseParmsValid = 0;
	m_fJoystickAdvancedInit = 0;
	m_flPreviousForwardMove = 0.0f;
	// Has to follow the memset above, which would set it back to 0.
	m_rgNewMouseParms[2] = 1;
	m_flAccumulatedMouseX = m_flAccumulatedMouseY = 0.0f;
	m_nPreviousMouseButtons = 0;
	InitMouse();
	// The named buttons the engine asks about.
	AddNamedButton("in_graph", &in_graph);
	AddNamedButton("in_jlook", &in_jlook);
	m_bOrthographic = 0;
}

void CInput::ShutdownInput()
{
	CallJournal_Record("CInput::ShutdownInput");
	DeactivateMouse();
	ClearNamedButtons();
	delete[] m_pCommands;
	// With the ring null, BuildCommand and GetCommandBySequence return early and DecodeCommand
	// drops what it reads, so late calls touch no freed memory. It also lets the destructor delete
	// again without effect.
	m_pCommands = nullptr;
}

// The first button under a name wins; a later one, compared without regard to case, is ignored.
// The list owns its nodes but not the buttons, which must outlive it.
void CInput::AddNamedButton(const char *name, KeyButton *button)
{
	for (NamedKeyButton *node = m_pNamedButtons; node; node = node->next)
	{
		if (strcasecmp(node->name, name) == 0)
			return;
	}
	NamedKeyButton *node = new NamedKeyButton;
	V_CopyString(node->name, name, sizeof(node->name));
	node->button = button;
	node->next = m_pNamedButtons;
	m_pNamedButtons = node;
}

void CInput::ClearNamedButtons()
{
	while (m_pNamedButtons)
	{
		// Read before the delete, as the node's memory is gone afterwards.
		NamedKeyButton *next = m_pNamedButtons->next;
		delete m_pNamedButtons;
		m_pNamedButtons = next;
	}
}

KeyButton *CInput::FindButton(const char *name)
{
	if (!name)
		return nullptr;
	for (NamedKeyButton *node = m_pNamedButtons; node; node = node->next)
	{
		if (strcasecmp(node->name, name) == 0)
			return node->button;
	}
	return nullptr;
}

// Estimates the share of the sample during which the key was down, from its present state and the
// edges since the last call. Newly pressed and still held gives 0.5, tapped and let go 0.25, let
// go and pressed again 0.75, held throughout 1, only released 0.
float CInput::ConsumeKeyState(KeyButton *button)
{
	const bool held = (button->state & KEY_HELD) != 0;
	const bool pressed = (button->state & KEY_PRESSED) != 0;
	const bool released = (button->state & KEY_RELEASED) != 0;
	float fraction = 0.0f;
	if (pressed && released)
		fraction = held ? 0.75f : 0.25f;
	else if (pressed)
		fraction = held ? 0.5f : 0.0f;
	else if (!released)
		fraction = held ? 1.0f : 0.0f;
	// The edges are used up: a second call for the same key at once gives only 1 or 0. Each key
	// should therefore be consumed in one place per sample.
	button->state &= KEY_HELD;
	return fraction;
}

// Builds the button mask from keys that are held or still carry a press edge, so a short tap can
// count. With reset 0 the edges and the clearing mask stay for the next command; otherwise they
// are used up.
int CInput::ComputeButtonBits(int reset)
{
	int count = 0;
	const ButtonBit *bits = ButtonBits(count);
	int32 result = 0;
	for (int i = 0; i < count; ++i)
	{
		KeyButton *button = bits[i].button;
		if (button->state & (KEY_HELD | KEY_PRESSED))
			result |= bits[i].bit;
		if (reset)
		{
			button->state &= ~KEY_PRESSED;
			// Forced up: its keys stay recorded, so pressing the same key again
			// repeats until that key is released.
			if (bits[i].bit & ButtonClearMask)
				button->state &= ~KEY_HELD;
		}
	}
	// Only these two bits of the HUD's mask pass. They are added before the clearing mask is
	// applied, so a marked bit is removed whichever source set it.
	result |= gHUD.m_iKeyBits & (0x100000 | 0x200000);
	result &= ~ButtonClearMask;
	if (reset)
		ButtonClearMask = 0;
	return result;
}

void CInput::MarkButtonsForClearing(int bits)
{
	// Marks add up until the next ComputeButtonBits with reset applies and forgets them.
	ButtonClearMask |= bits;
}

int CInput::FilterKeyEvent(int down, int keyNumber, const char *binding)
{
	return ActiveClientMode ? ActiveClientMode->HandleKeyInput(down, keyNumber, binding) : 1;
}

float CInput::GetLookSpringValue()
{
	return lookspring.GetFloat();
}



void CInput::OnLevelStart()
{
	CallJournal_Record("CInput::OnLevelStart");
}

// The keyboard turns the engine's view: yaw from the turn keys (unless
// strafing), pitch from the look keys while the mouse does not look.
void CInput::AdjustAngles(float frameTime)
{
	// Degrees are this time multiplied by a speed and a key fraction: 0.01 s at 210 with the key
	// held turns 2.1 degrees, or about 1.41 with in_speed held.
	float speed = frameTime;
	if (in_speed.state & KEY_HELD)
		speed *= cl_anglespeedkey.GetFloat();
	QAngle angles(0.0f, 0.0f, 0.0f);
	if (engine)
		engine->GetViewAngles(angles);
	// While strafing, the turn keys are left unconsumed for ComputeSideMove, which reads them
	// under the opposite condition.
	if (!(in_strafe.state & KEY_HELD))
	{
		angles.y -= speed * cl_yawspeed.GetFloat() * ConsumeKeyState(&in_right);
		angles.y += speed * cl_yawspeed.GetFloat() * ConsumeKeyState(&in_left);
	}
	if (cl_mouselook.GetInt() == 0)
	{
		if (in_klook.state & KEY_HELD)
		{
			if (TheViewRender)
				TheViewRender->EndPitchRecenter();
			angles.x -= speed * cl_pitchspeed.GetFloat() * ConsumeKeyState(&in_forward);
			angles.x += speed * cl_pitchspeed.GetFloat() * ConsumeKeyState(&in_back);
		}
		// Kept in variables because the values are needed twice and a second ConsumeKeyState would
		// no longer see the edges.
		const float up = ConsumeKeyState(&in_lookup);
		const float down = ConsumeKeyState(&in_lookdown);
		angles.x -= speed * cl_pitchspeed.GetFloat() * up;
		angles.x += speed * cl_pitchspeed.GetFloat() * down;
		if ((up != 0.0f || down != 0.0f) && TheViewRender)
			TheViewRender->EndPitchRecenter();
	}
	if (angles.x > cl_pitchdown.GetFloat())
		angles.x = cl_pitchdown.GetFloat();
	if (angles.x < -cl_pitchup.GetFloat())
		angles.x = -cl_pitchup.GetFloat();
	if (angles.z > 50.0f)
		angles.z = 50.0f;
	if (angles.z < -50.0f)
		angles.z = -50.0f;
	if (engine)
		engine->SetViewAngles(angles);
}

void CInput::ComputeSideMove(CUserCmd *cmd)
{
	if (in_strafe.state & KEY_HELD)
	{
		cmd->sidemove += cl_sidespeed.GetFloat() * ConsumeKeyState(&in_right);
		cmd->sidemove -= cl_sidespeed.GetFloat() * ConsumeKeyState(&in_left);
	}
	// Adds to the strafe part, so holding in_strafe, in_right and in_moveright together gives 800
	// at the default speed.
	cmd->sidemove += cl_sidespeed.GetFloat() * ConsumeKeyState(&in_moveright);
	cmd->sidemove -= cl_sidespeed.GetFloat() * ConsumeKeyState(&in_moveleft);
}

void CInput::ComputeUpwardMove(CUserCmd *cmd)
{
	cmd->upmove += cl_upspeed.GetFloat() * ConsumeKeyState(&in_moveup);
	cmd->upmove -= cl_upspeed.GetFloat() * ConsumeKeyState(&in_movedown);
}

void CInput::ComputeForwardMove(CUserCmd *cmd)
{
	// With in_klook held, forward and back are look keys and give no movement.
	if (in_klook.state & KEY_HELD)
		return;
	cmd->forwardmove += cl_forwardspeed.GetFloat() * ConsumeKeyState(&in_forward);
	cmd->forwardmove -= cl_backspeed.GetFloat() * ConsumeKeyState(&in_back);
}

void CInput::BuildCommand(int sequenceNumber, float inputSampleTime, bool active)
{
	const int slot = RingSlot(sequenceNumber);
	if (slot < 0 || !m_pCommands)
		return;
	// The slot still holds an older command. It must be cleared first because the movement steps
	// add to its fields rather than set them.
	CUserCmd *cmd = &m_pCommands[slot];
	*cmd = kClearedCommand;
	cmd->command_number = sequenceNumber;
	cmd->tick_count = gpGlobals ? gpGlobals->m_nTickCount : 0;

	if (active || sv_noclipduringpause.GetInt() != 0)
	{
		AdjustAngles(inputSampleTime);
		ComputeSideMove(cmd);
		ComputeUpwardMove(cmd);
		ComputeForwardMove(cmd);
		if (MouseTurnsView())
			MouseMove(cmd);
		JoystickMove(inputSampleTime, cmd);
	}
	else if (MouseTurnsView())
	{
		// The mouse moved while input was off (a pause, the console): that
		// movement is dropped, so the view does not jump when input returns.
		AccumulateMouse();
		m_flAccumulatedMouseX = 0.0f;
		m_flAccumulatedMouseY = 0.0f;
		CenterCursor();
	}

	// Read only after the steps above, since AdjustAngles puts its turn into the engine's view and
	// not into the command.
	QAngle viewangles(0.0f, 0.0f, 0.0f);
	if (engine)
		engine->GetViewAngles(viewangles);

	// An impulse goes out with one command only, and just its low 8 bits are kept.
	cmd->impulse = static_cast<uint8>(PendingImpulse);
	PendingImpulse = 0;

	if (m_hSelectedWeapon.IsValid() && cl_entitylist)
	{
		if (C_BaseEntity *weapon = cl_entitylist->GetEntityFromHandle(m_hSelectedWeapon))
		{
			cmd->weaponselect = weapon->GetEntityIndex();
			C_BaseCombatWeapon *combatWeapon = dynamic_cast<C_BaseCombatWeapon *>(weapon);
			cmd->weaponsubtype = combatWeapon ? combatWeapon->GetSubType() : 0;
			// Forgotten only once the entity was found; until then the selection stays pending and
			// is tried again with the next command.
			m_hSelectedWeapon.Term();
		}
	}

	// Must come after the movement steps: the reset drops the press edges, and a key just pressed
	// would then count as 1 instead of 0.5.
	cmd->buttons = ComputeButtonBits(1);
	// Stick movement presses no key, so the forward and back bits are taken from the sign of the
	// move.
	if (joystick.GetInt() != 0)
	{
		if (cmd->forwardmove > 0.0f)
			cmd->buttons |= IN_FORWARD;
		else if (cmd->forwardmove < 0.0f)
			cmd->buttons |= IN_BACK;
	}

	// Set before BuildMove so that the client mode can alter the angles; the result is written
	// back so the engine's view agrees with the command.
	cmd->viewangles = viewangles;
	if (ActiveClientMode)
		ActiveClientMode->BuildMove(inputSampleTime, cmd);
	if (engine)
		engine->SetViewAngles(cmd->viewangles);
	m_flPreviousForwardMove = cmd->forwardmove;
	// Depends on the command number alone, so the same number gives the same seed wherever it is
	// computed. The mask keeps it from being negative.
	cmd->random_seed = static_cast<int32>(MD5_SeedFromInt(static_cast<uint32>(sequenceNumber)) & 0x7FFFFFFFu);
	GetBroadcastCamera()->ApplyCommand(cmd);
}

// Updates the view between commands using a throwaway command: the ring, the pending impulse and
// the selected weapon are untouched. The key edges read by the movement steps are still consumed.
void CInput::SampleMouseExtra(float inputSampleTime, bool active)
{
	CUserCmd scratch;
	if (active)
	{
		AdjustAngles(inputSampleTime);
		ComputeSideMove(&scratch);
		ComputeUpwardMove(&scratch);
		ComputeForwardMove(&scratch);
		if (MouseTurnsView())
			MouseMove(&scratch);
		JoystickMove(inputSampleTime, &scratch);
	}
	QAngle viewangles(0.0f, 0.0f, 0.0f);
	if (engine)
		engine->GetViewAngles(viewangles);
	scratch.buttons = ComputeButtonBits(0);
	scratch.viewangles = viewangles;
	if (ActiveClientMode)
		ActiveClientMode->BuildMove(inputSampleTime, &scratch);
	if (engine)
		engine->SetViewAngles(scratch.viewangles);
	if (prediction)
		prediction->SetLocalViewDirection(scratch.viewangles);
}

CUserCmd *CInput::GetCommandBySequence(int sequenceNumber)
{
	const int slot = RingSlot(sequenceNumber);
	// The number check rejects a slot that a later command has taken over.
	if (slot < 0 || !m_pCommands || m_pCommands[slot].command_number != sequenceNumber)
		return nullptr;
	return &m_pCommands[slot];
}

// The reference may point into the ring, so it is good only until that slot is rebuilt or the ring
// is freed.
const CUserCmd &CInput::CommandOrCleared(int sequenceNumber)
{
	const CUserCmd *cmd = GetCommandBySequence(sequenceNumber);
	return cmd ? *cmd : kClearedCommand;
}

bool CInput::WriteCommandDelta(CBitWriter *buffer, int from, int to, bool isNewCommand)
{
	const int startBit = buffer->m_iCurBit;
	// A number without a stored command, such as -1, gives the cleared command as baseline, so the
	// delta then carries everything that differs from it.
	const CUserCmd &fromCommand = CommandOrCleared(from);
	const CUserCmd &toCommand = CommandOrCleared(to);
	WriteUserCmdDelta(buffer, &toCommand, &fromCommand);
	// On overflow the bits already written stay in the buffer; the caller learns of it only
	// through the false result.
	if (buffer->IsOverflowed())
	{
		Warning("WARNING! User command buffer overflow(%i %i), last cmd was %i bits long\n", from, to,
			buffer->m_iCurBit - startBit);
		return false;
	}
	return true;
}

void CInput::EncodeCommand(CBitWriter *buffer, int sequenceNumber)
{
	WriteUserCmdDelta(buffer, &CommandOrCleared(sequenceNumber), &kClearedCommand);
}

void CInput::DecodeCommand(CBitReader *buffer, int sequenceNumber)
{
	const int slot = RingSlot(sequenceNumber);
	if (slot < 0 || !m_pCommands)
	{
		// No slot: the command is read, so that the stream stays in step, and
		// dropped.
		CUserCmd dropped;
		ReadUserCmdDelta(buffer, &dropped, &kClearedCommand);
		return;
	}
	ReadUserCmdDelta(buffer, &m_pCommands[slot], &kClearedCommand);
}

// The last call before a command wins, and null cancels a pending selection. A handle is kept, and
// BuildCommand looks it up when the command is made.
void CInput::SelectWeaponForCommand(C_BaseEntity *weapon)
{
	if (weapon)
		m_hSelectedWeapon = weapon->GetEntityHandle();
	else
		m_hSelectedWeapon.Term();
}
