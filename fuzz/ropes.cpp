// Ropes: received fields, impulse messages and a model's "Cables" key text,
// then 100 frames of simulation and drawing. The input is a list of 5-byte
// records up to a byte 0xFF at a record's start (or the end): a selector and
// a 32-bit value. Selector 0..199 picks one of two network ropes (selector
// modulo 2) and one of its received properties (selector / 2, counted
// modulo them); the value goes through the property's proxy and the rope's
// data-changed update runs. 200..249 sends the value to rope selector % 2
// as one component of its impulse message (three floats, the value's bits
// as a float); 250..254 are ignored. What follows the 0xFF is key-value
// text: each block of its "Cables" section becomes a client-only rope on a
// model-less animating entity. Then every rope thinks and draws through the
// rope manager (a back material, smoothing on, DirectX level 90) for 100
// frames, with a "ShakeRopes" effect of values from the input every tenth.
// Afterwards every rope has 2 to 10 nodes, each strip holds at most 82
// segments, the mesh wrote no more than it reserved, and (under the
// sanitizers) nothing reads past the node or segment arrays.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/animation/baseanimating.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/clienteffects.h"
#include "client/view/viewrender.h"
#include "client/world/ropekeyframe.h"
#include "client/world/ropemanager.h"
#include "clientreceive.h"
#include "engine/edict.h"
#include "game/clientclass.h"
#include "fakeengineclient.h"
#include "fakemodelinfoclient.h"
#include "game_shared/util/effectparams.h"
#include "particletest.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"
#include "tier1/bitbuf.h"
#include "tier1/keyvalues.h"

namespace RopesFuzz
{
#define RopeCheck(condition)                                                                                           \
	do                                                                                                                 \
	{                                                                                                                  \
		if (!(condition))                                                                                              \
		{                                                                                                              \
			fprintf(stderr, "fuzz_ropes: %s\n", #condition);                                                           \
			abort();                                                                                                   \
		}                                                                                                              \
	} while (0)

CEngineGlobals s_Globals{};
CFakeModelInfoClient s_Models;
CClientEntityList s_List;
CFakeEngineClient s_Engine;
CParticleTestMaterials s_Materials;
RopeSegmentList s_List1;

float FloatOf(int32_t bits)
{
	float value;
	memcpy(&value, &bits, sizeof(value));
	return value;
}

void SendImpulse(C_RopeKeyframe &rope, const float impulse[3])
{
	uint8_t bytes[16];
	CBitWriter writer(bytes, sizeof(bytes));
	for (int i = 0; i < 3; ++i)
		writer.WriteFloat(impulse[i]);
	CBitReader reader(bytes, sizeof(bytes));
	rope.ReceiveEntityMessage(rope.GetNetworkClass()->m_ClassID, reader);
}
} // namespace RopesFuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	using namespace RopesFuzz;
	static bool s_bSetUp = [] {
		SpewOutputFunc(QuietSpew);
		gpGlobals = &s_Globals;
		modelinfoclient = &s_Models;
		cl_entitylist = &s_List;
		engine = &s_Engine;
		s_Engine.m_nDXSupportLevel = 90;
		g_pActiveMaterialSystem = &s_Materials;
		s_Materials.Add("cable/cable", 64, 128);
		s_Materials.Add("cable/cable_back", 64, 128);
		s_Materials.Add("asdf", 16, 16);
		s_Materials.m_Mesh.m_bKeepDrawn = false;
		return true;
	}();
	(void)s_bSetUp;
	s_Globals.m_flCurTime = 10.0f;
	s_Globals.m_flFrameTime = 0.015f;
	SetActiveView(Vector(-200, 0, 50), QAngle(0, 0, 0), 0);

	C_RopeKeyframe ropes[2];
	std::vector<FuzzReceive::FlatProp> props;
	FuzzReceive::Flatten(C_RopeKeyframe::GetReceiveTable(), 0, props);
	bool created[2] = {};
	float impulse[2][3] = {};
	int impulseAt[2] = {};
	float shake[3] = {0.0f, 100.0f, 50.0f};

	size_t at = 0;
	for (; at + 5 <= size && at < 5 * 1024 && data[at] != 0xFF; at += 5)
	{
		const int selector = data[at];
		int32_t value;
		memcpy(&value, data + at + 1, sizeof(value));
		const int which = selector % 2;
		if (selector < 200 && !props.empty())
		{
			FuzzReceive::Receive(&ropes[which], props[static_cast<size_t>(selector / 2) % props.size()], value);
			ropes[which].OnDataChanged(created[which] ? DATA_UPDATE_DATATABLE_CHANGED : DATA_UPDATE_CREATED);
			created[which] = true;
		}
		else if (selector < 250)
		{
			impulse[which][impulseAt[which]] = FloatOf(value);
			shake[impulseAt[which]] = FloatOf(value);
			if (++impulseAt[which] == 3)
			{
				SendImpulse(ropes[which], impulse[which]);
				impulseAt[which] = 0;
			}
		}
	}
	// Both ropes draw with the cable pair whatever model index arrived.
	for (C_RopeKeyframe &rope : ropes)
	{
		rope.SetupMaterialsAndNodes("cable/cable");
		rope.m_RopeFlags |= ROPE_SIMULATE;
		rope.m_bReadyToDraw = true;
	}

	C_BaseAnimating *holder = new C_BaseAnimating;
	holder->InitClientSideEntity(nullptr, 0);
	if (at < size && data[at] == 0xFF)
	{
		const std::string text(reinterpret_cast<const char *>(data + at + 1), size - at - 1);
		KeyValues *keys = new KeyValues("");
		if (keys->LoadFromText("fuzz", text.c_str()))
			holder->AddCableRopes(keys);
		keys->Destroy();
	}

	CRopeManager *manager = GetRopeManager();
	for (int frame = 0; frame < 100; ++frame)
	{
		s_Globals.m_flCurTime += 0.015f;
		if (frame % 10 == 0)
		{
			CEffectParams params;
			params.m_vOrigin.Init(shake[0], 0.0f, 0.0f);
			params.m_flRadius = shake[1];
			params.m_flMagnitude = shake[2];
			DispatchEffect("ShakeRopes", params);
		}
		manager->ClearRenderCache();
		for (C_RopeKeyframe *rope = FirstLiveRope(); rope; rope = rope->m_pNextLiveRope)
		{
			rope->RunClientThink();
			rope->m_bReadyToDraw = true;
			rope->DrawModelNow(0);
			RopeCheck(rope->NodeCount() >= 2 && rope->NodeCount() <= 10);
			rope->BuildRenderSegments(&s_List1);
			RopeCheck(s_List1.m_nSegments <= MAX_ROPE_SEGMENTS_DRAWN);
		}
		manager->DrawRenderCache();
		RopeCheck(s_Materials.m_Mesh.m_nUnlocked <= static_cast<int>(s_Materials.m_Mesh.m_Locked.size()));
	}
	manager->ClearRenderCache();
	holder->DestroyCableRopes();
	holder->ReleaseObject();
	return 0;
}
