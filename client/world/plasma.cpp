/*
 * Animates a plasma fire out of sprites held as members, a set of flames and one glow. The receive
 * proxies turn a new scale or scale time into a ramp, and OnDataChanged sets the sprites up when
 * the entity is created. From then on UpdateFrameEffects, while the plasma is active, moves
 * m_flCurrentScale along the ramp and derives the flames' size and place, the decals and the glow
 * from it. StartFlames has to run first, because it sets the decal interval and the models that
 * the frame steps rely on.
 */
#include "client/world/plasma.h"

#include <cmath>
#include <cstddef>

#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/view/clientleafsystem.h"
#include "client/world/worldentities.h"
#include "engine/edict.h"
#include "engine/iefx.h"
#include "engine/imodelinfo.h"
#include "game/clientclass.h"
#include "game_shared/util/decalemitter.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
#define PLASMA_OFFSET(field) static_cast<int>(offsetof(C_Plasma, field))

// Below this a sprite's scale would draw it at its full size.
constexpr float kLeastFlameScale = 0.000001f;
constexpr float kLeastGlowScale = 0.0000001f;
constexpr float kDecalScale = 0.1f;
constexpr int kRenderTransAdd = 7;
constexpr int kRenderGlow = 5;

ReceiveProp s_PlasmaProps[9];
ReceivePropTable s_PlasmaTable;

struct PlasmaTables
{
	PlasmaTables()
	{
		ReceiveProp *p = s_PlasmaProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropFloatDefault(p[n++], "m_flStartScale", PLASMA_OFFSET(m_flStartScale), 4);
		MakeReceivePropFloat(p[n++], "m_flScale", PLASMA_OFFSET(m_flScale), 4, 0, C_Plasma::ReceiveScaleProxy);
		MakeReceivePropFloat(p[n++], "m_flScaleTime", PLASMA_OFFSET(m_flScaleTime), 4, 0,
			C_Plasma::ReceiveScaleTimeProxy);
		MakeReceivePropIntegerDefault(p[n++], "m_nFlags", PLASMA_OFFSET(m_nFlags), 4);
		MakeReceivePropIntegerDefault(p[n++], "m_nPlasmaModelIndex", PLASMA_OFFSET(m_nPlasmaModelIndex), 4);
		MakeReceivePropIntegerDefault(p[n++], "m_nPlasmaModelIndex2", PLASMA_OFFSET(m_nPlasmaModelIndex2), 4);
		MakeReceivePropIntegerDefault(p[n++], "m_nGlowModelIndex", PLASMA_OFFSET(m_nGlowModelIndex), 4);
		s_PlasmaTable.Setup(p + 1, n - 1, "DT_Plasma");
	}
} s_PlasmaTables;

CClientClassRecord s_PlasmaClass("CPlasma", CreateNetworkedEntityOf<C_Plasma>, nullptr, &s_PlasmaTable);

float PlasmaNow()
{
	return gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}

int SpriteFrameCount(C_BaseEntity *sprite)
{
	const EngineModel *model = sprite->GetModelPointer();
	return modelinfoclient && model ? modelinfoclient->GetModelFrameCount(model) : 1;
}
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_Plasma, s_PlasmaClass, s_PlasmaTable)

C_Plasma::C_Plasma()
{
	for (C_PlasmaSprite &flame : m_Flames)
		flame.ClearState();
	m_Glow.ClearState();
}

C_Plasma::~C_Plasma() = default;

void C_Plasma::ReceiveScaleProxy(const ReceiveProxyData *data, void *object, void *out)
{
	auto *plasma = static_cast<C_Plasma *>(object);
	const float value = data->m_Value.m_Float;
	// Compared before out is written, while m_flScale still holds the last value. Starting from
	// the current scale keeps a change in mid-ramp continuous: at 0.5 on the way to 1, a new
	// target of 2 runs from 0.5.
	if (value != plasma->m_flScale)
	{
		plasma->m_flScaleTo = value;
		plasma->m_flScaleFrom = plasma->m_flCurrentScale;
	}
	*static_cast<float *>(out) = value;
}

void C_Plasma::ReceiveScaleTimeProxy(const ReceiveProxyData *data, void *object, void *out)
{
	auto *plasma = static_cast<C_Plasma *>(object);
	const float value = data->m_Value.m_Float;
	// Moves the time window only; the two ends of the scale belong to ReceiveScaleProxy, so the
	// proxies may run in either order.
	if (value != plasma->m_flScaleTime)
	{
		const float now = PlasmaNow();
		if (value == -1.0f)
		{
			// Reached at the next update.
			plasma->m_flScaleStartTime = now - 1.0f;
			plasma->m_flScaleEndTime = now - 1.0f;
		}
		else
		{
			plasma->m_flScaleStartTime = now;
			plasma->m_flScaleEndTime = now + value;
		}
	}
	*static_cast<float *>(out) = value;
}

void C_Plasma::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	// Later updates must not restart the flames, which would pick new random directions and
	// frames.
	if (updateType == DATA_UPDATE_CREATED)
		StartFlames();
}

void C_Plasma::StartFlames()
{
	m_flDecalInterval = 0.05f;
	m_flDecalTimer = 0.0f;
	for (int i = 0; i < NUM_CHILD_FLAMES; ++i)
	{
		C_PlasmaSprite &flame = m_Flames[i];
		AnglesToForward(QAngle(0.0f, RandomFloat(0.0f, 360.0f), 0.0f), flame.m_vecMoveDir);
		flame.SetModelByNumber(i % 2 == 1 ? m_nPlasmaModelIndex : m_nPlasmaModelIndex2);
		flame.SetLocalPosition(GetLocalPosition());
		// A frame the model has (the last is its count less one).
		const int frames = SpriteFrameCount(&flame);
		flame.m_flFrame = static_cast<float>(RandomInt(0, frames > 0 ? frames - 1 : 0));
		flame.m_flSpriteFramerate = static_cast<float>(RandomInt(15, 20));
		flame.SetScaleTarget(m_flStartScale, 0.0f);
		flame.SetRenderModeValue(kRenderTransAdd);
		flame.m_nRenderFX = 0;
		flame.SetRenderColour(255, 255, 255, 255);
		flame.SetBrightnessTarget(255, 0.0f);
		// Flame 0 gets 1, a flame half way along gets 0.5 and the last gets 1 / NUM_CHILD_FLAMES.
		// Without the casts the integer division would give 0.
		m_flFlameScales[i] = 1.0f - static_cast<float>(i) / static_cast<float>(NUM_CHILD_FLAMES);
	}

	m_Glow.SetModelByNumber(m_nGlowModelIndex);
	m_Glow.SetLocalPosition(GetLocalPosition());
	m_Glow.SetScaleTarget(m_flStartScale, 0.0f);
	m_Glow.SetRenderModeValue(kRenderGlow);
	m_Glow.m_nRenderFX = 0;
	m_Glow.SetRenderColour(255, 255, 255, 255);
	m_Glow.SetBrightnessTarget(255, 0.0f);
	m_flLastGlowScale = m_flStartScale;

	m_Glow.EnterLeafSystem(RENDER_GROUP_TRANSLUCENT_ENTITY);
	for (C_PlasmaSprite &flame : m_Flames)
		flame.EnterLeafSystem(RENDER_GROUP_TRANSLUCENT_ENTITY);
}

void C_Plasma::UpdateFrameEffects()
{
	if (!(m_nFlags & PLASMA_ACTIVE))
		return;
	const float frameTime = gpGlobals ? gpGlobals->m_flFrameTime : 0.0f;
	// Comes first, because the placing, decal and glow steps read m_flCurrentScale.
	UpdateScale();
	AnimateFlames(frameTime);
	PlaceFlames();
	ShootDecals(frameTime);
	RefreshFlames();
	UpdateGlow();
}

void C_Plasma::UpdateScale()
{
	if (m_flCurrentScale == m_flScaleTo)
		return;
	const float now = PlasmaNow();
	// Going from 1 to 3 between times 10 and 14, time 11 gives 1 + (1 - 3 / 4) * 2 = 1.5.
	const float span = m_flScaleEndTime - m_flScaleStartTime;
	// A change of no length is over at once (no division by zero).
	if (now > m_flScaleEndTime || !(span > 0.0f))
		m_flCurrentScale = m_flScaleTo;
	else
		m_flCurrentScale = m_flScaleFrom + (1.0f - (m_flScaleEndTime - now) / span) * (m_flScaleTo - m_flScaleFrom);
	m_flStartScale = m_flCurrentScale;
}

void C_Plasma::AnimateFlames(float frameTime)
{
	for (C_PlasmaSprite &flame : m_Flames)
	{
		flame.m_flFrame += frameTime * flame.m_flSpriteFramerate;
		// Past the last frame it starts again, the fraction kept.
		if (flame.m_flFrame >= static_cast<float>(SpriteFrameCount(&flame)))
			flame.m_flFrame -= std::floor(flame.m_flFrame);
	}
}

void C_Plasma::PlaceFlames()
{
	const Vector origin = GetAbsoluteOrigin();
	for (int i = 0; i < NUM_CHILD_FLAMES; ++i)
	{
		C_PlasmaSprite &flame = m_Flames[i];
		const float scale = m_flFlameScales[i] * m_flCurrentScale;
		// Taken before SetScaleTarget, against the sprite's old scale. The height is a running sum
		// of such changes: growth of 0.5 lifts the flame 32 units, and an equal shrinkage lowers
		// it again.
		const float rise = scale - flame.m_flSpriteScale;
		flame.SetScaleTarget(scale < kLeastFlameScale ? kLeastFlameScale : scale, 0.0f);
		Vector position = flame.GetLocalPosition();
		// Flame 0 keeps its x and y as the centre; the others are placed afresh from the origin,
		// 40 units out per unit of sprite scale.
		if (i != 0)
		{
			const Vector out = flame.m_vecMoveDir * (flame.m_flSpriteScale * 40.0f);
			position.x = origin.x + out.x;
			position.y = origin.y + out.y;
		}
		position.z += rise * 64.0f;
		flame.SetLocalPosition(position);
	}
}

void C_Plasma::ShootDecals(float frameTime)
{
	if (!(m_flCurrentScale > kDecalScale))
		return;
	float t = frameTime;
	// Spends the frame's time in timer-sized pieces, so a long frame shoots several decals. With
	// 0.02 left on the timer, an interval of 0.05 and a frame of 0.13, t goes 0.11, 0.06, 0.01:
	// three passes, and 0.04 stays on the timer. The interval must be above 0, or the loop would
	// not end.
	while (t >= m_flDecalTimer)
	{
		t -= m_flDecalTimer;
		m_flDecalTimer = m_flDecalInterval;
		C_World *world = GetClientWorldEntity();
		const int decal = g_pDecalEmitterSystem ? g_pDecalEmitterSystem->PickDecalIndex("PlasmaGlowFade") : -1;
		if (world && decal >= 0 && effects)
			effects->ShootBrushDecal(decal, 0, world->GetModelPointer(), world->GetAbsoluteOrigin(),
				world->GetAbsoluteAngles(), GetAbsoluteOrigin(), Vector(0.0f, 0.0f, 0.0f), 0);
	}
	m_flDecalTimer -= t;
}

void C_Plasma::RefreshFlames()
{
	for (C_PlasmaSprite &flame : m_Flames)
	{
		if (flame.m_flSpriteScale > 0.0f)
		{
			flame.SetRenderColour(255, 255, 255);
			flame.SetBrightnessTarget(255, 0.0f);
		}
		flame.EnterLeafSystem(RENDER_GROUP_TRANSLUCENT_ENTITY);
	}
}

// The bracket stays between -2 and 2, so the result stays between -0.2 and 0.2; at time 0 it is
// -0.5 * 0.1 = -0.05.
float C_Plasma::GlowFlicker(float time)
{
	return (std::sin(2000.0f * time) * 0.5f + std::sin(10000.0f * time) - std::cos(8000.0f * time) * 0.5f) * 0.1f;
}

void C_Plasma::UpdateGlow()
{
	// The rise leaves the flicker out, so the glow's height does not jitter with its size.
	const float rise = m_flCurrentScale - m_flLastGlowScale;
	m_flLastGlowScale = m_flCurrentScale;
	float scale = 1.5f * m_flCurrentScale + GlowFlicker(PlasmaNow());
	// At a current scale of 0.1 the sum can fall to 0.15 - 0.2 = -0.05; the floor keeps the scale
	// positive.
	if (scale < kLeastGlowScale)
		scale = kLeastGlowScale;
	m_Glow.SetScaleTarget(scale, 0.0f);
	Vector position = m_Glow.GetLocalPosition();
	position.z += rise * 32.0f;
	m_Glow.SetLocalPosition(position);
}
