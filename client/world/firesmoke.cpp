/*
 * Turns a handful of received numbers into an animated fire with optional smoke. Static objects
 * build the receive table and register the class, and the table's proxies turn a new target scale
 * and duration into a blend from the scale now shown. The creating update, or BeginLocalFire for a
 * fire without a server object, sets up the embedded sprites and the smoke emitter. SimulateFrame
 * then advances scale, sprite frames, positions and puffs in that order, so the later steps read
 * the scale of this frame. The steepness tint waits until draw time, because it depends on the
 * view being drawn.
 */
#include "client/world/firesmoke.h"

#include <cmath>
#include <cstddef>
#include <new>

#include "client/core/cliententitylist.h"
#include "client/core/clientthinklist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/effects/effectprecache.h"
#include "client/view/clientleafsystem.h"
#include "client/view/viewrender.h"
#include "engine/contents.h"
#include "engine/edict.h"
#include "engine/imodelinfo.h"
#include "engine/ispatialpartition.h"
#include "game/clientclass.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/traces.h"
#include "tier0/icommandline.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
#define FIRESMOKE_OFFSET(field) static_cast<int>(offsetof(C_FireSmoke, field))

// How far up TestSmokeClip looks for a ceiling. Smoke is dropped when the hit is in the lower
// half, so the least clearance is 92 units.
constexpr float kSmokeClipHeight = 184.0f;
constexpr float kSmokeInterval = 0.5f;
// Below this a sprite's scale would draw it at its full size.
constexpr float kLeastFlameScale = 0.000001f;
constexpr int kRenderTransAdd = 7;

// The closing nullptr must stay last when a material is added.
const char *const kSmokeStackMaterials[] = {"particle/SmokeStack", "particle/fire", "sprites/flamefromabove",
	"sprites/flamelet1", "sprites/flamelet2", "sprites/flamelet3", "sprites/flamelet4", "sprites/flamelet5",
	"sprites/fire1", nullptr};
CClientEffectMaterials SmokeStackMaterials(kSmokeStackMaterials);

// One slot for each MakeReceiveProp call below. Adding a property means raising this size too, or
// the constructor writes past the end.
ReceiveProp s_FireSmokeProps[8];
ReceivePropTable s_FireSmokeTable;

// Fills the table while static objects are constructed. The order of declaration matters: the
// property array and the table come before this object, and the class record that points at the
// table comes after it.
struct FireSmokeTables
{
	FireSmokeTables()
	{
		ReceiveProp *p = s_FireSmokeProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropFloatDefault(p[n++], "m_flStartScale", FIRESMOKE_OFFSET(m_flStartScale), 4);
		MakeReceivePropFloat(p[n++], "m_flScale", FIRESMOKE_OFFSET(m_flScale), 4, 0, C_FireSmoke::ReceiveScaleProxy);
		MakeReceivePropFloat(p[n++], "m_flScaleTime", FIRESMOKE_OFFSET(m_flScaleTime), 4, 0,
			C_FireSmoke::ReceiveScaleTimeProxy);
		MakeReceivePropIntegerDefault(p[n++], "m_nFlags", FIRESMOKE_OFFSET(m_nFlags), 4);
		MakeReceivePropIntegerDefault(p[n++], "m_nFlameModelIndex", FIRESMOKE_OFFSET(m_nFlameModelIndex), 4);
		MakeReceivePropIntegerDefault(p[n++], "m_nFlameFromAboveModelIndex",
			FIRESMOKE_OFFSET(m_nFlameFromAboveModelIndex), 4);
		// The placeholder in slot 0 is left out, so the table starts at p + 1 and holds n - 1 = 7
		// properties.
		s_FireSmokeTable.Setup(p + 1, n - 1, "DT_FireSmoke");
	}
} s_FireSmokeTables;

CClientClassRecord s_FireSmokeClass("CFireSmoke", CreateNetworkedEntityOf<C_FireSmoke>, nullptr, &s_FireSmokeTable);

// u: the z of the unit vector from the view being drawn to the sprite.
float ViewSteepness(C_BaseEntity *sprite)
{
	Vector toSprite = sprite->GetLocalPosition() - ActiveViewOrigin();
	const float length = toSprite.Length();
	// A view exactly at the sprite has no direction. It counts as level, which also avoids a
	// division by zero.
	return length > 0.0f ? toSprite.z / length : 0.0f;
}

void TintWithBrightness(C_BaseEntity *sprite, int brightness)
{
	// The narrowing loses nothing, because both SteepBrightness functions stay within 0 to 255.
	const auto b = static_cast<uint8>(brightness);
	sprite->SetRenderColour(b, b, b);
}

// Falls back to one frame without the model interface or a model, so callers still get a usable
// count.
int ModelFrameCount(C_BaseEntity *entity)
{
	const EngineModel *model = entity->GetModelPointer();
	return modelinfoclient && model ? modelinfoclient->GetModelFrameCount(model) : 1;
}
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_FireSmoke, s_FireSmokeClass, s_FireSmokeTable)

// ---------------------------------------------------------------------------
// The two sprite kinds.

int C_FireSprite::SteepBrightness(float u)
{
	// The fade is linear over a tenth of u on each side but starts sooner when looking down. At u
	// = -0.70 it gives 255 - 127 = 128, and at u = 0.80 the same 128.
	if (u < -0.75f)
		return 0;
	if (u < -0.65f)
		return 255 - static_cast<int>((u + 0.65f) * -2550.0f);
	if (u > 0.85f)
		return 0;
	if (u > 0.75f)
		return 255 - static_cast<int>((u - 0.75f) * 2550.0f);
	return 255;
}

int C_FireSprite::DrawModelNow(int flags)
{
	// The tint is worked out again at each draw, since one frame may draw several views. Without
	// the flag the colour set by RefreshSprites stands.
	if (m_bHideWhenSteep)
		TintWithBrightness(this, SteepBrightness(ViewSteepness(this)));
	return C_Sprite::DrawModelNow(flags);
}

int C_FireFromAboveSprite::SteepBrightness(float u)
{
	// Looking down, this flame brightens from -0.65 to -0.85, starting where the plain one starts
	// to darken; u = -0.75 gives 127. Looking up, it is already full at 0.75, where the plain
	// flame begins to fade. A change to one set of limits needs the other checked, or a gap opens
	// between the two.
	if (u < -0.85f)
		return 255;
	if (u < -0.65f)
		return static_cast<int>((u + 0.65f) * -1275.0f);
	if (u > 0.75f)
		return 255;
	if (u > 0.55f)
		return static_cast<int>((u - 0.55f) * 1275.0f);
	return 0;
}

int C_FireFromAboveSprite::DrawModelNow(int flags)
{
	// No flag is tested here, because these sprites enter the leaf system only through
	// ForEachSprite, which checks the from-above flag.
	TintWithBrightness(this, SteepBrightness(ViewSteepness(this)));
	return C_Sprite::DrawModelNow(flags);
}

// ---------------------------------------------------------------------------
// The fire.

C_FireSmoke::C_FireSmoke()
{
	for (int i = 0; i < NUM_CHILD_FLAMES; ++i)
	{
		m_FlameSprites[i].ClearState();
		m_FromAboveSprites[i].ClearState();
	}
}

C_FireSmoke::~C_FireSmoke()
{
	// The embedded sprites go with the fire; the emitter is dropped.
	m_pSmokeEmitter.Clear();
}

void C_FireSmoke::ReceiveScaleProxy(const ReceiveProxyData *data, void *object, void *out)
{
	auto *fire = static_cast<C_FireSmoke *>(object);
	const float value = data->m_Value.m_Float;
	// A repeat of the known target must not restart the blend. For a new one, the blend starts
	// from what is on screen: shown at 0.4 on its way to 1 when 2 arrives, the fire grows from 0.4
	// to 2 without a jump. The value is stored last because in the table's use out is m_flScale
	// itself, which this test still needs in its old state.
	if (value != fire->m_flScale && value != fire->m_flScaleTo)
	{
		fire->m_flScaleTo = value;
		fire->m_flScaleFrom = fire->m_flScaleNow;
	}
	*static_cast<float *>(out) = value;
}

void C_FireSmoke::ReceiveScaleTimeProxy(const ReceiveProxyData *data, void *object, void *out)
{
	auto *fire = static_cast<C_FireSmoke *>(object);
	const float value = data->m_Value.m_Float;
	const float now = Now();
	if (value != -1.0f)
	{
		// The window opens when the value arrives: 3 received at time 10 runs the blend from 10 to
		// 13.
		fire->m_flScaleTimeFrom = now;
		fire->m_flScaleTimeTo = now + value;
	}
	else
	{
		// The change is already over.
		fire->m_flScaleTimeFrom = now - 1.0f;
		// With the end in the past, UpdateScale takes the target on its next run instead of
		// blending.
		fire->m_flScaleTimeTo = now - 1.0f;
	}
	*static_cast<float *>(out) = value;
}

void C_FireSmoke::OnDataChanged(int updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	if (m_pSmokeEmitter)
		m_pSmokeEmitter->SetSortPosition(GetAbsoluteOrigin());
	// The flames are built just once, when the received flags and model indices are already in
	// place.
	if (updateType == DATA_UPDATE_CREATED)
		BuildFlames();
}

bool C_FireSmoke::WantsToBeDrawn()
{
	C_BaseEntity *owner = OwnerEntity();
	// Alpha is the top byte of the packed colour. A fire without an owner is drawn.
	return !(owner && ((owner->m_clrRender >> 24) & 0xFF) == 0);
}

// Works on the C_Sprite base of both kinds. The flag is read at each call, so without it the
// from-above sprites are left alone.
template <class Fn>
void C_FireSmoke::ForEachSprite(Fn fn)
{
	for (C_FireSprite &sprite : m_FlameSprites)
		fn(static_cast<C_Sprite &>(sprite));
	if (m_nFlags & FIRESMOKE_FROM_ABOVE)
		for (C_FireFromAboveSprite &sprite : m_FromAboveSprites)
			fn(static_cast<C_Sprite &>(sprite));
}

void C_FireSmoke::SetUpSprite(C_Sprite &sprite, int modelIndex)
{
	// The model must be set first, as the frame count below is read from it.
	sprite.SetModelByNumber(modelIndex);
	sprite.SetLocalPosition(GetLocalPosition());
	const int frames = ModelFrameCount(&sprite);
	// A random first frame and rate keep the flames from moving in step. With 8 frames the pick is
	// 0 to 7; a count of zero or less gives frame 0.
	sprite.m_flFrame = static_cast<float>(RandomInt(0, frames > 0 ? frames - 1 : 0));
	sprite.m_flSpriteFramerate = static_cast<float>(RandomInt(15, 30));
	sprite.SetScaleTarget(m_flStartScale, 0.0f);
	sprite.SetRenderModeValue(kRenderTransAdd);
	sprite.m_nRenderFX = 0;
	sprite.SetRenderColour(255, 255, 255, 255);
	sprite.SetBrightnessTarget(255, 0.0f);
	sprite.AddEffectFlags(EF_NOSHADOW | EF_NORECEIVESHADOW);
	sprite.m_nEntityIndex = -1;
}

// Needs the flags, start scale and model indices filled in beforehand.
void C_FireSmoke::BuildFlames()
{
	const bool fromAbove = (m_nFlags & FIRESMOKE_FROM_ABOVE) != 0;
	if (CommandLine_Tier0()->FindParm("-tools") && cl_entitylist)
		ForEachSprite([](C_Sprite &sprite) { cl_entitylist->AddNonNetworkableEntity(&sprite); });
	// The sprites are members of the fire, so they are put into the leaf system by hand.
	ForEachSprite([](C_Sprite &sprite) { sprite.EnterLeafSystem(RENDER_GROUP_TRANSLUCENT_ENTITY); });

	// A positive interval is what lets the loop in SpawnSmoke run. With the next event at 0, the
	// first call there makes a puff at once.
	m_tSmokeSpawn.m_flInterval = kSmokeInterval;
	m_tSmokeSpawn.m_flNextEvent = 0.0f;

	for (int i = 0; i < NUM_CHILD_FLAMES; ++i)
	{
		C_FireSprite &sprite = m_FlameSprites[i];
		// Only yaw is random, so the direction has no vertical part. The from-above sprite of the
		// same slot leans along it too.
		AnglesToForward(QAngle(0.0f, RandomFloat(0.0f, 360.0f), 0.0f), sprite.m_vecLeanDir);
		// Plain flames may fade out in steep views only when from-above flames are there to take
		// their place.
		sprite.m_bHideWhenSteep = fromAbove;
		SetUpSprite(sprite, m_nFlameModelIndex);
		// Slot 0 is the full-sized middle flame; the outer ones are half to full size.
		m_flFlameScales[i] = i == 0 ? 1.0f : RandomFloat(0.5f, 1.0f);
	}
	if (fromAbove)
	{
		for (int i = 0; i < NUM_CHILD_FLAMES; ++i)
		{
			SetUpSprite(m_FromAboveSprites[i], m_nFlameFromAboveModelIndex);
			// This second draw replaces the scales chosen above. Both kinds read the same array,
			// so the two sprites of a slot keep equal sizes.
			m_flFlameScales[i] = i == 0 ? 1.0f : RandomFloat(0.5f, 1.0f);
		}
	}

	if (m_nFlags & FIRESMOKE_SMOKE)
	{
		// If the allocation fails, the fire burns without smoke; SpawnSmokePuff checks for the
		// missing emitter.
		CLitSmokeEmitter *emitter = new (std::nothrow) CLitSmokeEmitter("C_FireSmoke::m_pSmokeEmitter");
		if (emitter)
		{
			emitter->SetAutoDelete(true);
			m_pSmokeEmitter = emitter;
			emitter->Start("particle/SmokeStack", GetAbsoluteOrigin());
		}
	}
}

void C_FireSmoke::BeginLocalFire()
{
	// The owner must have filled in the fire's fields by now, because the flames are built from
	// them here.
	BuildFlames();
	if (cl_entitylist)
		cl_entitylist->AddNonNetworkableEntity(this);
	CollisionProp()->CreatePartitionHandle();
	AddEffectFlags(EF_NOSHADOW | EF_NORECEIVESHADOW);
	EnterLeafSystem(ChooseRenderGroup());
}

void C_FireSmoke::EndLocalFire()
{
	// Each removal is guarded, so a fire that has no entity handle or partition handle can be
	// ended as well. The object itself is not freed here.
	if (GetEntityHandle().IsValid())
		ClientThinkList()->RemoveThinkable(GetEntityHandle());
	const SpatialPartitionHandle_t handle = CollisionProp()->GetPartitionHandle();
	if (partition && handle != PARTITION_INVALID_HANDLE)
		partition->Remove(PARTITION_CLIENT_SOLID_EDICTS | PARTITION_CLIENT_RESPONSIVE_EDICTS
				| PARTITION_CLIENT_NON_STATIC_EDICTS,
			handle);
	LeaveLeafSystem();
}

void C_FireSmoke::SimulateFrame()
{
	if (!WantsToBeDrawn())
	{
		ForEachSprite([](C_Sprite &sprite) {
			sprite.SetRenderColour(0, 0, 0, 0);
			sprite.SetBrightnessTarget(0, 0.0f);
		});
		m_nFlags &= ~FIRESMOKE_SMOKE;
	}
	if (!(m_nFlags & FIRESMOKE_ACTIVE))
		return;
	// The ceiling is looked for once, on the first active frame with smoke. A fire that moves
	// later keeps that result.
	if ((m_nFlags & FIRESMOKE_SMOKE) && !m_bSmokeClipTested)
		TestSmokeClip();
	if (m_pSmokeEmitter)
		m_pSmokeEmitter->SetSortPosition(GetAbsoluteOrigin());
	// The scale must come before PlaceFlames and SpawnSmoke, which both read m_flScaleNow.
	UpdateScale();
	const float frameTime = FrameTime();
	AnimateFlames(frameTime);
	PlaceFlames();
	if (m_nFlags & FIRESMOKE_SMOKE)
		SpawnSmoke(frameTime);
	RefreshSprites();
}

void C_FireSmoke::TestSmokeClip()
{
	m_bSmokeClipTested = true;
	m_flSmokeClipFraction = 1.0f;
	const Vector start = GetAbsoluteOrigin();
	CTraceResult trace;
	// Only brushes count as a ceiling, so props and players do not stop the smoke.
	UTIL_TraceLineIgnore(start, start + Vector(0.0f, 0.0f, kSmokeClipHeight), MASK_SOLID_BRUSHONLY, nullptr, 0, &trace);
	if (trace.m_flFraction < 0.5f)
	{
		// Too low a ceiling: no smoke.
		m_nFlags &= ~FIRESMOKE_SMOKE;
	}
	else if (trace.m_flFraction < 1.0f)
	{
		m_planeSmokeClip = trace.m_Plane;
		// The fraction shortens the puffs' lives. A ceiling 138 units up gives 0.75, stored as
		// 0.375, so puffs last about 0.56 to 0.75 seconds instead of 1.5 to 2.
		m_flSmokeClipFraction = trace.m_flFraction * 0.5f;
		m_nFlags |= FIRESMOKE_SMOKE_COLLISION;
	}
}

void C_FireSmoke::UpdateScale()
{
	// The exact comparison is enough, because a finished blend assigns the target itself rather
	// than a computed value.
	if (m_flScaleNow == m_flScaleTo)
		return;
	const float now = Now();
	float value;
	if (now > m_flScaleTimeTo)
		value = m_flScaleTo;
	else
	{
		// The share of the window gone by: from 10 to 14, time 11 gives 1 - 3 / 4 = 0.25, so a
		// blend from 0 to 2 stands at 0.5.
		const float p = 1.0f - (m_flScaleTimeTo - now) / (m_flScaleTimeTo - m_flScaleTimeFrom);
		value = m_flScaleFrom + (m_flScaleTo - m_flScaleFrom) * p;
	}
	m_flScaleNow = value;
	m_flStartScale = value;
}

void C_FireSmoke::AnimateFlames(float frameTime)
{
	ForEachSprite([frameTime](C_Sprite &sprite) {
		// Frames are fractional, so the rate holds at any frame time: 20 frames a second over 0.05
		// seconds adds one. With 8 frames, 8.3 goes back to 0.3.
		sprite.m_flFrame += frameTime * sprite.m_flSpriteFramerate;
		const float frames = static_cast<float>(ModelFrameCount(&sprite));
		// Past the last frame it restarts near frame 0 (the fraction kept).
		if (sprite.m_flFrame >= frames)
			sprite.m_flFrame -= std::floor(sprite.m_flFrame);
	});
}

void C_FireSmoke::PlaceFlames()
{
	const Vector origin = GetAbsoluteOrigin();
	const bool fromAbove = (m_nFlags & FIRESMOKE_FROM_ABOVE) != 0;
	for (int i = 0; i < NUM_CHILD_FLAMES; ++i)
	{
		float scale = m_flScaleNow * m_flFlameScales[i];
		// A fire that is shrinking away may go below this floor, down to zero.
		if (!m_bShrinkingAway && scale < kLeastFlameScale)
			scale = kLeastFlameScale;

		C_FireSprite &flame = m_FlameSprites[i];
		// The sprite is raised in step with its size: 128 units at scale 1, 64 at scale 0.5. The
		// scale used is the one the sprite holds before the call below.
		Vector base = origin + Vector(0.0f, 0.0f, flame.m_flSpriteScale * 128.0f);
		flame.SetScaleTarget(scale, 0.0f);
		// The middle flame stands over the origin; the others move outward with their size, 32
		// units at scale 0.5 with the default spread.
		flame.SetLocalPosition(i == 0 ? base : base + flame.m_vecLeanDir * (m_flOuterFlameSpread * scale));

		if (fromAbove)
		{
			C_FireFromAboveSprite &above = m_FromAboveSprites[i];
			// Seen from above, the flame sits lower, at a quarter of the plain flame's height.
			base = origin + Vector(0.0f, 0.0f, above.m_flSpriteScale * 32.0f);
			above.SetScaleTarget(scale, 0.0f);
			above.SetLocalPosition(i == 0 ? base : base + flame.m_vecLeanDir * (m_flOuterFlameSpread * scale));
		}
	}
}

void C_FireSmoke::SpawnSmoke(float frameTime)
{
	// Two puffs a second of game time, whatever the frame rate.
	float remaining = frameTime;
	// Steps through the events inside this frame. With 0.1 to the next puff and a frame of 0.7,
	// puffs come at 0.1 and 0.6, and the 0.1 left over makes the next wait 0.4. The interval test
	// is needed because a zero interval would loop for ever.
	while (m_tSmokeSpawn.m_flInterval > 0.0f && remaining >= m_tSmokeSpawn.m_flNextEvent)
	{
		remaining -= m_tSmokeSpawn.m_flNextEvent;
		m_tSmokeSpawn.m_flNextEvent = m_tSmokeSpawn.m_flInterval;
		SpawnSmokePuff();
	}
	m_tSmokeSpawn.m_flNextEvent -= remaining;
}

void C_FireSmoke::SpawnSmokePuff()
{
	CLitSmokeEmitter *emitter = m_pSmokeEmitter.Get();
	if (!emitter)
		return;
	const float s = m_flScaleNow;
	// At scale 1 a puff starts up to 32 units to each side and 124 to 140 units up. The 100 is not
	// scaled, so even a small fire smokes from well above its origin.
	const Vector offset(RandomFloat(-32.0f * s, 32.0f * s), RandomFloat(-32.0f * s, 32.0f * s),
		RandomFloat(-8.0f * s, 8.0f * s) + 32.0f * s + 100.0f);
	const Vector origin = GetAbsoluteOrigin();
	ParticleLightInfo light;
	light.m_vPos = origin;
	light.m_vColor.Init(1.0f, 0.5f, 0.2f);
	light.m_flIntensity = 2500.0f;
	// Set again for each puff, so the light follows a fire that moves.
	emitter->SetPointLight(light);

	auto *puff = static_cast<LitSmokeParticle *>(
		emitter->AddParticleAt(sizeof(LitSmokeParticle), emitter->GetMaterial(), origin + offset));
	// Without a particle, this puff is skipped and the timer carries on.
	if (!puff)
		return;
	puff->m_flLifetime = 0.0f;
	puff->m_flDieTime = RandomFloat(1.5f * m_flSmokeClipFraction, 2.0f * m_flSmokeClipFraction);
	// The vertical speed is at least 2, so puffs rise.
	puff->m_vecVelocity.Init(RandomFloat(-16.0f, 16.0f), RandomFloat(-16.0f, 16.0f), RandomFloat(2.0f, 92.0f));
	const auto grey = static_cast<unsigned char>(RandomInt(8, 64));
	puff->m_uchColor[0] = puff->m_uchColor[1] = puff->m_uchColor[2] = grey;
	puff->m_uchAlpha = static_cast<unsigned char>(RandomInt(128, 255));
	puff->m_uchStartSize = static_cast<unsigned char>(static_cast<int>(RandomFloat(32.0f, 48.0f)));
	// At most 48 x 3: fits the byte.
	puff->m_uchEndSize = static_cast<unsigned char>(puff->m_uchStartSize * 3);
}

void C_FireSmoke::RefreshSprites()
{
	ForEachSprite([](C_Sprite &sprite) {
		// This return leaves the lambda for one sprite, and the loop goes on with the next.
		// Sprites this small are not entered into the leaf system here.
		if (sprite.m_flSpriteScale <= 0.001f)
			return;
		sprite.SetRenderColour(255, 255, 255);
		sprite.SetBrightnessTarget(255, 0.0f);
		sprite.EnterLeafSystem(RENDER_GROUP_TRANSLUCENT_ENTITY);
	});
}
