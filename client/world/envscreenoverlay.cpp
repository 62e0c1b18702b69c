/*
 * Plays a timed sequence of full-screen overlays and switches screen-space effects on request. For
 * overlays, PostDataUpdate starts, stops or redirects the sequence from received values, and
 * RunClientThink moves it on when the shown overlay's time is up. Both paths meet in ShowOverlay,
 * which sets the end time and hands the material to the view renderer, or ends the sequence.
 * BeforeDataUpdate has to run before the new values arrive, since EndSequence compares the old
 * active flag with the new one. The screen effect keeps no such state and acts only on entity
 * messages.
 */
#include "client/world/envscreenoverlay.h"

#include <cstddef>
#include <cstring>

#include "client/core/clientthinklist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/view/iviewrender.h"
#include "client/view/screenspaceeffects.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialsystemhardwareconfig.h"
#include "game/clientclass.h"
#include "tier0/dbg.h"
#include "tier0/icommandline.h"
#include "tier1/appsystems.h"
#include "tier1/bitbuf.h"
#include "tier1/keyvalues.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
#define SCREEN_OVERLAY_OFFSET(field) static_cast<int>(offsetof(C_EnvScreenOverlay, field))
#define SCREEN_EFFECT_OFFSET(field) static_cast<int>(offsetof(C_EnvScreenEffect, field))

ReceiveProp s_ScreenOverlayProps[9];
ReceivePropTable s_ScreenOverlayTable;
ReceiveProp s_ScreenEffectProps[4];
ReceivePropTable s_ScreenEffectTable;

struct ScreenOverlayTables
{
	ScreenOverlayTables()
	{
		ReceiveProp *p = s_ScreenOverlayProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		// Each array is described by a prop for its first element, directly followed by the array
		// prop with the element count and stride. The name stride is the full 255-byte row, so it
		// must stay equal to the row length of m_iszOverlayNames.
		MakeReceivePropString(p[n++], "m_iszOverlayNames[0]", SCREEN_OVERLAY_OFFSET(m_iszOverlayNames),
			SCREEN_OVERLAY_NAME_LENGTH);
		MakeReceivePropArray(p[n++], MAX_SCREEN_OVERLAYS, SCREEN_OVERLAY_NAME_LENGTH, "m_iszOverlayNames");
		MakeReceivePropFloatDefault(p[n++], "m_flOverlayTimes[0]", SCREEN_OVERLAY_OFFSET(m_flOverlayTimes), 4);
		MakeReceivePropArray(p[n++], MAX_SCREEN_OVERLAYS, static_cast<int>(sizeof(float)), "m_flOverlayTimes");
		MakeReceivePropFloatDefault(p[n++], "m_flStartTime", SCREEN_OVERLAY_OFFSET(m_flStartTime), 4);
		MakeReceivePropIntegerDefault(p[n++], "m_iDesiredOverlay", SCREEN_OVERLAY_OFFSET(m_iDesiredOverlay), 4);
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bIsActive", SCREEN_OVERLAY_OFFSET(m_bIsActive));
		// The placeholder in entry 0 is left out, so eight of the nine entries are passed on; the
		// effect table below likewise passes three of four.
		s_ScreenOverlayTable.Setup(p + 1, n - 1, "DT_EnvScreenOverlay");

		p = s_ScreenEffectProps;
		n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropFloatDefault(p[n++], "m_flDuration", SCREEN_EFFECT_OFFSET(m_flDuration), 4);
		MakeReceivePropIntegerDefault(p[n++], "m_nType", SCREEN_EFFECT_OFFSET(m_nType), 4);
		s_ScreenEffectTable.Setup(p + 1, n - 1, "DT_EnvScreenEffect");
	}
} s_ScreenOverlayTables;

CClientClassRecord s_ScreenOverlayClass("CEnvScreenOverlay", CreateNetworkedEntityOf<C_EnvScreenOverlay>, nullptr,
	&s_ScreenOverlayTable);
CClientClassRecord s_ScreenEffectClass("CEnvScreenEffect", CreateNetworkedEntityOf<C_EnvScreenEffect>, nullptr,
	&s_ScreenEffectTable);

float OverlayNow()
{
	return gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}

// Null without a material system; ShowOverlay treats that like an error material.
IMaterial *FindOverlayMaterial(const char *name, bool complain)
{
	return g_pActiveMaterialSystem ? g_pActiveMaterialSystem->FindMaterial(name, "ClientEffect textures", complain,
										 nullptr)
								   : nullptr;
}

// Answers 0 without a hardware config, which keeps the "episodic_intro" branches from running.
int DirectXLevel()
{
	return g_pMaterialSystemHardwareConfig ? g_pMaterialSystemHardwareConfig->GetDXSupportLevel() : 0;
}
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_EnvScreenOverlay, s_ScreenOverlayClass, s_ScreenOverlayTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_EnvScreenEffect, s_ScreenEffectClass, s_ScreenEffectTable)

void C_EnvScreenOverlay::BeforeDataUpdate(int updateType)
{
	BaseClass::BeforeDataUpdate(updateType);
	m_bActiveBeforeUpdate = m_bIsActive;
}

void C_EnvScreenOverlay::PostDataUpdate(int updateType)
{
	BaseClass::PostDataUpdate(updateType);
	// Every received name ends within its buffer.
	for (char *name : m_iszOverlayNames)
		name[SCREEN_OVERLAY_NAME_LENGTH - 1] = '\0';
	// Requiring that no overlay material is set keeps later updates from restarting a sequence
	// already on screen. It also means an overlay set from elsewhere holds this one back.
	if (m_bIsActive && m_flStartTime > 0.0f && TheViewRender && !TheViewRender->GetScreenOverlayMaterial())
		BeginSequence();
	if (m_flStartTime == -1.0f)
		EndSequence();
	FollowDesiredOverlay();
	if (updateType == DATA_UPDATE_CREATED && CommandLine_Tier0()->FindParm("-makereslists"))
	{
		// Looks up every named overlay at creation, including those the sequence may never reach;
		// the results are not kept.
		for (const char *name : m_iszOverlayNames)
			if (name[0])
				FindOverlayMaterial(name, false);
	}
}

void C_EnvScreenOverlay::FollowDesiredOverlay()
{
	// Acts only on a change of the desired index, so repeated updates with the same index do not
	// restart the shown overlay's time.
	if (m_iDesiredOverlay == m_iLastDesiredOverlay)
		return;
	m_iLastDesiredOverlay = m_iDesiredOverlay;
	m_iShownOverlay = m_iDesiredOverlay;
	ShowOverlay();
}

void C_EnvScreenOverlay::BeginSequence()
{
	m_iShownOverlay = 0;
	m_flShownOverlayEnd = 0.0f;
	m_iLastDesiredOverlay = 0;
	// Thinking is scheduled before ShowOverlay, because ShowOverlay may end the sequence and
	// cancel it; the other order would switch it back on.
	ScheduleClientThink(CLIENT_THINK_ALWAYS);
	ShowOverlay();
	// The last desired index was just reset to 0, so a desired index of 3 replaces overlay 0 at
	// once, while 0 leaves it as shown.
	FollowDesiredOverlay();
}

void C_EnvScreenOverlay::EndSequence()
{
	ScheduleClientThink(CLIENT_THINK_NEVER);
	// Clears the view only if the latest update turned m_bIsActive from true to false.
	if (m_bActiveBeforeUpdate && !m_bIsActive && TheViewRender)
		TheViewRender->SetScreenOverlayMaterial(nullptr);
}

void C_EnvScreenOverlay::ShowOverlay()
{
	// An index from the server outside the ten names shows nothing.
	if (m_iShownOverlay < 0 || m_iShownOverlay >= MAX_SCREEN_OVERLAYS || !m_iszOverlayNames[m_iShownOverlay][0])
	{
		// A zero start time fails the "greater than 0" test in PostDataUpdate, so the finished
		// sequence does not begin again until the server sends a new time.
		m_flStartTime = 0.0f;
		EndSequence();
		return;
	}
	const float time = m_flOverlayTimes[m_iShownOverlay];
	// A time of 2 shown at 10.0 ends at 12.0. The value -1 is kept as a marker instead of being
	// added to the clock.
	m_flShownOverlayEnd = time == -1.0f ? -1.0f : OverlayNow() + time;
	const char *name = m_iszOverlayNames[m_iShownOverlay];
	IMaterial *material = FindOverlayMaterial(name, false);
	if (!material || material->IsErrorMaterial())
	{
		Warning("env_screenoverlay couldn't find overlay %s.\n", name);
		EndSequence();
		return;
	}
	if (TheViewRender)
		TheViewRender->SetScreenOverlayMaterial(material);
}

void C_EnvScreenOverlay::RunClientThink()
{
	// At exactly the end time the overlay still stays; the first later think moves on. After index
	// 9 the step gives 10, which ShowOverlay rejects, ending the sequence.
	if (m_flShownOverlayEnd == -1.0f || m_flShownOverlayEnd >= OverlayNow())
		return;
	++m_iShownOverlay;
	ShowOverlay();
}

void C_EnvScreenEffect::ReceiveEntityMessage(int classID, CBitReader &message)
{
	if (!GetNetworkClass() || classID != GetNetworkClass()->m_ClassID)
	{
		BaseClass::ReceiveEntityMessage(classID, message);
		return;
	}
	const int kind = message.ReadByte();
	// Checked before the byte is used, so an empty message is not mistaken for a start.
	if (message.IsOverflowed() || !g_pScreenSpaceEffects)
		return;
	if (kind == 0)
	{
		// Allocated before the type is known, so the Destroy below runs for every type, including
		// those that start nothing. The effect must take its values during SetEffectParams, as the
		// keys do not outlive this branch.
		KeyValues *keys = new KeyValues("keys");
		if (m_nType == 1 && DirectXLevel() >= 80)
		{
			keys->WriteFloat("duration", m_flDuration);
			keys->WriteInt("fadeout", 0);
			g_pScreenSpaceEffects->SetEffectParams("episodic_intro", keys);
			g_pScreenSpaceEffects->EnableEffect("episodic_intro");
		}
		else if (m_nType == 0)
		{
			keys->WriteFloat("duration", m_flDuration);
			g_pScreenSpaceEffects->SetEffectParams("episodic_stun", keys);
			g_pScreenSpaceEffects->EnableEffect("episodic_stun");
		}
		keys->Destroy();
	}
	else if (kind == 1)
	{
		// Stopping type 1 sends the duration again with "fadeout" at 1 and does not disable the
		// effect here, whereas type 0 is disabled directly.
		if (m_nType == 1 && DirectXLevel() >= 80)
		{
			KeyValues *keys = new KeyValues("keys");
			keys->WriteFloat("duration", m_flDuration);
			keys->WriteInt("fadeout", 1);
			g_pScreenSpaceEffects->SetEffectParams("episodic_intro", keys);
			keys->Destroy();
		}
		else if (m_nType == 0)
			g_pScreenSpaceEffects->DisableEffect("episodic_stun");
	}
}
