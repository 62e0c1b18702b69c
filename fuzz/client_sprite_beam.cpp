// Received sprite and sprite-trail tables and fuzzed beam arguments. The
// input is a list of 5-byte records: a selector byte and a 32-bit value.
// Selectors below 0x80 hand the value to a property of "DT_Sprite" (even)
// or "DT_SpriteTrail" (odd), counted modulo the properties; selectors from
// 0x80 set one of the beam arguments (kind, flags, model, halo, the float
// arguments, the entity count and handles of a beam entity), and 0xFF makes
// beams of every creation form from the arguments so far, advances them and
// draws them and the beam entity. After every input: the sprite answers its
// easing, bounds and drawing, the beams stay below the records made, and
// removing them all gives every trail point back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/effects/beams.h"
#include "client/effects/sprite.h"
#include "client/effects/spritetrail.h"
#include "client/world/beam.h"
#include "client/effects/spritemodeldata.h"
#include "client/world/spriterenderer.h"
#include "clientreceive.h"
#include "engine/edict.h"
#include "fakeengineclient.h"
#include "fakemodelinfoclient.h"
#include "particletest.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"

namespace
{
#define Check(condition)                                                                                               \
	do                                                                                                                 \
	{                                                                                                                  \
		if (!(condition))                                                                                              \
		{                                                                                                              \
			fprintf(stderr, "fuzz_client_sprite_beam: %s\n", #condition);                                             \
			abort();                                                                                                   \
		}                                                                                                              \
	} while (0)

CEngineGlobals s_ClientSpriteBeamGlobals{};
CFakeModelInfoClient s_SpriteBeamModels;
CFakeEngineClient s_Engine;
// The beams draw with a real sprite material into a counting mesh.
CParticleTestMaterials s_Materials;
CSpriteModelData s_SpriteData;

float AsFloat(int32_t value)
{
	float f;
	memcpy(&f, &value, sizeof(f));
	return f;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static bool s_bSetUp = [] {
		SpewOutputFunc(QuietSpew);
		gpGlobals = &s_ClientSpriteBeamGlobals;
		modelinfoclient = &s_SpriteBeamModels;
		engine = &s_Engine;
		g_pActiveMaterialSystem = &s_Materials;
		s_Materials.m_Mesh.m_bKeepDrawn = false;
		s_Materials.Add("sprites/glow", 64, 32);
		if (s_SpriteData.LoadFromFile("sprites/glow"))
			s_SpriteBeamModels.m_pSpriteData = &s_SpriteData;
		return true;
	}();
	(void)s_bSetUp;
	s_ClientSpriteBeamGlobals.m_flCurTime = 10.0f;
	s_ClientSpriteBeamGlobals.m_flFrameTime = 0.015f;
	s_ClientSpriteBeamGlobals.m_flIntervalPerTick = 0.015f;
	s_SpriteBeamModels.m_nSpriteFrames = 4;

	std::vector<FuzzReceive::FlatProp> spriteProps, trailProps;
	FuzzReceive::Flatten(C_Sprite::GetReceiveTable(), 0, spriteProps);
	FuzzReceive::Flatten(C_SpriteTrail::GetReceiveTable(), 0, trailProps);
	C_Sprite sprite;
	C_SpriteTrail trail;
	sprite.OnDataChanged(DATA_UPDATE_CREATED);

	CViewRenderBeams beams;
	beams.StartUp();
	const int pool = beams.FreeTrailPointCount();
	C_Beam beamEntity;
	BeamCreateParams params;
	params.m_nModelIndex = 3;
	params.m_bRenderable = false;
	float floats[10] = {};
	int made = 0;
	for (size_t at = 0; at + 5 <= size && made < 4096; at += 5)
	{
		const uint8_t selector = data[at];
		int32_t value;
		memcpy(&value, data + at + 1, sizeof(value));
		if (selector < 0x80)
		{
			const std::vector<FuzzReceive::FlatProp> &props = (selector & 1) ? trailProps : spriteProps;
			if (!props.empty())
				FuzzReceive::Receive((selector & 1) ? static_cast<void *>(&trail) : static_cast<void *>(&sprite),
					props[static_cast<size_t>(selector >> 1) % props.size()], value);
			sprite.RunClientThink();
			continue;
		}
		switch (selector)
		{
		case 0x80: params.m_nType = value; beamEntity.m_nBeamType = value; break;
		case 0x81: params.m_nFlags = value; beamEntity.m_nBeamFlags = value; break;
		case 0x82: params.m_nModelIndex = value % 8; break;
		case 0x83: params.m_nHaloIndex = value % 8; beamEntity.m_nHaloIndex = value % 8; break;
		case 0x84: params.m_nSegments = value; break;
		case 0x85: params.m_nStartFrame = value; break;
		case 0x86: beamEntity.m_nNumBeamEnts = value; break;
		case 0x87: beamEntity.m_nAttachIndex[static_cast<uint32_t>(value) % 10] = value; break;
		case 0x88: s_ClientSpriteBeamGlobals.m_flCurTime = AsFloat(value); break;
		case 0xFF:
			params.m_flHaloScale = beamEntity.m_fHaloScale = floats[0];
			params.m_flLife = floats[1];
			params.m_flWidth = beamEntity.m_fWidth = floats[2];
			params.m_flEndWidth = beamEntity.m_fEndWidth = floats[3];
			params.m_flAmplitude = beamEntity.m_fAmplitude = floats[4];
			params.m_flSpeed = beamEntity.m_fSpeed = floats[5];
			params.m_flFrameRate = beamEntity.m_flFrameRate = floats[6];
			params.m_flStartRadius = floats[7];
			params.m_flEndRadius = floats[8];
			params.m_vecEnd.Init(floats[9], floats[2], floats[7]);
			params.m_vecCenter = params.m_vecEnd;
			beamEntity.m_vecEndPos = params.m_vecEnd;
			beamEntity.m_fStartFrame = floats[6];
			for (Beam_t *beam : {beams.MakePointBeam(params), beams.MakeCircleBeam(params),
					 beams.MakePointRing(params), beams.MakeEntityBeam(params), beams.MakeFollowBeam(params)})
			{
				if (beam)
					beams.DrawBeam(beam);
			}
			made += 5;
			beams.AdvanceBeams();
			beams.DrawBeamEntity(&beamEntity);
			break;
		default:
			floats[selector % 10] = AsFloat(value);
			break;
		}
	}
	Check(beams.ActiveBeamCount() <= made);
	sprite.GetAnimatedScale();
	sprite.GetAnimatedBrightness();
	Vector mins, maxs;
	sprite.GetDrawBounds(mins, maxs);
	sprite.AdvanceFrames(sprite.m_flSpriteFramerate);
	sprite.DrawModelNow(0);
	// The trail samples, bounds and converts whatever its indices say.
	trail.m_nStepCount = static_cast<int>(size % 200) - 60;
	trail.m_nFirstStep = -static_cast<int>(size);
	for (int i = 0; i < 3; ++i)
	{
		s_ClientSpriteBeamGlobals.m_flCurTime += 1.0f;
		trail.RunClientThink();
	}
	trail.m_flPrevSkyboxScale = trail.m_flSkyboxScale + 1.0f;
	trail.ConvertFromSkyboxSpace();
	Check(trail.StepCount() >= 0 && trail.StepCount() <= C_SpriteTrail::MAX_SPRITE_TRAIL_POINTS);
	beams.RemoveAllBeams();
	Check(beams.ActiveBeamCount() == 0 && beams.FreeTrailPointCount() == pool);
	beams.ShutDown();
	return 0;
}
