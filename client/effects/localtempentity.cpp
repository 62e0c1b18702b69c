/*
 * Runs one short-lived visual entity from set-up to drawing. Ready gives it default state,
 * StillAlive decides whether it lasts and fades it past its die time, and StepFrame moves,
 * animates and collides it for one frame. DrawModelNow then draws it as a sprite or a studio
 * model. Nearly all behaviour is chosen by the bits of m_nTentFlags, which StepFrame also clears
 * as a piece settles or hits something, and m_flDieTime is how StepFrame tells StillAlive that the
 * entity is finished.
 */
#include "client/effects/localtempentity.h"

#include <algorithm>
#include <cmath>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/effecthelpers.h"
#include "engine/contents.h"
#include "game_shared/util/envwindshared.h"
#include "client/effects/itempents.h"
#include "client/effects/simpleemitter.h"
#include "client/effects/tempents.h"
#include "client/view/viewrender.h"
#include "engine/iefx.h"
#include "engine/ienginetrace.h"
#include "engine/imodelinfo.h"
#include "engine/ivmodelrender.h"
#include "game_shared/movement/gamemovement.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/traces.h"
#include "tier0/vprof.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"

namespace
{
// The flicker light's key.
constexpr int kFlickerLightKey = 0x10000000;
// The flags a piece loses when it comes to rest on a floor.
constexpr int kRestingClearedFlags = TENT_GRAVITY | TENT_SPIN | TENT_HALFGRAVITY | TENT_SMOKETRAIL | TENT_HITWORLD;

// A negative index, such as the -1 Ready stores for an unattached entity, or a missing entity list
// gives null.
C_BaseEntity *ClientEntityAt(int index)
{
	return cl_entitylist && index >= 0 ? cl_entitylist->GetEntityAtIndex(index) : nullptr;
}

// The filter of the TENT_HITALL trace: every entity, in a collision group.
class CTentHitAllFilter final : public ITraceFilter
{
public:
	explicit CTentHitAllFilter(int collisionGroup) : m_nCollisionGroup(collisionGroup) {}
	bool AcceptsEntity(IHandleEntity *handle, int contentsMask) override
	{
		C_BaseEntity *entity = handle ? ResolveClientHandle(handle->GetEntityHandle()) : nullptr;
		// A handle that resolves to no client entity is accepted, so the trace can still stop on
		// it.
		return !entity || entity->CollidesWithGroup(m_nCollisionGroup, contentsMask);
	}
	int TraceKind() const override { return TRACE_KIND_EVERYTHING; }

private:
	int m_nCollisionGroup;
};
// The model renderer's record of the entity's model at its placement: no
// instance, no model-to-world matrix, no lighting offset or origin.
ModelRenderInfo DrawRecordOf(C_LocalTempEntity *entity, int flags)
{
	// Zero-filling is what leaves the matrix and lighting pointers null; DrawLitByGroup sets the
	// lighting origin afterwards.
	ModelRenderInfo info{};
	info.flags = flags;
	info.pRenderable = entity;
	info.instance = MODEL_INSTANCE_INVALID;
	info.entity_index = entity->m_nEntityIndex;
	info.pModel = entity->GetModelPointer();
	info.origin = entity->GetAbsoluteOrigin();
	info.angles = entity->GetAbsoluteAngles();
	info.skin = entity->m_nSkin;
	info.body = entity->m_nBody;
	info.hitboxset = entity->m_nHitboxSet;
	return info;
}
} // namespace

C_LocalTempEntity::C_LocalTempEntity()
{
	m_pfnCustomDraw = nullptr;
}

// Defaults for a fresh entity: it dies 0.75 seconds from the given time, has no behaviour flags
// and is attached to nobody. Callers change the fields they need after this call, since it
// overwrites them.
void C_LocalTempEntity::Ready(const EngineModel *model, float time)
{
	SetupHistories();
	m_nEntityIndex = -1;
	ClearState();
	m_flDieTime = time + 0.75f;
	m_nTentFlags = 0;
	m_pModel = model;
	m_nRenderMode = 0;
	m_nRenderFX = 0;
	m_nSkin = 0;
	m_nBody = 0;
	m_nBounceSound = 0;
	m_nFlickerTick = 0;
	m_flFadeRate = 0.5f;
	m_nAttachedClient = -1;
	m_flBounceScale = 1.0f;
}

bool C_LocalTempEntity::StillAlive()
{
	const float life = m_flDieTime - Now();
	bool alive = true;
	if (life < 0.0f)
	{
		if (!(m_nTentFlags & TENT_FADE))
			alive = false;
		else
		{
			if (m_nRenderMode == 0)
				m_nRenderMode = 2;
			// Life is negative here, so alpha falls with the time past the die time. With base
			// alpha 200 and the default rate 0.5, one second late gives 200 x (1 - 0.5) = 100, and
			// two seconds late gives 0 and ends the entity.
			const int alpha = static_cast<int>(static_cast<float>(m_nBaseAlpha) * (1.0f + life * m_flFadeRate));
			alive = alpha > 0;
			SetRenderAlpha(static_cast<uint8>(std::clamp(alpha, 0, 255)));
		}
	}
	// Overrides the result above: an immortal entity ends only when its die time is exactly 0, the
	// value StepFrame writes when a one-shot animation runs out.
	if (m_nTentFlags & TENT_IMMORTAL)
		alive = m_flDieTime != 0.0f;
	return alive;
}

// Answers false only when a non-looping animation has ended, and then skips the rest of the step.
// The move is made first and the collision part pulls it back, so m_vecLastOrigin must be taken
// before anything moves, as the trace starts there.
bool C_LocalTempEntity::StepFrame(float frameTime, int frameCounter)
{
	const float now = Now();
	const float fastPhase = now * 5.5f;
	// The change in vertical speed over this frame, negative for downward: sv_gravity 800 at 0.01
	// seconds gives -8. The resting test below also uses it as its measure of a slow fall.
	const float gravity = -frameTime * sv_gravity.GetFloat();
	const float halfGravity = gravity * 0.5f;
	float hitFraction = 1.0f;
	m_vecLastOrigin = GetAbsoluteOrigin();

	// Movement.
	Vector origin = m_vecLastOrigin;
	if (m_nTentFlags & TENT_FOLLOWPLAYER)
	{
		if (C_BaseEntity *player = ClientEntityAt(m_nAttachedClient))
			origin = player->GetAbsoluteOrigin() + m_vecAttachOffset;
	}
	else if (m_nTentFlags & TENT_WAVE)
	{
		// The drift is accumulated apart from the origin, so the sideways sway is laid over it and
		// never adds up. The vertical velocity doubles as the phase of the sway, which sets
		// entities with different rise speeds out of step.
		m_flWaveBaseX += m_vecTentVelocity.x * frameTime;
		m_flWaveBaseY += m_vecTentVelocity.y * frameTime;
		origin.x = m_flWaveBaseX + sinf(m_vecTentVelocity.z + now) * (10.0f * m_flSpriteScale);
		origin.y = m_flWaveBaseY + sinf(m_vecTentVelocity.z + fastPhase + 0.7f) * (8.0f * m_flSpriteScale);
		origin.z += m_vecTentVelocity.z * frameTime;
	}
	else if (m_nTentFlags & TENT_SPIRAL)
	{
		origin.x += m_vecTentVelocity.x * frameTime + 8.0f * sinf(now * 20.0f);
		origin.y += m_vecTentVelocity.y * frameTime + 4.0f * sinf(now * 30.0f);
		origin.z += m_vecTentVelocity.z * frameTime;
	}
	else
		origin += m_vecTentVelocity * frameTime;
	SetAbsoluteOrigin(origin);

	// Sprite frames.
	if (m_nTentFlags & TENT_ANIMATE)
	{
		m_flFrame += frameTime * m_flFrameRate;
		if (m_flFrame >= m_flLastFrame)
		{
			// Keeps only the fractional part, so a loop restarts near frame 0: 7.3 with a last
			// frame of 7 becomes 0.3.
			m_flFrame -= floorf(m_flFrame);
			if (!(m_nTentFlags & TENT_LOOPANIM))
			{
				// Zero rather than the current time, because that also ends an entity flagged
				// immortal.
				m_flDieTime = 0.0f;
				return false;
			}
		}
	}
	else if (m_nTentFlags & TENT_CYCLE)
	{
		m_flFrame += frameTime * 10.0f;
		if (m_flFrame >= m_flLastFrame)
			m_flFrame -= floorf(m_flFrame);
	}

	if (m_nTentFlags & TENT_GROW)
		m_flSpriteScale += frameTime * 0.5f;

	// Read even when nothing spins, since the collision part below changes and stores the same
	// angles.
	QAngle angles = GetAbsoluteAngles();
	if (m_nTentFlags & TENT_SPIN)
	{
		angles.x += m_angSpin.x * frameTime;
		angles.y += m_angSpin.y * frameTime;
		angles.z += m_angSpin.z * frameTime;
		SetAbsoluteAngles(angles);
	}

	// Collision.
	if (m_nTentFlags & (TENT_HITALL | TENT_HITWORLD))
	{
		Vector hitNormal(0.0f, 0.0f, 0.0f);
		CTraceResult trace{};
		bool hit = false;
		if (m_nTentFlags & TENT_HITALL)
		{
			CTentHitAllFilter filter(m_nTentFlags & TENT_USECOLLISIONGROUP ? m_CollisionGroup : 0);
			UTIL_TraceLineFilter(m_vecLastOrigin, origin, MASK_SOLID_BASE, &filter, &trace);
			if (trace.m_flFraction < 1.0f)
			{
				C_BaseEntity *owner = ClientEntityAt(m_nAttachedClient);
				// Touching the attached client's own entity is no hit, so a piece can pass through
				// the player it belongs to. With nobody attached, any entity counts.
				hit = trace.HitWorld() || !trace.m_pEnt || reinterpret_cast<C_BaseEntity *>(trace.m_pEnt) != owner;
			}
		}
		else
		{
			CTraceFilterWorldOnly filter;
			UTIL_TraceLineFilter(m_vecLastOrigin, origin, MASK_SOLID_BASE, &filter, &trace);
			hit = trace.m_flFraction < 1.0f;
		}

		if (hit)
		{
			hitFraction = trace.m_flFraction;
			hitNormal = trace.m_Plane.normal;
			// Puts the piece at the point of contact, the covered fraction of this frame's travel.
			origin = m_vecLastOrigin + m_vecTentVelocity * (hitFraction * frameTime);
			SetAbsoluteOrigin(origin);

			float damping = m_flBounceScale;
			if (m_nTentFlags & (TENT_GRAVITY | TENT_HALFGRAVITY))
			{
				damping *= 0.5f;
				// Rest needs a nearly level surface and a fall no faster than three frames of
				// gravity. With gravity at -8 the limit is -24: a piece falling at 20 settles, one
				// falling at 30 bounces.
				if (hitNormal.z > 0.9f && m_vecTentVelocity.z <= 0.0f && m_vecTentVelocity.z >= gravity * 3.0f)
				{
					// Come to rest on a floor.
					damping = 0.0f;
					// Without gravity the piece stays where it lies, and without TENT_HITWORLD the
					// world-only trace stops. TENT_HITALL is not among the cleared flags, so such
					// a piece is still traced.
					m_nTentFlags &= ~kRestingClearedFlags;
					angles.x = 0.0f;
					angles.z = 0.0f;
					SetAbsoluteAngles(angles);
				}
			}

			if (m_nTentFlags & TENT_REGROUPONHIT)
			{
				m_nTentRenderGroup = TENT_RENDER_GROUP_OWN;
				m_nTentFlags &= ~TENT_REGROUPONHIT;
			}
			// Called before the velocity is reflected, so the manager sees the speed of the
			// impact; damping is 0 for a piece that has just settled.
			if (m_nBounceSound && g_pTempEntityManager)
				g_pTempEntityManager->PlayBounceSound(this, damping);

			if (m_nTentFlags & TENT_DIEONHIT)
			{
				// Dropping the fade makes StillAlive end the entity as soon as the clock passes
				// this moment, instead of letting it fade out.
				m_nTentFlags &= ~TENT_FADE;
				m_flDieTime = now;
			}
			else
			{
				if (damping != 0.0f)
				{
					const float proj = DotProduct(m_vecTentVelocity, hitNormal);
					// Mirrors the velocity on the surface: falling at -100 onto a floor, proj is
					// -100 and 200 is added, giving +100. A damping of 0.5 then leaves +50.
					m_vecTentVelocity += hitNormal * (-proj * 2.0f);
					angles.y = -angles.y;
				}
				if (damping != 1.0f)
				{
					m_vecTentVelocity = m_vecTentVelocity * damping;
					angles.Init(angles.x * 0.9f, angles.y * 0.9f, angles.z * 0.9f);
				}
				SetAbsoluteAngles(angles);
			}
		}
	}

	// Lit only in the frame whose counter equals m_nFlickerTick. The light dies 0.01 seconds
	// later, so it goes dark unless it is asked for again.
	if ((m_nTentFlags & TENT_FLICKER) && frameCounter == m_nFlickerTick && effects)
	{
		if (DynamicLight *light = effects->AllocateDynamicLight(kFlickerLightKey))
		{
			light->m_vecOrigin = GetAbsoluteOrigin();
			light->m_flRadius = 60.0f;
			light->m_Red = 255;
			light->m_Green = 120;
			light->m_Blue = 0;
			light->m_flDie = now + 0.01f;
		}
	}

	// Skipped in a frame with a hit, so gravity does not eat into the velocity just reflected. It
	// acts after the move and so shows from the next frame on.
	if (hitFraction == 1.0f)
	{
		if (m_nTentFlags & TENT_GRAVITY)
			m_vecTentVelocity.z += gravity;
		else if (m_nTentFlags & TENT_HALFGRAVITY)
			m_vecTentVelocity.z += halfGravity;
	}

	// Horizontal speed closes in on the wind by 50 units per second each second, and the min and
	// max stop it from overshooting: from 0 towards 20, a 0.1 second frame gives 5. Vertical speed
	// is left alone.
	if (m_nTentFlags & TENT_WIND)
	{
		Vector wind;
		GetWindVelocity(now, &wind);
		for (int axis = 0; axis < 2; ++axis)
		{
			float &v = m_vecTentVelocity[axis];
			if (v < wind[axis])
				v = std::min(v + frameTime * 50.0f, wind[axis]);
			else if (v > wind[axis])
				v = std::max(v - frameTime * 50.0f, wind[axis]);
		}
	}
	return true;
}

int C_LocalTempEntity::DrawModelNow(int flags)
{
	const EngineModel *model = GetModelPointer();
	if (!model || !modelinfoclient)
		return 0;

	if (m_nTentFlags & TENT_FACEFADE)
	{
		Vector toEntity = GetDrawOrigin() - PrimaryViewOrigin();
		VectorNormalize(toEntity);
		const float d = DotProduct(m_vecNormal, toEntity);
		// Positive when the normal points away from the viewer. Alpha falls linearly until d
		// reaches 0.3: base 200 at d = 0.15 gives about 100. The clamp stops at 1, so the entity
		// never becomes fully transparent here.
		if (d > 0.0f)
		{
			const float base = static_cast<float>(m_nBaseAlpha);
			const int alpha = static_cast<int>(base - std::min(d, 0.3f) * 3.3333333f * base);
			SetRenderAlpha(static_cast<uint8>(std::clamp(alpha, 1, 255)));
		}
	}

	switch (modelinfoclient->GetModelType(model))
	{
	case MODEL_TYPE_SPRITE:
	{
		// For a sprite, m_nBody holds the index of the entity it is attached to, and 0 means none.
		C_BaseEntity *attachedTo = m_nBody > 0 ? ClientEntityAt(m_nBody) : nullptr;
		const uint32 colour = m_clrRender;
		return DrawSprite(this, model, GetAbsoluteOrigin(), GetAbsoluteAngles(), m_flFrame, attachedTo, m_nSkin,
			m_nRenderMode, m_nRenderFX, static_cast<int>(colour >> 24), static_cast<int>(colour & 0xFF),
			static_cast<int>((colour >> 8) & 0xFF), static_cast<int>((colour >> 16) & 0xFF), m_flSpriteScale, 1.0f);
	}
	case MODEL_TYPE_STUDIO:
		return DrawStudioModel(flags);
	default:
		return 0;
	}
}

int C_LocalTempEntity::DrawStudioModel(int flags)
{
	CVProfScope scope("C_LocalTempEntity::DrawStudioModel", 0, "Other Model Rendering");
	const EngineModel *model = GetModelPointer();
	if (!model || !modelinfoclient || modelinfoclient->GetModelType(model) != MODEL_TYPE_STUDIO)
		return 0;
	// Held until the function returns, so that the header check and the drawing both happen under
	// the lock.
	CModelCacheLock lock;
	if (!StudioHeader())
		return 0;
	// Placed after the header check, so a custom draw function runs only for a model whose studio
	// header is available; it replaces the renderer call completely.
	if (m_pfnCustomDraw)
		return m_pfnCustomDraw(this, flags);
	if (!modelrender)
		return 0;
	return modelrender->DrawModel(DrawRecordOf(this, flags));
}

// Draws the entity with the lighting origin of the first member of its group, so pieces of one
// group are lit alike. An entity not in the list keeps a null lighting origin, as in a plain draw.
// Members of a group must stand next to each other in the list, and a record must not outlive its
// entity, because the first one's pointer is followed.
int C_LocalTempEntity::DrawLitByGroup(C_LocalTempEntity *entity, int flags)
{
	if (!entity || !modelrender)
		return 0;
	// The first entity of each run of equal group numbers lights the run.
	const Vector *lightingOrigin = nullptr;
	C_LocalTempEntity *first = nullptr;
	int group = 0;
	for (unsigned short i = g_TentLightingGroups.Head(); i != g_TentLightingGroups.InvalidIndex();
		i = g_TentLightingGroups.Next(i))
	{
		const TentLightingGroup &record = g_TentLightingGroups[i];
		// The null test catches the first record, whose group could equal the starting value 0.
		// For groups 1, 1, 2 the second entity takes its light from the first, and the third from
		// itself.
		if (!first || record.m_nGroup != group)
		{
			first = record.m_pEntity;
			group = record.m_nGroup;
		}
		if (record.m_pEntity == entity)
		{
			lightingOrigin = &first->GetAbsoluteOrigin();
			break;
		}
	}
	ModelRenderInfo info = DrawRecordOf(entity, flags);
	info.pLightingOrigin = lightingOrigin;
	return modelrender->DrawModel(info);
}
