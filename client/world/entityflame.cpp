/*
 * Shows fire on a burning entity from networked state. The creating update picks one of two modes:
 * smoke fires fixed to points inside the model's hit boxes, or an ember emitter that leaves puffs
 * along the flame's path. Each simulated frame then moves the fires with the bones or adds embers,
 * and client thinks shrink the fires and finally let go of the entity. m_bOnHitboxes tells the
 * frame code which mode is on, while m_pFireModel remembers the model that the stored box numbers
 * and offsets belong to. The flame owns its fires through raw pointers, so they must be deleted
 * before their slots are filled again.
 */
#include "client/world/entityflame.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "client/animation/baseanimating.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/receiveproxies.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/physics/ragdolleffects.h"
#include "client/world/firesmoke.h"
#include "engine/edict.h"
#include "engine/imodelinfo.h"
#include "engine/studio.h"
#include "game/clientclass.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/recipientfilter.h"
#include "tier1/clamptoint.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
#define FLAME_OFFSET(field) static_cast<int>(offsetof(C_EntityFlame, field))

// Hit boxes within this many cubic units of each other burn in random order.
constexpr float kVolumeTolerance = 50.0f;
constexpr float kFireGrowSeconds = 2.0f;
constexpr float kFireFadeSeconds = 2.0f;
constexpr float kThinkInterval = 0.1f;
constexpr int kMaxEmberPuffs = 8;

// The array length must equal the number of entries written in the constructor below, because
// nothing there checks n against it.
ReceiveProp s_EntityFlameProps[6];
ReceivePropTable s_EntityFlameTable;

struct EntityFlameTables
{
	// Runs during static initialization, after the props and the table defined above it and before
	// the class record defined below it. Entry 0 is a placeholder: Setup gets p + 1 and n - 1, so
	// five of the six entries form the table.
	EntityFlameTables()
	{
		ReceiveProp *p = s_EntityFlameProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropFloatDefault(p[n++], "m_flSize", FLAME_OFFSET(m_flSize), 4);
		MakeReceivePropIntegerWithProxy(p[n++], "m_hEntAttached", FLAME_OFFSET(m_hEntAttached), 4,
			ReceiveProxyEntityHandle);
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bUseHitboxes", FLAME_OFFSET(m_bUseHitboxes));
		MakeReceivePropFloatDefault(p[n++], "m_flLifetime", FLAME_OFFSET(m_flLifetime), 4);
		s_EntityFlameTable.Setup(p + 1, n - 1, "DT_EntityFlame");
	}
} s_EntityFlameTables;

CClientClassRecord s_EntityFlameClass("CEntityFlame", CreateNetworkedEntityOf<C_EntityFlame>, nullptr,
	&s_EntityFlameTable);

// Keeps the box's original number next to its volume, since sorting moves the entries and the
// studio data is still looked up by that number.
struct HitboxVolume
{
	int m_nHitbox;
	float m_flVolume;
};

// Largest first; volumes within the tolerance (and not equal) fall in a
// random order.
int CompareVolumes(const HitboxVolume &a, const HitboxVolume &b)
{
	// A negative result puts a first. With volumes 5100 and 5000, 5100 is above 5000 + 50, so the
	// larger box comes first.
	if (a.m_flVolume > b.m_flVolume + kVolumeTolerance)
		return -1;
	if (b.m_flVolume > a.m_flVolume + kVolumeTolerance)
		return 1;
	if (a.m_flVolume == b.m_flVolume)
		return 0;
	return RandomInt(0, 1) ? 1 : -1;
}

// The studio data and usable hit-box set of an animated entity; null when
// it has none or the set holds no boxes.
StudioModelHeader *HitboxModel(C_BaseAnimating *model, int &set)
{
	StudioModelHeader *studio = model ? model->StudioHeader() : nullptr;
	// set is written even when the function returns null, so callers must test the returned
	// pointer and not set.
	set = model ? model->HitboxSet() : -1;
	if (!studio || set < 0 || studio->HitboxCount(set) <= 0)
		return nullptr;
	return studio;
}

Vector BoneTransform(const Matrix3x4 &bone, const Vector &local)
{
	Vector out;
	TransformPoint3x4(local, bone, out);
	return out;
}
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_EntityFlame, s_EntityFlameClass, s_EntityFlameTable)

C_EntityFlame::C_EntityFlame()
{
	// The offsets have no initializer in the class, unlike the arrays next to them, so they are
	// zeroed here.
	for (Vector &offset : m_vecHitboxFireOffsets)
		offset.Init(0.0f, 0.0f, 0.0f);
}

C_EntityFlame::~C_EntityFlame()
{
	// The flag is set once all the fires are placed and cleared once they are deleted, so it is
	// true while there are fires to free.
	if (m_bOnHitboxes)
		DeleteHitboxFires();
	m_pEmberEmitter.Clear();
}

void C_EntityFlame::OnDataChanged(int updateType)
{
	// The mode is chosen once. Later updates that change the attached entity or m_bUseHitboxes do
	// not choose again.
	if (updateType == DATA_UPDATE_CREATED)
	{
		C_BaseEntity *attached = ResolveClientHandle(m_hEntAttached);
		if (attached)
		{
			C_BaseAnimating *animating = attached->AsAnimating();
			if (m_bUseHitboxes && animating)
				PlaceHitboxFires();
			else
			{
				// Gives the first simulated frame a starting point; otherwise its trail would
				// stretch from the world origin.
				m_vecPrevDrawOrigin = GetDrawOrigin();
				m_pEmberEmitter = CEmberEffect::Create("C_EntityFlame::Create");
				if (m_pEmberEmitter)
				{
					char name[32];
					for (int i = 0; i < NUM_FLAMELETS; ++i)
					{
						// Material names count from 1 while the array counts from 0: slot 0 holds
						// sprites/flamelet1 and slot 4 holds sprites/flamelet5.
						std::snprintf(name, sizeof(name), "sprites/flamelet%d", i + 1);
						m_hFlameletMaterials[i] = m_pEmberEmitter->FindMaterial(name);
					}
					m_pEmberEmitter->SetSortPosition(GetAbsoluteOrigin());
				}
			}
		}
	}
	C_BaseEntity::OnDataChanged(updateType);
}

void C_EntityFlame::PlaceHitboxFires()
{
	// Cleared before the early return, so a null m_pFireModel afterwards means that no fires were
	// placed. FollowHitboxFires relies on this.
	m_pFireModel = nullptr;
	C_BaseEntity *attached = ResolveClientHandle(m_hEntAttached);
	C_BaseAnimating *model = attached ? attached->AsAnimating() : nullptr;
	int set = -1;
	StudioModelHeader *studio = model && model->GetModelPointer() ? HitboxModel(model, set) : nullptr;
	if (!studio)
		return;
	m_pFireModel = model->GetModelPointer();
	// The bones as last set up; a bone not set up yet stands at the model.
	const CUtlVector<Matrix3x4> &bones = model->m_CachedBones;
	const Matrix3x4 &modelToWorld = model->GetRenderToWorldMatrix();

	const int count = studio->HitboxCount(set);
	CUtlVector<HitboxVolume> volumes;
	for (int i = 0; i < count; ++i)
	{
		const StudioHitbox *box = studio->HitboxAt(i, set);
		// The volume is the product of the box's three side lengths: sides of 10, 20 and 30 give
		// 6000.
		const Vector size = box->m_vecMaxs - box->m_vecMins;
		volumes.AddToTail(HitboxVolume{i, size.x * size.y * size.z});
	}
	std::stable_sort(volumes.begin(), volumes.end(),
		[](const HitboxVolume &a, const HitboxVolume &b) { return CompareVolumes(a, b) < 0; });

	const int flameModel = modelinfoclient ? modelinfoclient->GetModelIndex("sprites/fire1.vmt") : -1;
	const int aboveModel = modelinfoclient ? modelinfoclient->GetModelIndex("sprites/flamefromabove.vmt") : -1;
	const float now = Now();
	for (int k = 0; k < NUM_HITBOX_FIRES; ++k)
	{
		// The first five fires take the first five sorted boxes, one each, and the other five pick
		// freely among all boxes. With 3 boxes, fires 0 to 2 get one box each and fires 3 to 9
		// pick at random from entries 0 to 2. count is above 0 here because HitboxModel refuses an
		// empty set.
		const int entry = k <= 4 && k < count ? k : RandomInt(0, count - 1);
		const int hitbox = volumes[entry].m_nHitbox;
		m_nHitboxFireBoxes[k] = hitbox;
		const StudioHitbox *box = studio->HitboxAt(hitbox, set);
		// The point is in the bone's space and stays the same for the life of the fire.
		// Transforming it by the current bone each frame keeps the fire at one spot in the box.
		m_vecHitboxFireOffsets[k].Init(RandomFloat(box->m_vecMins.x, box->m_vecMaxs.x),
			RandomFloat(box->m_vecMins.y, box->m_vecMaxs.y), RandomFloat(box->m_vecMins.z, box->m_vecMaxs.z));

		C_FireSmoke *fire = new C_FireSmoke;
		// Overwrites the slot without freeing what it held, so DeleteHitboxFires must run before
		// fires are placed a second time.
		m_pHitboxFires[k] = fire;
		const int bone = box->m_nBone;
		fire->SetLocalPosition(BoneTransform(bone >= 0 && bone < bones.Count() ? bones[bone] : modelToWorld,
			m_vecHitboxFireOffsets[k]));
		fire->m_nFlags = C_FireSmoke::FIRESMOKE_ACTIVE;
		fire->m_nFlameModelIndex = flameModel;
		fire->m_nFlameFromAboveModelIndex = aboveModel;
		fire->m_flStartScale = 0.0f;
		fire->m_flScale = 0.0f;
		fire->m_flScaleTime = 1.5f;
		fire->m_flScaleNow = 0.1f;
		fire->m_flScaleFrom = 0.0f;
		fire->m_flOuterFlameSpread = 20.0f;
		// A flame drawn with alpha 0 hides its fires.
		fire->m_hOwnerEntity = GetEntityHandle();
		// Bigger boxes get bigger fires within limits: a volume of 500 counts as 1000 and gives
		// 0.12, 2500 gives 0.3, and 6000 counts as 4000 and gives 0.48.
		fire->m_flScaleTo = std::clamp(volumes[entry].m_flVolume, 1000.0f, 4000.0f) * 0.00012f;
		fire->m_flScaleTimeFrom = now;
		fire->m_flScaleTimeTo = now + kFireGrowSeconds;
		fire->BeginLocalFire();
	}
	m_bOnHitboxes = true;
}

void C_EntityFlame::DeleteHitboxFires()
{
	// Iterates by reference so that each slot itself becomes null; the think and follow loops skip
	// null slots.
	for (C_FireSmoke *&fire : m_pHitboxFires)
	{
		if (!fire)
			continue;
		fire->EndLocalFire();
		delete fire;
		fire = nullptr;
	}
	m_bOnHitboxes = false;
}

void C_EntityFlame::FollowHitboxFires()
{
	C_BaseEntity *attached = ResolveClientHandle(m_hEntAttached);
	C_BaseAnimating *model = attached ? attached->AsAnimating() : nullptr;
	if (!model)
		return;
	// Box numbers and offsets mean nothing on another model, so the fires are deleted and placed
	// anew. If the new model has no usable hit boxes, m_pFireModel stays null and m_bOnHitboxes
	// false, and SimulateFrame stops calling this method.
	if (model->GetModelPointer() != m_pFireModel)
	{
		if (m_pFireModel)
		{
			DeleteHitboxFires();
			PlaceHitboxFires();
		}
		if (!m_pFireModel)
			return;
	}
	int set = -1;
	StudioModelHeader *studio = HitboxModel(model, set);
	if (!studio)
		return;
	Matrix3x4 bones[MAXSTUDIOBONES];
	// When the bones can't be set up, the fires keep their last positions for this frame.
	if (!model->SetupBones(bones, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()))
		return;
	const int count = studio->HitboxCount(set);
	for (int k = 0; k < NUM_HITBOX_FIRES; ++k)
	{
		C_FireSmoke *fire = m_pHitboxFires[k];
		// The entity may now use another hit-box set of the same model with fewer boxes, so the
		// stored number is checked against the present count.
		if (!fire || m_nHitboxFireBoxes[k] >= count)
			continue;
		const StudioHitbox *box = studio->HitboxAt(m_nHitboxFireBoxes[k], set);
		if (box->m_nBone < 0 || box->m_nBone >= MAXSTUDIOBONES)
			continue;
		fire->SetLocalPosition(BoneTransform(bones[box->m_nBone], m_vecHitboxFireOffsets[k]));
	}
}

void C_EntityFlame::SimulateFrame()
{
	if (!gpGlobals || gpGlobals->m_flFrameTime <= 0.0f)
		return;
	if (m_bOnHitboxes)
		FollowHitboxFires();
	else if (m_pEmberEmitter)
		TrailEmbers();
	// Must follow TrailEmbers, which still needs the previous position to know how far the flame
	// moved.
	m_vecPrevDrawOrigin = GetDrawOrigin();
}

void C_EntityFlame::TrailEmbers()
{
	CEmberEffect *embers = m_pEmberEmitter.Get();
	embers->SetSortPosition(GetAbsoluteOrigin());
	Vector direction = GetAbsoluteOrigin() - m_vecPrevDrawOrigin;
	const float length = direction.Length();
	// Skipped at zero length to avoid dividing by zero; direction then stays the zero vector and
	// the puff lands on the old position.
	if (length > 0.0f)
		direction = direction * (1.0f / length);
	// Standing still gives one puff a frame; fast movement at most eight.
	const float spacing = m_flSize * 0.5f;
	// One puff per half flame size travelled. At size 4 the spacing is 2: moving 10 units gives 5
	// puffs 2 units apart, while moving 40 gives a ratio of 20, held to 8 puffs 5 units apart. A
	// size of 0 or less gives one puff.
	const float ratio = spacing > 0.0f ? length / spacing : 0.0f;
	// The ratio is compared as a float before the cast, so a huge value never reaches the
	// conversion to int.
	const int puffs = ratio >= 1.0f ? (ratio < static_cast<float>(kMaxEmberPuffs) ? static_cast<int>(ratio)
																				  : kMaxEmberPuffs)
									: 1;
	const float step = length / static_cast<float>(puffs);
	// Starts at 1 because the old position was the end of the previous frame's trail; the last
	// puff lands at the full length moved.
	for (int j = 1; j <= puffs; ++j)
	{
		const ParticleMaterialHandle material = m_hFlameletMaterials[RandomInt(0, NUM_FLAMELETS - 1)];
		auto *particle = static_cast<SimpleEmitterParticle *>(embers->AddParticleAt(sizeof(SimpleEmitterParticle),
			material, m_vecPrevDrawOrigin + direction * (step * static_cast<float>(j))));
		if (!particle)
			return;
		particle->m_flDieTime = 0.4f;
		particle->m_flLifetime = 0.0f;
		particle->m_flRoll = static_cast<float>(RandomInt(0, 360));
		particle->m_flRollDelta = RandomFloat(-2.0f, 2.0f);
		// Sizes are bytes: a received size (any float) is held to them.
		const int smallest = std::clamp(ClampToInt(m_flSize * 0.25f), 0, 127);
		// Using smallest as the lower limit keeps the random range in order. Size 40 gives 10 to
		// 20, and a negative size gives 0 to 0.
		const int largest = std::clamp(ClampToInt(m_flSize * 0.5f), smallest, 127);
		const int startSize = RandomInt(smallest, largest);
		particle->m_uchStartSize = static_cast<unsigned char>(startSize);
		// The limit of 127 on the start size is what lets its double, at most 254, fit in a byte.
		particle->m_uchEndSize = static_cast<unsigned char>(startSize * 2);
		particle->m_uchColor[0] = particle->m_uchColor[1] = particle->m_uchColor[2] = 255;
		particle->m_uchStartAlpha = 255;
		particle->m_uchEndAlpha = 0;
		particle->m_iFlags = 0;
		particle->m_vecVelocity.Init(static_cast<float>(RandomInt(4, 32)) * RandomFloat(-1.0f, 1.0f),
			static_cast<float>(RandomInt(4, 32)) * RandomFloat(-1.0f, 1.0f), static_cast<float>(RandomInt(32, 64)));
	}
}

void C_EntityFlame::RunClientThink()
{
	// Works in two phases. The first think that meets a fire starts its shrinking, and later
	// thinks wait for the end time: a fade begun at 7.0 ends with the first think at or after 9.0.
	// The first fire found finished ends the whole flame, as fires that began fading in the same
	// think share one end time.
	const float now = Now();
	for (C_FireSmoke *fire : m_pHitboxFires)
	{
		if (!fire)
			continue;
		if (!fire->m_bShrinkingAway)
		{
			fire->m_flScaleFrom = fire->m_flScaleTo;
			fire->m_flScaleTo = 0.00001f;
			fire->m_flScaleTimeFrom = now;
			fire->m_flScaleTimeTo = now + kFireFadeSeconds;
			// Forces the next scale update.
			fire->m_flScaleNow = -1.0f;
			fire->m_bShrinkingAway = true;
		}
		else if (now >= fire->m_flScaleTimeTo)
		{
			// The stop sound has to come before ReleaseBurningEntity, which clears the handle this
			// lookup uses.
			if (C_BaseEntity *attached = ResolveClientHandle(m_hEntAttached))
			{
				CPASAttenuationFilter filter(attached, 1.0f);
				C_BaseEntity::EmitSound(filter, attached->GetEntityIndex(), "General.StopBurning", nullptr, 0.0f,
					nullptr);
			}
			ReleaseBurningEntity();
			ReleaseObject();
			// Leaves at once, because the flame has just released itself and neither the loop nor
			// the rescheduling below may touch it.
			return;
		}
	}
	ScheduleClientThink(now + kThinkInterval);
}

void C_EntityFlame::ReleaseBurningEntity()
{
	C_BaseEntity *attached = ResolveClientHandle(m_hEntAttached);
	if (!attached)
		return;
	attached->RemoveEntityFlags(FL_ONFIRE);
	attached->AttachEffectEntity(nullptr);
	attached->StopSound("General.BurningFlesh");
	attached->StopSound("General.BurningObject");
	// With the handle cleared, a second call returns early. This matters because the think
	// releases the entity and removal calls this method again.
	m_hEntAttached = CBaseHandle();
}

void C_EntityFlame::PrepareForRemoval()
{
	// Runs before the base class so that the entity does not keep its on-fire flag or a link to a
	// flame being removed.
	ReleaseBurningEntity();
	C_BaseEntity::PrepareForRemoval();
}
