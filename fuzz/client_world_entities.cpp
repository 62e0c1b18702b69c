// Received fields of the client's world entities, then frames. The input is
// a list of 5-byte records: a selector byte and a 32-bit value. The selector
// modulo 14 picks the class (the beam, the dynamic light, the light glow, the
// spotlight end, the fire, the burning flame, the dissolve, the screen
// overlay, the screen effect, the conveyor, the particle trail, the particle
// script, the fish, the plasma) and the selector divided by 14 one of that
// class's received properties, counted modulo them; the value goes through
// the property's proxy, and the class's data-changed update runs (creation
// for the first record of each class; the overlay's through its before and
// after updates, the particle script's through its before-change); the
// screen effect also gets an entity message whose kind is the value's low
// byte, and the particle script an animation event (create or destroy by
// the value's low bit) whose options are the input's next 300 bytes. Then
// each entity runs five frames: the beam's ends, box and centre, the
// lights' thinks, the glow's colour rule, the fire's and the flame's frames,
// the dissolve's think and draw (any received kind), the overlay's think,
// the trail's spawn and step (it follows the fish, its material from a
// "Materials" table), the script's step, the fish's swim and the plasma's
// frame. Afterwards the glow's colour stays within 0..1, the engine lights
// stay keyed by the entity, a fire that received no smoke flag never
// smokes, the plasma's sprites keep their least scales, and (under the
// sanitizers) nothing reads past the beam's ten attachment slots.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/view/iviewrender.h"
#include "client/view/screenspaceeffects.h"
#include "client/view/viewrender.h"
#include "client/world/beam.h"
#include "client/world/dynamiclight.h"
#include "client/world/entityparticletrail.h"
#include "client/world/envparticlescript.h"
#include "client/world/fish.h"
#include "client/world/entitydissolve.h"
#include "client/world/entityflame.h"
#include "client/world/envscreenoverlay.h"
#include "client/world/funcconveyor.h"
#include "client/world/firesmoke.h"
#include "client/world/lightglow.h"
#include "client/world/plasma.h"
#include "client/world/spotlightend.h"
#include "clientreceive.h"
#include "engine/edict.h"
#include "game/clientclass.h"
#include "engine/iefx.h"
#include "fakemodelinfoclient.h"
#include "host/core/stringtables.h"
#include "spewcapture.h"
#include "tier1/bitbuf.h"

namespace
{
#define Check(condition)                                                                                               \
	do                                                                                                                 \
	{                                                                                                                  \
		if (!(condition))                                                                                              \
		{                                                                                                              \
			fprintf(stderr, "fuzz_client_world_entities: %s\n", #condition);                                          \
			abort();                                                                                                   \
		}                                                                                                              \
	} while (0)

CEngineGlobals s_ClientWorldEntitiesGlobals{};
CFakeModelInfoClient s_WorldEntityModels;
CClientEntityList s_List;

class Lights final : public IVEfx
{
public:
	DynamicLight *AllocateDynamicLight(int key) override
	{
		DynamicLight &light = m_Lights[key];
		light = DynamicLight{};
		light.m_nKey = key;
		return &light;
	}
	void ShootBrushDecal(int, int, const EngineModel *, const Vector &, const QAngle &, const Vector &,
		const Vector &, int) override
	{
	}
	std::map<int, DynamicLight> m_Lights;
} s_Lights;

// The "Materials" table the trail names its material in.
class Tables final : public INetworkStringTableContainer
{
public:
	Tables()
	{
		m_Materials.AddString("");
		m_Materials.AddString("effects/trail");
	}
	INetworkStringTable *FindTable(const char *name) override
	{
		return strcmp(name, "Materials") == 0 ? &m_Materials : nullptr;
	}
	CNetworkStringTable m_Materials{"Materials", 1024};
} s_Tables;

constexpr int kClasses = 14;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static bool s_bSetUp = [] {
		SpewOutputFunc(QuietSpew);
		gpGlobals = &s_ClientWorldEntitiesGlobals;
		modelinfoclient = &s_WorldEntityModels;
		cl_entitylist = &s_List;
		effects = &s_Lights;
		networkstringtable = &s_Tables;
		return true;
	}();
	(void)s_bSetUp;
	s_ClientWorldEntitiesGlobals.m_flCurTime = 10.0f;
	s_ClientWorldEntitiesGlobals.m_flFrameTime = 0.015f;
	s_Lights.m_Lights.clear();

	C_Beam beam;
	C_DynamicLight light;
	C_LightGlow glow;
	C_SpotlightEnd end;
	C_FireSmoke fire;
	C_EntityFlame flame;
	C_EntityDissolve dissolve;
	C_EnvScreenOverlay overlay;
	C_EnvScreenEffect screenEffect;
	C_FuncConveyor conveyor;
	C_Fish fish;
	fish.InitNetworkedEntity(1, 1);
	fish.SpawnEntity();
	C_EntityParticleTrail trail;
	trail.InitNetworkedEntity(2, 1);
	trail.AttachToParent(&fish, -1);
	C_EnvParticleScript script;
	C_Plasma plasma;
	C_BaseEntity *entities[kClasses] = {&beam, &light, &glow, &end, &fire, &flame, &dissolve, &overlay, &screenEffect,
		&conveyor, &trail, &script, &fish, &plasma};
	std::vector<FuzzReceive::FlatProp> props[kClasses];
	FuzzReceive::Flatten(C_Beam::GetReceiveTable(), 0, props[0]);
	FuzzReceive::Flatten(C_DynamicLight::GetReceiveTable(), 0, props[1]);
	FuzzReceive::Flatten(C_LightGlow::GetReceiveTable(), 0, props[2]);
	FuzzReceive::Flatten(C_SpotlightEnd::GetReceiveTable(), 0, props[3]);
	FuzzReceive::Flatten(C_FireSmoke::GetReceiveTable(), 0, props[4]);
	FuzzReceive::Flatten(C_EntityFlame::GetReceiveTable(), 0, props[5]);
	FuzzReceive::Flatten(C_EntityDissolve::GetReceiveTable(), 0, props[6]);
	FuzzReceive::Flatten(C_EnvScreenOverlay::GetReceiveTable(), 0, props[7], true);
	FuzzReceive::Flatten(C_EnvScreenEffect::GetReceiveTable(), 0, props[8]);
	FuzzReceive::Flatten(C_FuncConveyor::GetReceiveTable(), 0, props[9]);
	FuzzReceive::Flatten(C_EntityParticleTrail::GetReceiveTable(), 0, props[10]);
	FuzzReceive::Flatten(C_EnvParticleScript::GetReceiveTable(), 0, props[11]);
	FuzzReceive::Flatten(C_Fish::GetReceiveTable(), 0, props[12]);
	FuzzReceive::Flatten(C_Plasma::GetReceiveTable(), 0, props[13]);
	bool created[kClasses] = {};

	for (size_t at = 0; at + 5 <= size && at < 5 * 2048; at += 5)
	{
		const int which = data[at] % kClasses;
		int32_t value;
		memcpy(&value, data + at + 1, sizeof(value));
		if (props[which].empty())
			continue;
		const int update = created[which] ? DATA_UPDATE_DATATABLE_CHANGED : DATA_UPDATE_CREATED;
		if (entities[which] == &overlay)
			overlay.BeforeDataUpdate(update);
		if (entities[which] == &script)
			script.BeforeDataChange(update);
		FuzzReceive::Receive(entities[which],
			props[which][static_cast<size_t>(data[at] / kClasses) % props[which].size()], value);
		if (entities[which] == &overlay)
			overlay.PostDataUpdate(update);
		entities[which]->OnDataChanged(update);
		created[which] = true;
		if (entities[which] == &screenEffect)
		{
			const uint8_t kind = static_cast<uint8_t>(value);
			CBitReader message(&kind, 1);
			screenEffect.ReceiveEntityMessage(screenEffect.GetNetworkClass()->m_ClassID, message);
		}
		if (entities[which] == &script)
		{
			char options[301];
			const size_t length = std::min<size_t>(300, size - at - 1);
			memcpy(options, data + at + 1, length);
			options[length] = '\0';
			script.OnAnimEvent(Vector(0, 0, 0), QAngle(0, 0, 0),
				(value & 1) ? C_EnvParticleScript::kEventDestroySprites : C_EnvParticleScript::kEventCreateSprite,
				options);
		}
	}

	const bool fireSmokes = (fire.m_nFlags & C_FireSmoke::FIRESMOKE_SMOKE) != 0;
	for (int frame = 0; frame < 5; ++frame)
	{
		s_ClientWorldEntitiesGlobals.m_flCurTime += 0.015f;
		Vector mins, maxs;
		beam.ComputeBeamBounds(mins, maxs);
		beam.ComputeStartPoint();
		beam.ComputeEndPoint();
		beam.UpdateFrameEffects();
		light.RunClientThink();
		end.RunClientThink();
		glow.SimulateFrame();
		fire.SimulateFrame();
		flame.SimulateFrame();
		dissolve.RunClientThink();
		dissolve.DrawModelNow(0);
		overlay.RunClientThink();
		trail.UpdateEffect(0.015f);
		fish.RunClientThink();
		plasma.UpdateFrameEffects();
		for (CParticleEffectBinding *binding : {&trail.m_EffectBinding, &script.m_ParticleEffect})
		{
			const auto &batches = binding->GetBatches();
			for (unsigned short i = batches.Head(); i != batches.InvalidIndex(); i = batches.Next(i))
			{
				ParticleSimulateCursor cursor{binding, batches[i], 0.015f, nullptr};
				if (binding->GetEffect())
					binding->GetEffect()->StepParticles(&cursor);
			}
		}
		// A burning plasma never shrinks a flame below its least scale.
		for (const C_PlasmaSprite &sprite : plasma.m_Flames)
			Check(!(sprite.m_flSpriteScale < 0.000001f) || !(plasma.m_nFlags & C_Plasma::PLASMA_ACTIVE));
		Check(fireSmokes || !(fire.m_nFlags & C_FireSmoke::FIRESMOKE_SMOKE));
		SetActiveView(Vector(static_cast<float>(frame) * 100.0f, 0, 0), QAngle(0, 0, 0), 0);
		float horz, vert;
		Vector colour;
		glow.m_Glow.ComputeSpriteLook(1.0f, 0, horz, vert, colour);
		// A colour from bytes and a fade within 0..1 stays within 0..1.
		if (created[2])
			Check(!(colour.x > 1.0f) && !(colour.x < 0.0f));
	}
	for (const auto &[key, record] : s_Lights.m_Lights)
		Check(record.m_nKey == key);
	Check(!light.m_pModelLight || light.m_pModelLight->m_nKey == light.EntityIndex());
	Check(!light.m_pSpotEndLight || light.m_pSpotEndLight->m_nKey == -light.EntityIndex());
	for (const char *name : overlay.m_iszOverlayNames)
		Check(memchr(name, '\0', SCREEN_OVERLAY_NAME_LENGTH) != nullptr);
	// The screen effects and the overlay are library-wide: none outlives the input.
	g_pScreenSpaceEffects->DisableAllEffects();
	if (TheViewRender)
		TheViewRender->SetScreenOverlayMaterial(nullptr);
	return 0;
}
