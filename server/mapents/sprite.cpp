/*
 * Spawns and drives networked sprite entities on the server, and sets up the small point entity
 * that marks a spotlight beam's end. InitSprite stores the model name and origin and then spawns;
 * spawning loads the model, counts its frames and shows or hides the sprite. After that one think
 * slot does the timed work: showing, expanding and fading each install their own think function in
 * it, so the latest one replaces the one before. The thinks measure elapsed time from
 * m_flLastTime. The sprite's setters report a networked field before writing it, and only when the
 * value differs.
 */
#include "server/mapents/sprite.h"

#include <algorithm>
#include <cmath>

#include "engine/imodelinfo.h"
#include "game_shared/core/gamestringpool.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/mapentities.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/entityutils.h"
#include "server/effects/utileffects.h"
#include "server/player/baseviewmodel.h"
#include "tier0/dbg.h"

REGISTER_ENTITY_FACTORY(env_sprite, CSprite);
REGISTER_ENTITY_FACTORY(env_glow, CSprite);
REGISTER_ENTITY_FACTORY(spotlight_end, CSpotlightEnd);

#define SPRITE_OFFSET(field) static_cast<int>(offsetof(CSprite, field))

// The ranges here bound what a client can receive. The frame gets 20 bits over 0..256, a step of
// about 0.00024, so slow animation still moves smoothly, while the scale has only 8 bits over
// 0..64, a step of about 0.25. Brightness is unsigned in 8 bits, so it must stay within 0..255.
BEGIN_SEND_TABLE(DT_Sprite)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropEntityHandle("m_hAttachedToEntity", SPRITE_OFFSET(m_hAttachedToEntity)),
	MakeSendPropInteger("m_nAttachment", SPRITE_OFFSET(m_nAttachment), 4, 8),
	MakeSendPropFloat("m_flScaleTime", SPRITE_OFFSET(m_flScaleTime), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flSpriteScale", SPRITE_OFFSET(m_flSpriteScale), 4, 8, SPROP_ROUNDUP, 0.0f, MAX_SPRITE_SCALE),
	MakeSendPropFloat("m_flGlowProxySize", SPRITE_OFFSET(m_flGlowProxySize), 4, 6, SPROP_ROUNDUP, 0.0f, 64.0f),
	MakeSendPropFloat("m_flHDRColorScale", SPRITE_OFFSET(m_flHDRColorScale), 4, 0, SPROP_NOSCALE, 0.0f, 100.0f),
	MakeSendPropFloat("m_flSpriteFramerate", SPRITE_OFFSET(m_flSpriteFramerate), 4, 8, SPROP_ROUNDUP, 0.0f, 60.0f),
	MakeSendPropFloat("m_flFrame", SPRITE_OFFSET(m_flFrame), 4, 20, SPROP_ROUNDDOWN, 0.0f, 256.0f),
	MakeSendPropFloat("m_flBrightnessTime", SPRITE_OFFSET(m_flBrightnessTime), 4, 0, SPROP_NOSCALE),
	MakeSendPropInteger("m_nBrightness", SPRITE_OFFSET(m_nBrightness), 4, 8, SPROP_UNSIGNED),
	MakeSendPropBool("m_bWorldSpaceScale", SPRITE_OFFSET(m_bWorldSpaceScale), 1),
END_SEND_TABLE(DT_Sprite)

IMPLEMENT_SERVER_CLASS_RECORD(CSprite, DT_Sprite)

#define SPOTLIGHT_END_OFFSET(field) static_cast<int>(offsetof(CSpotlightEnd, field))

BEGIN_SEND_TABLE(DT_SpotlightEnd)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropFloat("m_flLightScale", SPOTLIGHT_END_OFFSET(m_flLightScale), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_Radius", SPOTLIGHT_END_OFFSET(m_Radius), 4, 0, SPROP_NOSCALE),
END_SEND_TABLE(DT_SpotlightEnd)

IMPLEMENT_SERVER_CLASS_RECORD(CSpotlightEnd, DT_SpotlightEnd)

BEGIN_DATADESC(CSprite)
	DEFINE_FIELD(m_hAttachedToEntity, FIELD_EHANDLE),
	DEFINE_FIELD(m_nAttachment, FIELD_INTEGER),
	DEFINE_KEYFIELD(m_flSpriteFramerate, FIELD_FLOAT, "framerate"),
	DEFINE_KEYFIELD(m_flFrame, FIELD_FLOAT, "frame"),
	DEFINE_FIELD(m_flDieTime, FIELD_TIME),
	DEFINE_FIELD(m_nBrightness, FIELD_INTEGER),
	DEFINE_FIELD(m_flBrightnessTime, FIELD_FLOAT),
	DEFINE_KEYFIELD(m_flSpriteScale, FIELD_FLOAT, "scale"),
	DEFINE_INPUT(m_flSpriteScale, FIELD_FLOAT, "SetScale"),
	DEFINE_FIELD(m_flScaleTime, FIELD_FLOAT),
	DEFINE_FIELD(m_bWorldSpaceScale, FIELD_BOOLEAN),
	DEFINE_KEYFIELD(m_flGlowProxySize, FIELD_FLOAT, "GlowProxySize"),
	DEFINE_KEYFIELD(m_flHDRColorScale, FIELD_FLOAT, "HDRColorScale"),
	DEFINE_FIELD(m_flLastTime, FIELD_TIME),
	DEFINE_FIELD(m_flMaxFrame, FIELD_FLOAT),
	DEFINE_FIELD(m_flStartScale, FIELD_FLOAT),
	DEFINE_FIELD(m_flDestScale, FIELD_FLOAT),
	DEFINE_FIELD(m_flScaleTimeStart, FIELD_TIME),
	DEFINE_FIELD(m_nStartBrightness, FIELD_INTEGER),
	DEFINE_FIELD(m_nDestBrightness, FIELD_INTEGER),
	DEFINE_FIELD(m_flBrightnessTimeStart, FIELD_TIME),
	DEFINE_FUNCTION(AnimateThink),
	DEFINE_FUNCTION(ExpandThink),
	DEFINE_FUNCTION(AnimateUntilDead),
	DEFINE_FUNCTION(BeginFadeOutThink),
	DEFINE_INPUTFUNC(FIELD_VOID, "ShowSprite", InputShowSprite),
	DEFINE_INPUTFUNC(FIELD_VOID, "HideSprite", InputHideSprite),
	DEFINE_INPUTFUNC(FIELD_VOID, "ToggleSprite", InputToggleSprite),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "ColorRedValue", InputColorRedValue),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "ColorGreenValue", InputColorGreenValue),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "ColorBlueValue", InputColorBlueValue),
END_DATADESC()

BEGIN_DATADESC(CSpotlightEnd)
	DEFINE_FIELD(m_flLightScale, FIELD_FLOAT),
	DEFINE_FIELD(m_Radius, FIELD_FLOAT),
	DEFINE_FIELD(m_vSpotlightDir, FIELD_VECTOR),
	DEFINE_FIELD(m_vSpotlightOrg, FIELD_POSITION_VECTOR),
END_DATADESC()

CSprite::CSprite()
{
	m_hAttachedToEntity = nullptr;
}

CServerClassRecord *CSprite::GetNetworkClass()
{
	return &g_CSprite_ServerClass;
}

CServerClassRecord *CSpotlightEnd::GetNetworkClass()
{
	return &g_CSpotlightEnd_ServerClass;
}

// ---------------------------------------------------------------------------
// Creation and spawn.

namespace
{
// A made "env_sprite" set up as a sprite of the model at the point; none
// (with a warning, the entity removed) when it is of another class.
CSprite *SetUpCreatedSprite(CBaseEntity *entity, const char *spriteName, const Vector &origin, bool animate)
{
	// The cast of a null entity is null too, so a failed creation takes the same warning path;
	// that is why the removal below tests the entity first.
	CSprite *sprite = dynamic_cast<CSprite *>(entity);
	if (!sprite)
	{
		Warning("classname %s used to create wrong class type\n", "env_sprite");
		if (entity)
			UTIL_RemoveEntity(entity);
		return nullptr;
	}
	// InitSprite runs the spawn, which sets MOVETYPE_NONE. The move kind is therefore set after
	// it; set earlier, MOVETYPE_NOCLIP would be overwritten.
	sprite->InitSprite(spriteName, origin);
	sprite->CollisionProp()->SetSolidKind(SOLID_NONE);
	UTIL_SetEntitySize(sprite, Vector(0, 0, 0), Vector(0, 0, 0));
	sprite->SetMoveKind(MOVETYPE_NOCLIP);
	if (animate)
		sprite->ShowSprite();
	return sprite;
}
} // namespace

CSprite *CSprite::CreateSprite(const char *spriteName, const Vector &origin, bool animate)
{
	return SetUpCreatedSprite(CreateEntityByName("env_sprite"), spriteName, origin, animate);
}

CSprite *CSprite::CreatePredictedSprite(const char *module, int line, const char *spriteName, const Vector &origin,
	bool animate)
{
	// A failed prediction returns here quietly. Passed on to the helper, the null would print the
	// wrong-class warning.
	CBaseEntity *entity = CreatePredicted("env_sprite", module, line, false);
	if (!entity)
		return nullptr;
	return SetUpCreatedSprite(entity, spriteName, origin, animate);
}

void CSprite::InitSprite(const char *spriteName, const Vector &origin)
{
	// The name is pooled: a caller's buffer need not outlive the sprite.
	m_ModelName = spriteName && *spriteName ? MakePooledString(spriteName) : nullptr;
	// The name above and the origin must both be in place before SpawnEntity, which precaches and
	// assigns whatever m_ModelName holds at that moment.
	RefreshTransmitState();
	AssignLocalOrigin(origin);
	SpawnEntity();
}

void CSprite::PrecacheAssets()
{
	if (m_ModelName && *m_ModelName)
		PrecacheModelFile(m_ModelName);
}

void CSprite::SpawnEntity()
{
	CollisionProp()->SetSolidKind(SOLID_NONE);
	SetMoveKind(MOVETYPE_NONE);
	SetFrame(0.0f);
	PrecacheAssets();
	AssignModel(m_ModelName ? m_ModelName : "");
	// Hands the surrounding bounds over to game code, so they come from ComputeWorldBounds and
	// follow the scale instead of a fixed collision box.
	CollisionProp()->ChangeSurroundingBoundsKind(USE_GAME_CODE);

	const EngineModel *model = ModelHandle();
	const int frames = modelinfo && model ? modelinfo->GetModelFrameCount(model) : 1;
	// This is the index of the last frame, not the count: a model of 8 frames gives 7, and a
	// missing model counts as one frame and gives 0. It has to be known before ShowSprite below,
	// which reads it to decide whether to animate.
	m_flMaxFrame = static_cast<float>(frames - 1);
	AddEffectFlags(EF_NOSHADOW | EF_NORECEIVESHADOW);

	// A sprite without a name starts shown, since no input could address it by name to show it
	// later. A named one starts hidden unless SF_SPRITE_STARTON is set.
	if (!m_iName || !*m_iName || (m_spawnflags & SF_SPRITE_STARTON))
		ShowSprite();
	else
		HideSprite();

	// A map editor sets only a sprite's yaw: it is the roll that turns it.
	const QAngle &angles = GetLocalAngles();
	// Angles (0, 90, 0) become (0, 0, 90). A roll that is already set wins, and the angles are
	// then left as they are.
	if (angles.y != 0.0f && angles.z == 0.0f)
		AssignLocalAngles(QAngle(angles.x, 0.0f, angles.y));

	// A scale of 100 is reported and becomes 64, and -1 becomes 0. The limit is applied at spawn;
	// ApplySpriteScale does not repeat it, so its callers have to stay in range themselves.
	if (m_flSpriteScale < 0.0f || m_flSpriteScale > MAX_SPRITE_SCALE)
	{
		DevMsg("LEVEL DESIGN ERROR: Sprite %s with bad scale %f [0..%f]\n", GetDebugLabel(this),
			static_cast<double>(m_flSpriteScale), static_cast<double>(MAX_SPRITE_SCALE));
		m_flSpriteScale = std::clamp(m_flSpriteScale, 0.0f, MAX_SPRITE_SCALE);
	}
	// The starting brightness is the alpha of the render colour. A fade time of 0 for both
	// brightness and scale makes the spawn values hold at once.
	SetBrightnessFade(m_clrRender.a, 0.0f);
	SetScaleFade(m_flSpriteScale, 0.0f);
}

void CSprite::AssignModel(const char *modelPath)
{
	// With no model interface or a null path the index is -1 and the type check is skipped; the
	// model is set below in every case.
	const int index = modelinfo && modelPath ? modelinfo->GetModelIndex(modelPath) : -1;
	const EngineModel *model = index >= 0 ? modelinfo->GetModel(index) : nullptr;
	if (model && modelinfo->GetModelType(model) != MODEL_TYPE_SPRITE)
		Msg("Setting CSprite to non-sprite model %s\n", modelPath ? modelPath : "NULL");
	UTIL_SetModel(this, modelPath);
}

void CSprite::ComputeWorldBounds(Vector *mins, Vector *maxs)
{
	// The box is a cube about the origin because the sprite turns to face the camera, so its long
	// side may point any way. In world space the scale itself is the width: 10 gives a half size
	// of 5. Otherwise it multiplies the model's larger side: scale 0.5 on a 64 by 32 sprite gives
	// 0.25 * 64 = 16. Without a model the size stays 0 and the box shrinks to the origin.
	float half = m_flSpriteScale * 0.5f;
	if (!m_bWorldSpaceScale)
	{
		float size = 0.0f;
		const EngineModel *model = ModelHandle();
		if (modelinfo && model)
		{
			float lo[3], hi[3];
			modelinfo->GetModelRenderBounds(model, lo, hi);
			// A sprite's width lies along y and its height along z.
			size = std::max(hi[1] - lo[1], hi[2] - lo[2]);
		}
		half *= size;
	}
	const Vector &origin = CurrentAbsOrigin();
	*mins = origin - Vector(half, half, half);
	*maxs = origin + Vector(half, half, half);
}

// ---------------------------------------------------------------------------
// Transmission, capabilities, restore and use.

int CSprite::RecomputeTransmitState()
{
	// An unparented sprite is marked as sent to everyone. With a parent no flag is given, which
	// leaves the choice to DecideTransmit, where a view model parent can narrow it.
	return SetEdictTransmitFlags(MoveParentEntity() ? 0 : FL_EDICT_ALWAYS);
}

int CSprite::DecideTransmit(const CCheckTransmitInfo *info)
{
	CBaseEntity *parent = MoveParentEntity();
	if (!parent)
		return FL_EDICT_ALWAYS;
	if (dynamic_cast<CBaseViewModel *>(parent))
		return parent->DecideTransmit(info);
	return FL_EDICT_ALWAYS;
}

int CSprite::GetCapabilityFlags()
{
	// Clearing the transition flag keeps the sprite from being carried into the next level. A
	// temporary sprite is also kept out of saved games.
	int caps = BaseClass::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION;
	if (m_spawnflags & SF_SPRITE_TEMPORARY)
		caps |= FCAP_DONT_SAVE;
	return caps;
}

void CSprite::AfterRestore()
{
	BaseClass::AfterRestore();
	// The follow state brought back by the base class decides here, not the saved attachment
	// fields. A following sprite is attached again to the entity it follows; for any other, the
	// handle and attachment number are cleared, whatever was saved in them.
	if (IsFollowingEntity())
	{
		CBaseEntity *followed = FollowedEntity();
		m_hAttachedToEntity = followed;
		AttachAndFollow(followed, true);
	}
	else
	{
		m_hAttachedToEntity = nullptr;
		m_nAttachment = 0;
	}
}

void CSprite::ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value)
{
	// The state is read once, before the change, and ShouldToggle judges the use type against it.
	// Once it agrees, the state simply flips.
	const bool on = IsSpriteOn();
	if (!ShouldToggle(useType, on))
		return;
	if (on)
		HideSprite();
	else
		ShowSprite();
}

// ---------------------------------------------------------------------------
// Showing, animating and fading.

void CSprite::ShowSprite()
{
	AndEffects(~EF_NODRAW);
	AddEngineFlags(EFL_DIRTY_SPATIAL_INFO);
	RefreshTransmitState();
	// m_flMaxFrame is the last index, so a value above 1 means at least three frames. A play-once
	// sprite thinks whatever its frame count, because it is AdvanceFrames, called from the think,
	// that hides it at the end.
	if ((m_flSpriteFramerate != 0.0f && m_flMaxFrame > 1.0f) || (m_spawnflags & SF_SPRITE_ONCE))
	{
		SetThinkContext(static_cast<BASEPTR>(&CSprite::AnimateThink), 0.0f, nullptr);
		ScheduleThink(gpGlobals->m_flCurTime);
		// The clock restarts here. Left at its old value, the first think would count all the time
		// spent hidden as animation time and jump ahead.
		m_flLastTime = gpGlobals->m_flCurTime;
	}
	SetFrame(0.0f);
}

void CSprite::HideSprite()
{
	AddEffectFlags(EF_NODRAW);
	// A think time of -1 cancels whichever think is pending, so hiding also halts an expansion or
	// a timed removal, not just the animation.
	ScheduleThink(-1.0f);
}

void CSprite::AdvanceFrames(float frames)
{
	// With a last index of 7, frame 6.5 plus 2 gives 8.5, which wraps to 1.5. A single-frame
	// sprite has a last index of 0, and fmod by 0 would give NaN, so its frame is left unwrapped.
	SetFrame(m_flFrame + frames);
	if (m_flFrame > m_flMaxFrame)
	{
		if (m_spawnflags & SF_SPRITE_ONCE)
			HideSprite();
		else if (m_flMaxFrame > 0.0f)
			SetFrame(std::fmod(m_flFrame, m_flMaxFrame));
	}
}

void CSprite::SetBrightnessFade(int brightness, float time)
{
	// The target is stored at once and the time travels beside it; nothing on the server steps
	// through the values between.
	if (m_nBrightness != brightness)
	{
		NoteNetworkVarChanged(&m_nBrightness);
		m_nBrightness = brightness;
	}
	if (m_flBrightnessTime != time)
	{
		NoteNetworkVarChanged(&m_flBrightnessTime);
		m_flBrightnessTime = time;
	}
}

void CSprite::ApplySpriteScale(float scale)
{
	if (m_flSpriteScale == scale)
		return;
	NoteNetworkVarChanged(&m_flSpriteScale);
	m_flSpriteScale = scale;
	// ComputeWorldBounds depends on the scale, so a new scale makes the entity's place in the
	// spatial partition stale.
	CollisionProp()->MarkPartitionDirty();
}

void CSprite::SetScaleFade(float scale, float time)
{
	if (m_flScaleTime != time)
	{
		NoteNetworkVarChanged(&m_flScaleTime);
		m_flScaleTime = time;
	}
	ApplySpriteScale(scale);
}

void CSprite::StartExpand(float growthRate, int fadeRate)
{
	// Two inherited fields are borrowed as parameters for ExpandThink: m_flSpeed holds scale units
	// a second and m_iHealth holds alpha units a second. Neither should be written for another
	// purpose while the sprite expands.
	m_flSpeed = growthRate;
	m_iHealth = fadeRate;
	SetThinkContext(static_cast<BASEPTR>(&CSprite::ExpandThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime);
	m_flLastTime = gpGlobals->m_flCurTime;
}

void CSprite::SetWorldSpaceScale(bool worldSpace)
{
	if (m_bWorldSpaceScale == worldSpace)
		return;
	NoteNetworkVarChanged(&m_bWorldSpaceScale);
	m_bWorldSpaceScale = worldSpace;
}

void CSprite::SetFrameRate(float rate)
{
	if (m_flSpriteFramerate == rate)
		return;
	NoteNetworkVarChanged(&m_flSpriteFramerate);
	m_flSpriteFramerate = rate;
}

void CSprite::SetFrame(float frame)
{
	if (m_flFrame == frame)
		return;
	NoteNetworkVarChanged(&m_flFrame);
	m_flFrame = frame;
}

void CSprite::SetAttachment(CBaseEntity *entity, int attachment)
{
	// Only the networked handle and number change here. Actually following the entity is a
	// separate step, as AfterRestore shows with AttachAndFollow.
	if (m_hAttachedToEntity.Get() != entity)
	{
		NoteNetworkVarChanged(&m_hAttachedToEntity);
		m_hAttachedToEntity = entity;
	}
	if (m_nAttachment != attachment)
	{
		NoteNetworkVarChanged(&m_nAttachment);
		m_nAttachment = attachment;
	}
}

void CSprite::AnimateThink()
{
	const float now = gpGlobals->m_flCurTime;
	// Frames follow elapsed time, not the number of thinks: at 10 frames a second, a gap of 0.1
	// seconds advances one frame, however often the think runs.
	AdvanceFrames(m_flSpriteFramerate * (now - m_flLastTime));
	// Hiding after the last frame stops the think; otherwise run again.
	if (IsSpriteOn())
		ScheduleThink(now);
	m_flLastTime = now;
}

void CSprite::FadeAndDie(float seconds)
{
	SetBrightnessFade(0, seconds);
	SetThinkContext(static_cast<BASEPTR>(&CSprite::AnimateUntilDead), 0.0f, nullptr);
	// Started at time 12 with 2 seconds, the sprite is due at 14 and goes at the first think later
	// than that, by when the clients' fade has had its full time.
	m_flDieTime = gpGlobals->m_flCurTime + seconds;
	ScheduleThink(gpGlobals->m_flCurTime);
}

void CSprite::ApplyRenderStyle(int renderMode, int r, int g, int b, int brightness, int renderFX)
{
	// The mode, colours and effect are cut to 8 bits, so an out-of-range 300 would arrive as 44.
	// The brightness is passed on uncut.
	StoreRenderMode(static_cast<uint8>(renderMode));
	StoreRenderColor(static_cast<uint8>(r), static_cast<uint8>(g), static_cast<uint8>(b));
	SetBrightnessFade(brightness, 0.0f);
	StoreRenderFX(static_cast<uint8>(renderFX));
}

void CSprite::AnimateUntilDead()
{
	if (gpGlobals->m_flCurTime > m_flDieTime)
	{
		RemoveMe();
		return;
	}
	// AnimateThink schedules the next think but does not change the think function, so
	// AnimateUntilDead is what runs again.
	AnimateThink();
}

void CSprite::BeginFadeOutThink()
{
	// Works like FadeAndDie with a fixed time, but without parameters, so it can itself be used as
	// a think and delayed. The fade time here and the removal time below must stay equal, or the
	// sprite goes before it is dark or lingers after.
	SetBrightnessFade(0, 0.25f);
	SetThinkContext(static_cast<BASEPTR>(&CSprite::AnimateUntilDead), 0.0f, nullptr);
	m_flDieTime = gpGlobals->m_flCurTime + 0.25f;
	ScheduleThink(gpGlobals->m_flCurTime);
}

void CSprite::ExpandThink()
{
	const float now = gpGlobals->m_flCurTime;
	const float dt = now - m_flLastTime;
	ApplySpriteScale(m_flSpriteScale + m_flSpeed * dt);
	// The step is truncated to whole alpha units: a rate of 255 over 0.1 seconds gives 25, taking
	// alpha 200 to 175. With alpha 20 left, a step of 25 ends the sprite; subtracted anyway, the
	// result would wrap to 251 in 8 bits and flash it bright.
	const int step = static_cast<int>(static_cast<float>(m_iHealth) * dt);
	if (m_clrRender.a >= step)
	{
		SetRenderAlpha(static_cast<uint8>(m_clrRender.a - step));
		ScheduleThink(now);
		m_flLastTime = now;
	}
	else
	{
		SetRenderAlpha(0);
		RemoveMe();
	}
}

// ---------------------------------------------------------------------------
// Inputs.

void CSprite::InputShowSprite(inputdata_t &)
{
	ShowSprite();
}

void CSprite::InputHideSprite(inputdata_t &)
{
	HideSprite();
}

void CSprite::InputToggleSprite(inputdata_t &)
{
	if (IsSpriteOn())
		HideSprite();
	else
		ShowSprite();
}

void CSprite::InputColorRedValue(inputdata_t &data)
{
	// Channels 0, 1 and 2 are red, green and blue. Each of these three inputs changes its own
	// channel.
	UTIL_SetRenderColorChannel(this, 0, data.ValueAsFloat());
}

void CSprite::InputColorGreenValue(inputdata_t &data)
{
	UTIL_SetRenderColorChannel(this, 1, data.ValueAsFloat());
}

void CSprite::InputColorBlueValue(inputdata_t &data)
{
	UTIL_SetRenderColorChannel(this, 2, data.ValueAsFloat());
}

// ---------------------------------------------------------------------------
// spotlight_end.

void CSpotlightEnd::SpawnEntity()
{
	PrecacheAssets();
	m_flLightScale = 100.0f;
	CollisionProp()->SetSolidKind(SOLID_NONE);
	SetMoveKind(MOVETYPE_FLY);
	UTIL_SetEntitySize(this, Vector(0, 0, 0), Vector(0, 0, 0));
	// No model, but sent all the same.
	AddEngineFlags(EFL_FORCE_CHECK_TRANSMIT);
	// Done last, so that the transmit state is worked out with the flag above already set.
	RefreshTransmitState();
}

int CSpotlightEnd::GetCapabilityFlags()
{
	// The point is neither saved nor carried to another level, so it has to be created anew after
	// either.
	return (BaseClass::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION) | FCAP_DONT_SAVE;
}
