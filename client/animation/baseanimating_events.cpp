// C_BaseAnimating's animation events and muzzle flashes: the client events
// of the current sequence fire as the cycle passes them (a wrapped looping
// cycle fires the end of the cycle first, then its start), and a change of
// the networked muzzle-flash counter lights the muzzle once however often it
// changed between two frames.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/animation/baseanimating.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/clienteffects.h"
#include "client/effects/effectprecache.h"
#include "client/effects/itempents.h"
#include "client/effects/tempents.h"
#include "client/physics/clientphysics.h"
#include "client/view/viewrender.h"
#include "engine/contents.h"
#include "engine/iefx.h"
#include "engine/ienginesound.h"
#include "engine/ienginetrace.h"
#include "engine/isoundemittersystem.h"
#include "engine/iphysicssurfaceprops.h"
#include "engine/ivrenderview.h"
#include "engine/studio.h"
#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/recipientfilter.h"
#include "game_shared/util/traces.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

namespace
{
// The fire sprite animated models show is held from the effects' precache
// until their release.
const char *const kBaseAnimatingMaterials[] = {"sprites/fire", nullptr};
CClientEffectMaterials s_PrecacheBaseAnimating(kBaseAnimatingMaterials);

// Squared distance from the view within which shells are ejected (256 units).
const float SHELL_EJECT_DISTANCE_SQR = 65536.0f;
// Squared horizontal speed above which footsteps are running ones (150 u/s).
const float RUN_FOOTSTEP_SPEED_SQR = 22500.0f;

// A named event is judged by the client bit in its type and its number is not looked at; an
// unnamed one is judged by its number alone.
bool IsClientEvent(const StudioEvent &event)
{
	if (event.m_nType & AE_TYPE_NAMED)
		return (event.m_nType & AE_TYPE_CLIENT) != 0;
	return event.m_nEvent >= AE_CLIENT_FIRST;
}

// Column 0 of the rotation matrix is the direction the angles face. OnAnimEvent uses it as the
// normal of dispatched effects and as the direction of sparks.
Vector ForwardOf(const QAngle &angles)
{
	Matrix3x4 matrix;
	AnglesToMatrix3x4(angles, matrix);
	Vector forward;
	Matrix3x4ColumnToVector(matrix, 0, forward);
	return forward;
}

// Effect data names its entity by the handle packed into an int, so the handle's bits are passed
// on unchanged.
int HandleValue(const CBaseHandle &handle)
{
	return static_cast<int>(handle.ToInt());
}
} // namespace

// ---------------------------------------------------------------------------
// Firing.

void C_BaseAnimating::FireSequenceEvents(StudioModelHeader *model)
{
	if (!model || m_nSequence == -1)
		return;
	// An entity without a render handle fires nothing unless it is a view model. This return also
	// comes before the flash counter is read, so a change that arrives meanwhile stays pending
	// until a later call gets past it.
	if (m_hRender == INVALID_LIST_HANDLE && !IsViewModelEntity())
		return;
	// Only a difference from the handled value counts, not its size: going from 1 to 3 gives one
	// flash. The check stands ahead of the sequence and event checks, so a sequence without events
	// can still flash.
	if (m_nMuzzleFlashParity != m_nHandledMuzzleFlashParity)
	{
		m_nHandledMuzzleFlashParity = m_nMuzzleFlashParity;
		MuzzleFlashLight();
	}
	// A received sequence the model does not have fires nothing.
	if (m_nSequence < 0 || m_nSequence >= model->SequenceCount())
		return;
	StudioSequenceDesc &desc = model->SequenceDescAt(m_nSequence);
	if (desc.m_nEventCount == 0)
		return;
	StudioEvent *events = SequenceEvents(&desc);
	if (!events)
		return;

	// A changed reset counter or a different sequence restarts event tracking. The cycle is then
	// taken as 0 and the last one as -0.01, so this call fires just the events at the very start,
	// and the next call covers the range from 0 up to the real cycle.
	float cycle = m_flCycle;
	bool reset = false;
	if (m_nResetEventsParity != m_nHandledResetEventsParity)
	{
		m_nHandledResetEventsParity = m_nResetEventsParity;
		reset = true;
	}
	if (m_nEventsSequence != m_nSequence)
		reset = true;
	if (reset)
	{
		m_nEventsSequence = m_nSequence;
		// Slightly below zero, because the tests below want an event's cycle to be strictly
		// greater than the last one; with 0 here an event at cycle 0 would be missed.
		m_flLastEventCycle = -0.01f;
		cycle = 0.0f;
	}
	float last = m_flLastEventCycle;
	if (cycle == last)
		return;
	const Vector origin = GetAbsoluteOrigin();
	const QAngle angles = GetAbsoluteAngles();
	// A cycle that went back by more than half is a loop; a smaller step back is a correction.
	// From 0.9 to 0.1 is a loop, while from 0.6 to 0.5 fires nothing and leaves the last cycle at
	// 0.6, so events already fired do not fire again as the cycle climbs back.
	if (cycle < last)
	{
		if (last - cycle <= 0.5f)
			return;
		// The sequence looped: the end of the cycle first.
		for (int i = 0; i < desc.m_nEventCount; ++i)
		{
			if (IsClientEvent(events[i]) && events[i].m_flCycle > last)
				OnAnimEvent(origin, angles, events[i].m_nEvent, events[i].m_szOptions);
		}
		last = -0.01f;
	}
	// The range is open at the last cycle and closed at the current one, so consecutive calls
	// share no event: one at 0.5 fires in the call that reaches 0.5 and not in the next.
	for (int i = 0; i < desc.m_nEventCount; ++i)
	{
		if (IsClientEvent(events[i]) && events[i].m_flCycle > last && events[i].m_flCycle <= cycle)
			OnAnimEvent(origin, angles, events[i].m_nEvent, events[i].m_szOptions);
	}
	m_flLastEventCycle = cycle;
}

// ---------------------------------------------------------------------------
// Handling.

void C_BaseAnimating::OnAnimEvent(const Vector &origin, const QAngle &angles, int event, const char *options)
{
	const char *text = options ? options : "";
	const int attachments = m_AttachmentPlacements.Count();

	// Muzzle flashes on attachments 1 to 4, first and third person.
	if (event >= 5001 && event <= 5033 && (event % 10 == 1 || event % 10 == 3))
	{
		// The tens give the attachment and the last digit the view: 5013 gives 12 / 10 + 1 = 2,
		// and its 3 means third person; 5031 gives attachment 4 in first person.
		const int attachment = (event - 5001) / 10 + 1;
		const bool firstPerson = event % 10 == 1;
		Vector at;
		QAngle facing;
		if (attachments > attachment - 1 && GetAttachmentPlacement(attachment, at, facing))
		{
			// The flash belongs to the view entity: the local player.
			C_BaseEntity *viewEntity = GetLocalPlayerEntity();
			if (g_pTempEntityManager)
				g_pTempEntityManager->MuzzleFlashAt(at, facing, atoi(text),
					viewEntity ? viewEntity->GetRefEHandle() : CBaseHandle(), firstPerson);
		}
		return;
	}
	// Effects on attachments 1 to 10.
	if (event >= 9001 && event <= 9091 && (event - 9001) % 10 == 0)
	{
		// Steps of ten give the attachment, so 9021 is 20 / 10 + 1 = 3. The options text is the
		// name of the effect.
		const int attachment = (event - 9001) / 10 + 1;
		Vector at;
		QAngle facing;
		if (attachments >= attachment && GetAttachmentPlacement(attachment, at, facing))
		{
			CEffectParams data;
			data.m_vOrigin = at;
			data.m_vAngles = facing;
			data.m_vNormal = ForwardOf(facing);
			data.m_hEntity = HandleValue(GetRefEHandle());
			data.m_nAttachmentIndex = attachment;
			DispatchEffectToPAS(text, data);
		}
		return;
	}

	switch (event)
	{
	case 15: // a sound for the local player, from the first attachment
	case 5004:
	{
		CLocalPlayerFilter filter;
		Vector at;
		QAngle facing;
		// Without a usable first attachment, event 15 falls back to the entity's origin, while
		// 5004 passes no position at all.
		const bool placed = attachments > 0 && GetAttachmentPlacement(1, at, facing);
		const Vector *from = placed ? &at : (event == 15 ? &origin : nullptr);
		EmitSound(filter, m_nEntityIndex, text, from);
		break;
	}
	case 17: // stops the named sound on the entity
	{
		// The event holds a script name, but stopping needs the channel and the sound name the
		// script resolves to, so the script is looked up first.
		SoundScriptParams script;
		if (enginesound && soundemitterbase && text[0] &&
			soundemitterbase->GetParametersForSound(text, script, GENDER_NONE))
			enginesound->StopSound(m_nEntityIndex, script.m_nChannel, script.m_szSoundName);
		break;
	}
	case 20:
	{
		// The widths of 31 leave room for the terminator in each 32-byte buffer. The buffers start
		// zeroed, so a word missing from the options reads as empty and atoi turns it into 0.
		char name[32] = {}, number[32] = {}, flags[32] = {};
		sscanf(text, "%31s %31s %31s", name, number, flags);
		const int attachment = atoi(number);
		Vector at;
		QAngle facing;
		if (attachment != -1 && attachment <= attachments && GetAttachmentPlacement(attachment, at, facing))
		{
			CEffectParams data;
			data.m_vOrigin = at;
			data.m_vAngles = facing;
			data.m_vNormal = ForwardOf(facing);
			data.m_hEntity = HandleValue(GetRefEHandle());
			data.m_fFlags = atoi(flags);
			data.m_nAttachmentIndex = attachment + 1;
			DispatchEffectToPAS(name, data);
		}
		break;
	}
	case 21:
		ParseMuzzleFlashType(text, true);
		break;
	case 22:
		ParseMuzzleFlashType(text, false);
		break;
	case 5002:
	{
		Vector at;
		QAngle facing;
		if (GetAttachmentPlacement(1, at, facing))
		{
			const Vector forward = ForwardOf(facing);
			g_pClientEffects->Sparks(at, atoi(text), 1, &forward);
		}
		break;
	}
	case 6001:
	{
		if (attachments == 0)
			break;
		// Squared lengths are compared to spare a square root. An offset of (200, 150, 50) gives
		// 40000 + 22500 + 2500 = 65000, just inside the limit, so the shell is ejected.
		const Vector view = PrimaryViewOrigin() - GetAbsoluteOrigin();
		if (view.x * view.x + view.y * view.y + view.z * view.z >= SHELL_EJECT_DISTANCE_SQR)
			break;
		Vector at;
		QAngle facing;
		if (GetAttachmentPlacement(2, at, facing) && g_pTempEntityManager)
			g_pTempEntityManager->EjectShell(at, facing, GetAbsoluteAngles(), atoi(text));
		break;
	}
	case 6004:
	case 6005:
		PlayFootstep(text, event == 6004);
		break;
	case 6006:
	case 6007:
		PlaySurfaceFootstep(event == 6006, 0.5f);
		break;
	case 6008:
	case 6009:
		PlaySurfaceFootstep(event == 6008, 1.0f);
		break;
	default:
		break;
	}
}

void C_BaseAnimating::PlayFootstep(const char *options, bool left)
{
	const char *prefix = options && options[0] ? options : "DID_EzeruvuD";
	const Vector velocity = EstimatedVelocity();
	// Vertical speed is left out, so falling does not turn a walk into a run. A velocity of (120,
	// 100) gives 14400 + 10000 = 24400 and counts as running.
	const bool running = velocity.x * velocity.x + velocity.y * velocity.y > RUN_FOOTSTEP_SPEED_SQR;
	char sound[256];
	snprintf(sound, sizeof(sound), "%s.%s%s", prefix, running ? "RunFootstep" : "Footstep", left ? "Left" : "Right");
	CPASAttenuationFilter filter(this, 0.0f);
	EmitSound(filter, m_nEntityIndex, sound);
}

// Finds the surface under the foot by tracing 48 units down from the foot's attachment, ignoring
// the entity itself, and plays that surface's left or right step sound. Nothing plays when the
// trace hits nothing or the surface has no such sound.
void C_BaseAnimating::PlaySurfaceFootstep(bool left, float volume)
{
	StudioModelHeader *model = StudioHeader();
	if (!model)
		return;
	Vector foot;
	QAngle facing;
	GetAttachmentPlacement(FindAttachment(left ? "LeftFoot" : "RightFoot"), foot, facing);
	CTraceResult trace;
	UTIL_TraceLineIgnore(foot, foot - Vector(0, 0, 48), MASK_SHOT_HULL, this, COLLISION_GROUP_NONE, &trace);
	if (trace.m_flFraction >= 1.0f || !trace.m_pEnt || !physprops)
		return;
	const SurfaceSoundData *sounds = physprops->GetSurfaceSounds(trace.m_Surface.m_nSurfaceProps);
	if (!sounds)
		return;
	const char *name = sounds->names[left ? SURFACE_SOUND_STEP_LEFT : SURFACE_SOUND_STEP_RIGHT];
	if (!name || !name[0])
		return;
	EmitSoundParams params;
	params.m_pSoundName = name;
	params.m_flVolume = volume;
	params.m_bWarnOnDirectWaveReference = true;
	CPASAttenuationFilter filter(this, 0.0f);
	EmitSound(filter, m_nEntityIndex, params);
}

Vector C_BaseAnimating::EstimatedVelocity()
{
	// From the two newest origin samples when they are apart in time.
	if (m_iv_vecOrigin.GetSampleCount() >= 2)
	{
		// Sample 0 is the newest. Samples 0.1 s apart and 15 units away from each other give 150
		// units per second; equal times would divide by zero, so they fall through to the entity's
		// own velocity.
		const float dt = m_iv_vecOrigin.GetSampleTime(0) - m_iv_vecOrigin.GetSampleTime(1);
		if (dt > 0.0f)
			return (m_iv_vecOrigin.GetSampleValue(0) - m_iv_vecOrigin.GetSampleValue(1)) * (1.0f / dt);
	}
	return CurrentAbsVelocity();
}

// ---------------------------------------------------------------------------
// Muzzle flashes.

void C_BaseAnimating::TriggerMuzzleFlash()
{
	// The counter runs 0, 1, 2, 3 and back to 0. FireSequenceEvents notices the new value and
	// lights the flash.
	m_nMuzzleFlashParity = static_cast<unsigned char>((m_nMuzzleFlashParity + 1) & 3);
}

void C_BaseAnimating::MuzzleFlashLight()
{
	if (muzzleflash_light.GetInt() == 0 || m_AttachmentPlacements.Count() == 0 || !effects)
		return;
	Vector at;
	QAngle facing;
	GetAttachmentPlacement(1, at, facing);
	DynamicLight *light = effects->AllocateDynamicLight(0x40000000 + m_nEntityIndex);
	if (!light)
		return;
	light->m_vecOrigin = at;
	light->m_flRadius = static_cast<float>(random_stream ? random_stream->RandomInt(32, 64) : 32);
	// The decay matches the lifetime set below: a radius of 48 shrinks by 960 per second, which is
	// 48 in 0.05 s.
	light->m_flDecay = 20.0f * light->m_flRadius;
	light->m_Red = 255;
	light->m_Green = 192;
	light->m_Blue = 64;
	light->m_Exponent = 5;
	light->m_flDie = Now() + 0.05f;
}

// The options hold a weapon type and an attachment name. An unknown type is still shown, as type
// 0, but an unknown attachment gives no flash and returns false.
bool C_BaseAnimating::ParseMuzzleFlashType(const char *options, bool firstPerson)
{
	char name[32] = {}, attachmentName[32] = {};
	if (options)
		sscanf(options, "%31s %31s", name, attachmentName);
	static const struct
	{
		const char *m_pName;
		int m_nType;
	} kTypes[] = {{"COMBINE", 5}, {"SMG1", 2}, {"PISTOL", 4}, {"SHOTGUN", 1}, {"357", 6}, {"RPG", 7}};
	int type = 0;
	for (const auto &known : kTypes)
	{
		if (V_CompareNoCase(name, known.m_pName) == 0)
			type = known.m_nType;
	}
	const int attachment = FindAttachment(attachmentName);
	if (attachment < 1)
		return false;
	if (g_pTempEntityManager)
		g_pTempEntityManager->MuzzleFlashOnAttachment(type, GetRefEHandle(), attachment, firstPerson);
	return true;
}
