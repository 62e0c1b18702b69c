// Model bytes (fuzz_studiomodel's input: a 16-bit length, the model, and
// the rest as the model its first include names and as its animation-block
// file) on a client animated entity, as the client library meets a model:
// for whatever the validator accepts, C_BaseAnimating::SetupBones of every
// sequence at several cycles and bone masks (with and without IK, a short
// output array, attachments) and C_BaseAnimating::FireSequenceEvents across
// the cycle, wrapping and reset. Received values beyond the model's
// (sequence, hit-box set, force bone) come from the input too. An accepted
// model must never crash, hang or overrun any reader.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "client/animation/baseanimating.h"
#include "client/core/engineinterfaces.h"
#include "engine/imodelinfo.h"
#include "game_shared/animation/studiomodelheader.h"
#include "host/core/enginehost.h"
#include "host/studiomodel/studiomodel.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

namespace
{
const int MAX_SEQUENCES = 24;

// One host for the whole run (its model table is emptied for each input).
CEngineHost &Host()
{
	static CEngineHost *s_pHost = new CEngineHost;
	return *s_pHost;
}

void Exercise(C_BaseAnimating &entity, int extra)
{
	StudioModelHeader *model = entity.StudioHeader();
	if (!model)
		return;
	static Matrix3x4 bones[MAXSTUDIOBONES];
	const int sequences = model->SequenceCount() < MAX_SEQUENCES ? model->SequenceCount() : MAX_SEQUENCES;
	const int masks[] = {BONE_USED_BY_HITBOX, BONE_USED_BY_ATTACHMENT, BONE_USED_BY_ANYTHING};
	for (int sequence = -1; sequence <= sequences; ++sequence)
	{
		entity.m_nSequence = sequence == sequences ? sequence + extra : sequence;
		entity.m_nRenderOptions = (sequence & 1) ? RENDER_OPTION_NO_IK : 0;
		for (float cycle : {0.0f, 0.3f, 0.97f, 0.1f, -0.3f})
		{
			AdvanceBoneCacheFrame();
			entity.AssignCycle(cycle);
			for (int mask : masks)
				entity.SetupBones(bones, MAXSTUDIOBONES, mask, gpGlobals->m_flCurTime);
			entity.SetupBones(bones, 2, BONE_USED_BY_ANYTHING, gpGlobals->m_flCurTime);
			Vector origin;
			QAngle angles;
			for (int attachment = 0; attachment <= entity.AttachmentCount() + 1; ++attachment)
				entity.GetAttachmentPlacement(attachment, origin, angles);
			entity.FireSequenceEvents(model);
		}
		entity.m_nResetEventsParity = (entity.m_nResetEventsParity + 1) % 8;
		entity.FireSequenceEvents(model);
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	SpewOutputFunc(QuietSpew);
	if (size < 3)
		return 0;
	const int extra = data[0];
	size_t mainSize = data[1] | (data[2] << 8);
	data += 3;
	size -= 3;
	if (mainSize > size)
		mainSize = size;
	const std::vector<uint8> main(data, data + mainSize);
	const std::vector<uint8> included(data + mainSize, data + size);

	CEngineHost &host = Host();
	CHostModelInfo &models = host.GetModelInfo();
	models.ResetPrecache();
	models.GetStudioModels().Clear();
	const ModelCacheHandle handle = models.GetStudioModels().Add("models/fuzz.mdl", main, &included);
	const StudioHeader *header = models.FindStudioHeader(handle);
	if (!header)
		return 0;
	if (header->m_nIncludeModelCount > 0)
		models.GetStudioModels().Add(header->IncludeModelAt(0)->Name(), included);

	modelinfoclient =
		static_cast<IModelInfoClient *>(CEngineHost::ClientFactory(MODELINFO_CLIENT_INTERFACE_VERSION, nullptr));
	mdlcache = &host.GetModelCache();
	gpGlobals = &host.GetClientGlobals();
	gpGlobals->m_flCurTime = 10.0f;
	gpGlobals->m_flFrameTime = 0.015f;
	C_BaseAnimating::SetBoneAccessRights(true, true);
	{
		C_BaseAnimating entity;
		entity.SetModelByNumber(host.GetEngineServer().PrecacheModel("models/fuzz.mdl", true));
		entity.m_hRender = 0;  // as if drawn, so that its events fire
		entity.m_nHitboxSet = extra;
		entity.m_nForceBone = extra * 3;
		entity.m_nMuzzleFlashParity = static_cast<unsigned char>(extra & 3);
		Exercise(entity, extra);
		entity.m_hRender = INVALID_LIST_HANDLE;
	}
	return 0;
}
