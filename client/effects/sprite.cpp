/*
 * Keeps a sprite entity's scale, brightness and frame moving over time and hands the result to the
 * sprite renderer. Received or locally set values are targets: RunClientThink notices that a
 * target has changed and records a blend, and the GetAnimated methods work out the current value
 * from it whenever drawing or recording asks. Frame stepping, expanding and dying are separate
 * entity thinks that reschedule themselves and share m_flLastTime as the time of their last step.
 * The culling bounds depend on the scale, so code that changes the scale also marks the partition
 * entry dirty. SpawnEntity must run, with the model name already stored, before a locally made
 * sprite is used.
 */
#include "client/effects/sprite.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "client/core/classmap.h"
#include "client/core/cliententitylist.h"
#include "client/core/clientthinklist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/receiveproxies.h"
#include "client/core/entity/toolrecordingstate.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/effects/spritemodeldata.h"
#include "client/game/zyrplayer.h"
#include "client/player/baseviewmodel.h"
#include "client/view/viewconvars.h"
#include "client/view/viewrender.h"
#include "engine/edict.h"
#include "engine/imodelinfo.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/core/gamestringpool.h"
#include "game/clientclass.h"
#include "game_shared/util/gametime.h"
#include "tier0/dbg.h"
#include "tier0/vprof.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// Must hold exactly the entries filled below: twelve properties and the leading placeholder.
ReceiveProp s_SpriteProps[13];
ReceivePropTable s_SpriteTable;

#define SPRITE_OFFSET(field) static_cast<int>(offsetof(C_Sprite, field))

// The bounds follow the scale: a new one dirties the partition entry.
void ReceiveProxy_SpriteScale(const ReceiveProxyData *data, void *object, void *out)
{
	// The table hands over the whole entity as object and the scale field as out. An unchanged
	// value returns early, so repeated updates do not dirty the partition entry for nothing.
	auto *sprite = static_cast<C_Sprite *>(object);
	if (*static_cast<float *>(out) == data->m_Value.m_Float)
		return;
	*static_cast<float *>(out) = data->m_Value.m_Float;
	sprite->CollisionProp()->MarkPartitionDirty();
}

struct SpriteTables
{
	SpriteTables()
	{
		ReceiveProp *p = s_SpriteProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropIntegerWithProxy(p[n++], "m_hAttachedToEntity", SPRITE_OFFSET(m_hAttachedToEntity), 4,
			ReceiveProxyEntityHandle);
		MakeReceivePropInteger(p[n++], "m_nAttachment", SPRITE_OFFSET(m_nAttachment), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flScaleTime", SPRITE_OFFSET(m_flScaleTime), 4);
		// The one float here with its own proxy, because a new scale also changes the bounds.
		MakeReceivePropFloat(p[n++], "m_flSpriteScale", SPRITE_OFFSET(m_flSpriteScale), 4, 0, ReceiveProxy_SpriteScale);
		MakeReceivePropFloatDefault(p[n++], "m_flSpriteFramerate", SPRITE_OFFSET(m_flSpriteFramerate), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flGlowProxySize", SPRITE_OFFSET(m_flGlowProxySize), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flHDRColorScale", SPRITE_OFFSET(m_flHDRColorScale), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flFrame", SPRITE_OFFSET(m_flFrame), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flBrightnessTime", SPRITE_OFFSET(m_flBrightnessTime), 4);
		MakeReceivePropInteger(p[n++], "m_nBrightness", SPRITE_OFFSET(m_nBrightness), 4);
		// A boolean holds 0 or 1 whatever arrives.
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bWorldSpaceScale", SPRITE_OFFSET(m_bWorldSpaceScale));
		// Skips the placeholder in slot 0 and registers the other twelve.
		s_SpriteTable.Setup(p + 1, n - 1, "DT_Sprite");
	}
} s_SpriteTables;

CClientClassRecord s_SpriteClass("CSprite", CreateNetworkedEntityOf<C_Sprite>, nullptr, &s_SpriteTable);
// Links the map name to the class; CreateClientSprite creates its entity under this same name.
CClassMapRegistration<C_Sprite> s_SpriteFactory("env_sprite", "CSprite");
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_Sprite, s_SpriteClass, s_SpriteTable)

// The received state is compared with what prediction made; the frame
// timing and die time are the client's own.
BEGIN_PREDICTION_DESC(C_Sprite)
	DEFINE_PRED_FIELD(m_hAttachedToEntity, FIELD_EHANDLE, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_nAttachment, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_flScaleTime, FIELD_FLOAT, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_flSpriteScale, FIELD_FLOAT, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_flSpriteFramerate, FIELD_FLOAT, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_flFrame, FIELD_FLOAT, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_flBrightnessTime, FIELD_FLOAT, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_nBrightness, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_flLastTime, FIELD_FLOAT, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_flMaxFrame, FIELD_FLOAT, FDESC_SAVE),
	DEFINE_PRED_FIELD(m_flDieTime, FIELD_FLOAT, FDESC_SAVE),
END_PREDICTION_DESC()

C_Sprite::C_Sprite() = default;

// Only stores the target and the duration. The blend itself begins at the next RunClientThink,
// which sees that the target differs from m_flScaleTo.
void C_Sprite::SetScaleTarget(float scale, float seconds)
{
	m_flScaleTime = seconds;
	if (scale != m_flSpriteScale)
	{
		m_flSpriteScale = scale;
		CollisionProp()->MarkPartitionDirty();
	}
}

void C_Sprite::SetBrightnessTarget(int brightness, float seconds)
{
	m_nBrightness = brightness;
	m_flBrightnessTime = seconds;
}

void C_Sprite::AdvanceFrames(float frames)
{
	m_flFrame += frames;
	// m_flMaxFrame is the frame count less one. With ten frames it is 9, so 9.5 wraps to 0.5. The
	// second test keeps fmod from dividing by zero for a single-frame sprite.
	if (m_flFrame > m_flMaxFrame && m_flMaxFrame > 0.0f)
		m_flFrame = std::fmod(m_flFrame, m_flMaxFrame);
}

// A linear blend from the old target to the new one. From 1 to 3 over 2 seconds, half a second in:
// 1 + 0.25 * 2 = 1.5. A zero duration returns the target directly, which also avoids dividing by
// zero.
float C_Sprite::GetAnimatedScale()
{
	const float now = Now();
	if (m_flScaleTime == 0.0f || m_flScaleChangeTime + m_flScaleTime < now)
		return m_flSpriteScale;
	return m_flScaleFrom + (now - m_flScaleChangeTime) / m_flScaleTime * (m_flScaleTo - m_flScaleFrom);
}

// The same blend for the brightness, truncated to a whole number: from 255 to 0 over one second, a
// quarter second in gives 191.25, so 191.
int C_Sprite::GetAnimatedBrightness()
{
	const float now = Now();
	if (m_flBrightnessTime == 0.0f || m_flBrightnessChangeTime + m_flBrightnessTime < now)
		return m_nBrightness;
	const float value = static_cast<float>(m_nBrightnessFrom)
		+ (now - m_flBrightnessChangeTime) / m_flBrightnessTime
			* static_cast<float>(m_nBrightnessTo - m_nBrightnessFrom);
	// A received brightness is any 32-bit value: the blend stays in range.
	return std::fabs(value) < 2.0e9f ? static_cast<int>(value) : m_nBrightness;
}

void C_Sprite::OnDataChanged(int updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	// RunClientThink has to run every frame to notice new targets, and a received update is where
	// that is requested.
	ScheduleClientThink(CLIENT_THINK_ALWAYS);
	if (updateType == DATA_UPDATE_CREATED)
	{
		// Both ends start at the received value, so a new sprite appears at its size and
		// brightness without blending from the defaults.
		m_flScaleFrom = m_flScaleTo = m_flSpriteScale;
		m_nBrightnessFrom = m_nBrightnessTo = m_nBrightness;
	}
	RefreshVisibility();
}

void C_Sprite::RunClientThink()
{
	C_BaseEntity::RunClientThink();
	const float now = Now();
	if (m_flSpriteScale != m_flScaleTo)
	{
		// A blend starts from the previous target, not from the value reached so far. Changing
		// from 3 to 5 while still growing towards 3 begins the new blend at 3.
		m_flScaleFrom = m_flScaleTo;
		m_flScaleTo = m_flSpriteScale;
		m_flScaleChangeTime = now;
	}
	if (m_nBrightness != m_nBrightnessTo)
	{
		m_nBrightnessFrom = m_nBrightnessTo;
		m_nBrightnessTo = m_nBrightness;
		m_flBrightnessChangeTime = now;
	}
}

// Returns a reference to one static vector shared by all sprites; the next call overwrites it, so
// copy the value to keep it. If the attachment cannot be found the sprite's own origin is used.
const Vector &C_Sprite::GetDrawOrigin()
{
	static Vector s_Origin;
	s_Origin = GetAbsoluteOrigin();
	if (C_BaseEntity *attached = AttachedEntity())
	{
		Vector origin;
		QAngle angles;
		if (attached->GetAttachmentPlacement(m_nAttachment, origin, angles))
			s_Origin = origin;
	}
	return s_Origin;
}

// The longer or shorter side of the model's frame: 64 or 32 for a 64 by 32 sprite. Without model
// data it is 1, which leaves the callers' multiplication or division without effect.
float C_Sprite::SpriteFrameSize(bool larger) const
{
	const auto *data = modelinfoclient
		? static_cast<const CSpriteModelData *>(modelinfoclient->GetModelExtraData(GetModelPointer()))
		: nullptr;
	if (!data)
		return 1.0f;
	const int width = data->GetWidth();
	const int height = data->GetHeight();
	return static_cast<float>(larger ? (width > height ? width : height) : (width < height ? width : height));
}

// A cube around the sprite's origin using the blended scale. A scale of 0.5 on a 64 by 32 frame
// gives 0.5 * 0.5 * 64 = 16 units each way; with m_bWorldSpaceScale the scale is already in world
// units and is only halved.
void C_Sprite::GetDrawBounds(Vector &mins, Vector &maxs)
{
	float radius = GetAnimatedScale() * 0.5f;
	if (!m_bWorldSpaceScale)
		radius *= SpriteFrameSize(true);
	mins.Init(-radius, -radius, -radius);
	maxs.Init(radius, radius, radius);
}

int C_Sprite::DrawModelNow(int /*flags*/)
{
	if (GetRenderHandleRef() == 0xFFFF || !m_bReadyToDraw)
		return 0;
	// Thermal (3) and motion (4) vision show no sprites.
	if (C_ZYRPlayer *local = C_ZYRPlayer::LocalZYRPlayer(); local && (local->m_iVision == 3 || local->m_iVision == 4))
		return 0;
	if (ScreenshotInProgress || r_drawviewmodel.GetInt() == 0)
	{
		// Only sprites parented to a view model are held back here, so they vanish together with
		// the weapon in screenshots or when view models are switched off.
		C_BaseEntity *parent = GetMoveParentEntity();
		if (parent && dynamic_cast<C_BaseViewModel *>(parent))
			return 0;
	}
	const EngineModel *model = GetModelPointer();
	// AssignSpriteModel sets a model of another type after no more than a message, so the type has
	// to be tested again before drawing.
	if (!model || !modelinfoclient || modelinfoclient->GetModelType(model) != MODEL_TYPE_SPRITE)
		return 0;
	// The colour is packed with red in the lowest byte, then green, then blue. The top byte is not
	// used here: the brightness comes from the blended m_nBrightness.
	const uint32 colour = m_clrRender;
	return DrawSprite(this, model, GetAbsoluteOrigin(), GetAbsoluteAngles(), m_flFrame, AttachedEntity(),
		m_nAttachment, m_nRenderMode, m_nRenderFX, GetAnimatedBrightness(), static_cast<int>(colour & 0xFF),
		static_cast<int>((colour >> 8) & 0xFF), static_cast<int>((colour >> 16) & 0xFF), DrawnScale(),
		m_flHDRColorScale);
}

// Turns a world-space size into a factor on the frame by dividing by its shorter side: a size of
// 32 on a 64 by 32 frame is drawn at scale 1.
float C_Sprite::DrawnScale()
{
	float scale = GetAnimatedScale();
	if (m_bWorldSpaceScale)
		scale /= SpriteFrameSize(false);
	return scale;
}

// Resolved anew on each call, as the entity behind the handle may have gone since. Callers must
// expect null.
C_BaseEntity *C_Sprite::AttachedEntity() const
{
	return cl_entitylist && m_hAttachedToEntity.IsValid() ? cl_entitylist->GetEntityFromHandle(m_hAttachedToEntity)
														  : nullptr;
}

void C_Sprite::GetToolRecordingState(KeyValues *message)
{
	CVProfScope scope("CSprite::GetToolRecordingState", 0, "Tools");
	// The base call comes first, since the "baseentity" state read back below has to be in the
	// message by then.
	BaseClass::GetToolRecordingState(message);

	// A sprite riding an attachment is recorded where it is drawn.
	C_BaseEntity *attached = AttachedEntity();
	auto *base = static_cast<BaseEntityRecordingState *>(message->ReadPointer("baseentity"));
	if (attached && base)
	{
		base->m_vecRenderOrigin = GetAbsoluteOrigin();
		Vector origin;
		QAngle angles;
		if (attached->GetAttachmentPlacement(m_nAttachment, origin, angles))
			base->m_vecRenderOrigin = origin;
		message->WriteInt("viewmodel", dynamic_cast<C_BaseViewModel *>(attached) ? 1 : 0);
	}

	// The message carries only a pointer to this state, so it has to outlive the call. It is
	// shared by all sprites: the contents are valid until the next one is recorded.
	static SpriteRecordingState s_State;
	const uint32 colour = m_clrRender;
	s_State.m_flRenderScale = DrawnScale();
	s_State.m_flFrame = m_flFrame;
	s_State.m_nRenderMode = m_nRenderMode;
	s_State.m_nRenderFX = m_nRenderFX != 0;
	s_State.m_Color.r = static_cast<uint8>(colour & 0xFF);
	s_State.m_Color.g = static_cast<uint8>((colour >> 8) & 0xFF);
	s_State.m_Color.b = static_cast<uint8>((colour >> 16) & 0xFF);
	// Keeps the low eight bits only, so a brightness above 255 wraps round.
	s_State.m_Color.a = static_cast<uint8>(GetAnimatedBrightness());
	message->WritePointer("sprite", &s_State);
}

float C_Sprite::GlowBlend(CSpriteModelData *sprite, const Vector &origin, int renderMode, int renderEffects,
	int alpha, float *scale)
{
	return ProxyGlowBlend(m_flGlowProxySize, sprite, origin, renderMode, renderEffects, alpha, scale);
}

void C_Sprite::AssignSpriteModel(const char *name)
{
	const int index = modelinfoclient && name ? modelinfoclient->GetModelIndex(name) : -1;
	const EngineModel *model = modelinfoclient ? modelinfoclient->GetModel(index) : nullptr;
	// A model of the wrong type is only reported; its index is still set below, and DrawModelNow
	// then refuses to draw it.
	if (model && modelinfoclient->GetModelType(model) != MODEL_TYPE_SPRITE)
		Msg("Setting CSprite to non-sprite model %s\n", name ? name : "NULL");
	SetModelByNumber(index);
}

void C_Sprite::SwitchOn()
{
	SetEffectFlags(GetEffectFlags() & ~EF_NODRAW);
	// The maximum frame is the count less one, so stepping starts from three frames upwards. A
	// sprite without a frame rate is simply shown.
	if (m_flSpriteFramerate != 0.0f && m_flMaxFrame > 1.0f)
	{
		SetThinkContext(static_cast<BASEPTR>(&C_Sprite::AnimateThinkStep), 0.0f, nullptr);
		ScheduleThink(Now());
		// Without this the first step would count all the time since the last one, including any
		// spent switched off.
		m_flLastTime = Now();
	}
	m_flFrame = 0.0f;
}

void C_Sprite::SwitchOff()
{
	AddEffectFlags(EF_NODRAW);
	// The animation step schedules itself again each time it runs, so hiding the sprite alone
	// would leave it stepping.
	ScheduleThink(-1.0f);
}

void C_Sprite::AnimateThinkStep()
{
	const float now = Now();
	// Progress follows elapsed time and keeps its fraction: at 10 frames a second, a step of 0.05
	// seconds adds half a frame.
	AdvanceFrames(m_flSpriteFramerate * (now - m_flLastTime));
	ScheduleThink(now);
	m_flLastTime = now;
}

void C_Sprite::PrecacheAssets()
{
	const char *model = GetModelNameString();
	// Only the lookup matters here; the index is discarded and AssignSpriteModel asks for it
	// again.
	if (model && model[0] && modelinfoclient)
		modelinfoclient->GetModelIndex(model);
}

// Uses the target scale, not the blended one as GetDrawBounds does, so the box changes only when
// the target or the origin does. Either output being null leaves both untouched.
void C_Sprite::ComputeWorldBounds(Vector *mins, Vector *maxs)
{
	if (!mins || !maxs)
		return;
	float radius = m_flSpriteScale * 0.5f;
	if (!m_bWorldSpaceScale)
		radius *= SpriteFrameSize(true);
	const Vector &origin = GetAbsoluteOrigin();
	*mins = origin - Vector(radius, radius, radius);
	*maxs = origin + Vector(radius, radius, radius);
}

void C_Sprite::SpawnEntity()
{
	CollisionProp()->SetSolidKind(SOLID_NONE);
	StoreMoveType(MOVETYPE_NONE);
	m_flFrame = 0.0f;
	// From here the order counts: the model must be set before its frames are counted, and the
	// maximum frame must be known before SwitchOn decides whether to animate.
	PrecacheAssets();
	AssignSpriteModel(GetModelNameString());
	CollisionProp()->ChangeSurroundingBoundsKind(USE_GAME_CODE);
	const int frames = modelinfoclient ? modelinfoclient->GetModelFrameCount(GetModelPointer()) : 1;
	m_flMaxFrame = static_cast<float>(frames - 1);
	AddEffectFlags(EF_NOSHADOW | EF_NORECEIVESHADOW);
	ScheduleClientThink(CLIENT_THINK_ALWAYS);
	SwitchOn();
	const QAngle angles = GetLocalOrientation();
	// A yaw given without a roll is moved into the roll, so (0, 90, 0) becomes (0, 0, 90).
	if (angles.y != 0.0f && angles.z == 0.0f)
		SetLocalOrientation(QAngle(angles.x, 0.0f, angles.y));
	const float scale = std::clamp(m_flSpriteScale, 0.0f, 64.0f);
	// The starting brightness is the alpha in the top byte of the render colour.
	m_nBrightness = static_cast<int>(m_clrRender >> 24);
	m_flBrightnessTime = 0.0f;
	// std::clamp passes a NaN through, since its comparisons are false, so that case is turned
	// into 0 here.
	SetScaleTarget(std::isnan(scale) ? 0.0f : scale, 0.0f);
	// Makes both ends of each blend equal to the targets; otherwise the next RunClientThink would
	// start a blend straight after spawning.
	m_flScaleFrom = m_flScaleTo = m_flSpriteScale;
	m_nBrightnessFrom = m_nBrightnessTo = m_nBrightness;
}

void C_Sprite::InitWithModel(const char *modelName, const Vector &origin)
{
	// The name and position are stored first because SpawnEntity loads the model from the stored
	// name.
	SetModelNameString(MakePooledString(modelName));
	SetLocalPosition(origin);
	SpawnEntity();
}

// Null when the entity could not be created or is not a C_Sprite.
C_Sprite *C_Sprite::CreateClientSprite(const char *module, int line, const char *modelName, const Vector &origin,
	bool animate)
{
	auto *sprite = dynamic_cast<C_Sprite *>(CreatePredictedEntity("env_sprite", module, line, false));
	if (!sprite)
		return nullptr;
	sprite->InitWithModel(modelName, origin);
	sprite->CollisionProp()->SetSolidKind(SOLID_NONE);
	sprite->CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	sprite->SetCollisionBounds(Vector(0, 0, 0), Vector(0, 0, 0));
	// Set after InitWithModel, because SpawnEntity has just set the move type to none.
	sprite->StoreMoveType(MOVETYPE_NOCLIP);
	if (animate)
		sprite->SwitchOn();
	return sprite;
}

// Changes the target as SetScaleTarget does but leaves the blend duration as it is.
void C_Sprite::SetScaleValue(float scale)
{
	if (scale != m_flSpriteScale)
	{
		m_flSpriteScale = scale;
		CollisionProp()->MarkPartitionDirty();
	}
}

// Uses the same unnamed think context as SwitchOn, so expanding takes the place of frame stepping.
// The rates are per second: units of scale and steps of alpha.
void C_Sprite::StartExpanding(float expansionRate, float fadeRate)
{
	m_flExpansionRate = expansionRate;
	// Truncated; a rate beyond an integer's range fades at once.
	m_nFadeRate = std::fabs(fadeRate) < 2.0e9f ? static_cast<int>(fadeRate) : 0x7FFFFFFF;
	SetThinkContext(static_cast<BASEPTR>(&C_Sprite::ExpandThinkStep), 0.0f, nullptr);
	ScheduleThink(Now());
	m_flLastTime = Now();
}

void C_Sprite::ExpandThinkStep()
{
	const float now = Now();
	const float elapsed = now - m_flLastTime;
	SetScaleValue(m_flSpriteScale + elapsed * m_flExpansionRate);
	const float fadeValue = static_cast<float>(m_nFadeRate) * elapsed;
	// A fade rate of 255 over 0.1 seconds gives 25.5, truncated to 25, so an alpha of 255 drops to
	// 230. A value out of range or NaN becomes the largest integer, which ends the sprite below.
	const int fade = std::fabs(fadeValue) < 2.0e9f ? static_cast<int>(fadeValue) : 0x7FFFFFFF;
	const int alpha = static_cast<int>(m_clrRender >> 24);
	// An exact match does not release yet: alpha reaches 0 and a later step with a positive fade
	// ends the sprite.
	if (fade > alpha)
	{
		m_clrRender &= 0x00FFFFFFu;
		// Released at once, from inside its own think: the think dispatch and
		// the prediction loop read nothing of an entity whose handle no
		// longer resolves.
		ReleaseObject();
		return;
	}
	// A negative rate brightens, up to full alpha.
	m_clrRender = (m_clrRender & 0x00FFFFFFu) | static_cast<uint32>(std::min(alpha - fade, 255)) << 24;
	ScheduleThink(now);
	m_flLastTime = now;
}

// Runs as a think in place of AnimateThinkStep, which it calls and which schedules the next run.
// Once released, the sprite must not be stepped any more, hence the early return.
void C_Sprite::AnimateUntilDieTime()
{
	if (Now() > m_flDieTime)
	{
		ReleaseObject();
		return;
	}
	AnimateThinkStep();
}
