// The detail props lumps as a map gives them: random "dprp" (version 4),
// "dplt" and "dplh" bytes through a level load and one view (the per-view
// fade, the full translucent pass over every leaf, the in-leaf pass with
// and without a closest point, every object's renderable and lighting).
// Input: the level's leaf count (1 to 256), a flags byte (bit 0: high dynamic
// range, so "dplh" is read), the length of the "dprp" bytes (24-bit), then
// those bytes, and the rest is the lighting lump. Nothing may crash, hang or
// overrun; every leaf range lies inside the objects, and an object with light
// styles has a range inside the lighting records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/view/clientleafsystem.h"
#include "client/view/detailobjectsystem.h"
#include "detailtest.h"
#include "engine/imaterialsystemhardwareconfig.h"
#include "fuzzcheck.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"

namespace
{
class CHdrConfig final : public IMaterialSystemHardwareConfig
{
public:
	int GetDXSupportLevel() const override { return 90; }
	bool SupportsPixelShaders_2_0() const override { return true; }
	HDRType_t GetHDRType() const override { return m_Type; }
	int MaxBlendMatrices() const override { return 4; }
	HDRType_t m_Type = HDR_TYPE_NONE;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static CSpewCapture *quiet = new CSpewCapture;
	quiet->Clear();
	if (size < 5)
		return 0;
	const int leafCount = data[0] + 1;
	const bool hdr = (data[1] & 1) != 0;
	size_t propsLength = static_cast<size_t>(data[2] | (data[3] << 8) | (data[4] << 16));
	data += 5;
	size -= 5;
	if (propsLength > size)
		propsLength = size;
	const std::vector<uint8> props(data, data + propsLength);
	const std::vector<uint8> lighting(data + propsLength, data + size);

	CHdrConfig config;
	config.m_Type = hdr ? HDR_TYPE_INTEGER : HDR_TYPE_NONE;
	IMaterialSystemHardwareConfig *savedConfig = g_pMaterialSystemHardwareConfig;
	g_pMaterialSystemHardwareConfig = &config;
	{
		CDetailTestScope scope(leafCount, props);
		// The scope read "dplt"; load again with both lighting lumps set so
		// that the chosen one is the input's.
		DetailObjectSystem()->OnLevelUnloadBeforeEntities();
		scope.m_Engine.m_Lumps[GAMELUMP_DETAIL_PROP_LIGHTING] = {0, lighting};
		scope.m_Engine.m_Lumps[GAMELUMP_DETAIL_PROP_LIGHTING_HDR] = {0, lighting};
		scope.m_Materials.m_Mesh.m_Inner.m_bKeepDrawn = false;
		DetailObjectSystem()->OnLevelLoadBeforeEntities();

		CDetailObjectSystem &system = scope.System();
		const int objects = system.ObjectCount();
		for (int leaf = 0; leaf < leafCount; ++leaf)
		{
			int first = 0, count = 0;
			ClientLeafSystem()->GetLeafDetailRange(leaf, first, count);
			FuzzCheck(count == 0 || (first >= 0 && first + count <= objects));
		}
		for (int i = 0; i < objects; ++i)
		{
			CDetailModel &object = system.Object(i);
			uint32 packed = 0;
			if (object.HasLightStyles())
			{
				FuzzCheck(system.FindLightStyles(&object, packed));
				FuzzCheck(static_cast<int64>(packed & 0xFFFFFF) + (packed >> 24) <= system.LightingRecordCount());
			}
			if (object.GetType() != DETAIL_PROP_TYPE_MODEL)
				FuzzCheck(object.GetSpriteIndex() < system.SpriteCount());
			system.GetDetailRenderable(i);
		}

		// One view from the middle of the leaves (leaf i is x 100 i .. 100 i + 100).
		const Vector eye(leafCount * 50.0f, 0.0f, 32.0f), forward(1.0f, 0.0f, 0.0f);
		system.BuildDetailObjectRenderLists(eye);
		std::vector<int> leaves(static_cast<size_t>(leafCount));
		for (int leaf = 0; leaf < leafCount; ++leaf)
			leaves[static_cast<size_t>(leaf)] = leaf;
		system.BeginTranslucentDetailPass();
		system.RenderTranslucentDetailObjects(eye, forward, leafCount, leaves.data());
		const Vector point(leafCount * 50.0f + 300.0f, 0.0f, 0.0f);
		for (int leaf = 0; leaf < leafCount; ++leaf)
		{
			system.RenderTranslucentDetailObjectsInLeaf(eye, forward, leaf, &point);
			system.RenderTranslucentDetailObjectsInLeaf(eye, forward, leaf, nullptr);
		}
		FuzzCheck(scope.m_Materials.m_nPushes == scope.m_Materials.m_nPops);
		const CDetailTestMesh &mesh = scope.m_Materials.m_Mesh;
		for (size_t i = 0; i < mesh.m_Batches.size() && i < mesh.m_Written.size(); ++i)
			FuzzCheck(mesh.m_Written[i] <= mesh.m_Batches[i] && mesh.m_Batches[i] >= 0);
	}
	g_pMaterialSystemHardwareConfig = savedConfig;
	return 0;
}
