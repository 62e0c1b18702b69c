// The client leaf system under random calls: registering, creating, moving,
// regrouping and removing 48 renderables, random and stale handles and leaf
// numbers, shadows projected along rays and as flashlight volumes, views
// collected over random leaf lists, leaf walks with random iterators, and
// level changes with a new leaf count. The input is a series of operations
// (one byte picks the operation, the bytes after it its arguments). Nothing
// may crash, hang or overrun; after every operation each renderable holds
// either no handle or the handle of a record that is its own, and no two
// share one; at the end, with everything removed, no record, shadow or link
// is left.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/view/clientleafsystem.h"
#include "client/view/renderlist.h"
#include "fakeleafengine.h"
#include "fakemodelinfoclient.h"
#include "game_shared/util/matrix4x4.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

namespace
{
constexpr int kRenderables = 48;
constexpr int kShadows = 8;

// Reading past the end yields zeros instead of failing, so an operation cut short by the end of
// the input still runs, with zero for its missing arguments.
class CReader
{
public:
	CReader(const uint8_t *data, size_t size) : m_pData(data), m_nSize(size) {}
	bool More() const { return m_nPos < m_nSize; }
	uint8_t Byte() { return m_nPos < m_nSize ? m_pData[m_nPos++] : 0; }
	uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
	// Mostly small coordinates, now and then a hostile one.
	float Coordinate()
	{
		const uint8_t kind = Byte();
		switch (kind)
		{
		case 250:
			return -1.0e30f;
		case 251:
			return 1.0e30f;
		case 252:
			return std::numeric_limits<float>::quiet_NaN();
		case 253:
			return std::numeric_limits<float>::infinity();
		default:
			// Any kind byte outside 250..253 costs two more bytes and gives -2000 to 63535; a word
			// of 2000 gives 0. The special values above use up the kind byte alone.
			return static_cast<float>(Word()) - 2000.0f;
		}
	}

private:
	const uint8_t *m_pData;
	size_t m_nSize;
	size_t m_nPos = 0;
};

class CCountingShadows final : public IClientLeafShadowEnum
{
public:
	// Counts calls without looking at which shadow is visited, so a shadow reported twice counts
	// twice.
	void VisitShadow(unsigned short) override { ++m_nVisits; }
	int m_nVisits = 0;
};

class CSomeDetails final : public IDetailObjectSystem
{
public:
	IClientRenderable *GetDetailRenderable(int index) override
	{
		// Indices 0, 3, 6 give null, so callers meet details without a renderable; 1 gives the
		// translucent element 1, while 2 and 4 give element 0.
		return index % 3 == 0 ? nullptr : &m_Renderables[index % 2];
	}
	CFakeLeafRenderable m_Renderables[2];
};

// The constructor stores the addresses of these members in global interface pointers, so a Scene
// must outlive every use of the client code.
struct Scene
{
	CFakeLeafEngine m_Engine{64};
	CFakeLeafRenderView m_RenderView;
	CFakeModelInfoClient m_ModelInfo;
	CSomeDetails m_Details;
	CRenderList m_List;

	Scene()
	{
		SpewOutputFunc(QuietSpew);
		engine = &m_Engine;
		render = &m_RenderView;
		modelinfoclient = &m_ModelInfo;
		detailobjectsystem = &m_Details;
		m_Details.m_Renderables[1].m_bTranslucent = true;
	}
};

void Check(CClientLeafSystem &system, CFakeLeafRenderable *renderables)
{
	// One flag for each value a 16-bit handle can take, so a handle indexes it directly.
	std::vector<bool> taken(0x10000, false);
	for (int i = 0; i < kRenderables; ++i)
	{
		const ClientRenderHandle_t handle = renderables[i].m_hRender;
		if (handle == INVALID_CLIENT_RENDER_HANDLE)
			continue;
		// The handle must lead back to this very renderable: a record that was freed or given to
		// another while m_hRender still names it fails here.
		if (system.RenderableOf(handle) != &renderables[i] || taken[handle])
			abort();
		taken[handle] = true;
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	// Made once and never deleted, because the global pointers keep referring to it. Its render
	// list carries over between inputs; the leaf count and the fixed area are set anew for each.
	static Scene *scene = new Scene;
	CReader in(data, size);
	// An even count from 0 to 510, so a level without leaves occurs too. It is set before the
	// level load below.
	scene->m_Engine.m_Query.m_nLeafCount = in.Byte() * 2;
	scene->m_Engine.m_nFixedArea = in.Byte() % 4 == 0 ? -1 : -2;

	CClientLeafSystem system;
	system.OnLevelLoadBeforeEntities();
	CFakeLeafRenderable renderables[kRenderables];
	ClientLeafShadowHandle_t shadows[kShadows];
	for (ClientLeafShadowHandle_t &shadow : shadows)
		shadow = INVALID_LEAF_SHADOW_HANDLE;
	const EngineModel *models[] = {nullptr, scene->m_ModelInfo.GetModel(1), scene->m_ModelInfo.GetModel(2),
		scene->m_ModelInfo.GetModel(4)};
	int frame = 0;

	// Each step takes at least two bytes, the operation and the renderable, and the cap bounds the
	// work a long input can cause.
	for (int step = 0; in.More() && step < 4000; ++step)
	{
		const uint8_t op = in.Byte();
		CFakeLeafRenderable &r = renderables[in.Byte() % kRenderables];
		switch (op % 18)
		{
		case 0:
			// Only a renderable without a handle is registered. Otherwise no argument bytes are
			// read, and the next byte is taken as a new operation.
			if (r.m_hRender == INVALID_CLIENT_RENDER_HANDLE)
			{
				r.m_pModel = models[in.Byte() % 4];
				r.m_bTranslucent = in.Byte() & 1;
				system.RegisterRenderable(&r, in.Byte() % 10);
			}
			break;
		case 1:
			if (r.m_hRender == INVALID_CLIENT_RENDER_HANDLE)
				system.CreateRenderableRecord(&r, in.Byte() & 1);
			break;
		case 2:
			// A random word may hit the live handle of a different renderable. Check then fails if
			// that renderable still holds a handle that no longer leads to it.
			system.RemoveRenderableRecord(in.Byte() & 1 ? r.m_hRender : in.Word());
			break;
		case 3:
			system.MarkRenderableMoved(in.Byte() & 1 ? r.m_hRender : in.Word());
			break;
		case 4:
			system.SetRenderableGroup(in.Byte() & 1 ? r.m_hRender : in.Word(), in.Byte() % 10);
			break;
		case 5:
			system.SetRenderableGroupRaw(in.Byte() & 1 ? r.m_hRender : in.Word(), in.Byte() % 10);
			break;
		case 6:
		{
			unsigned short leaves[8];
			const int count = in.Byte() % 9;
			// Bytes give leaves 0 to 255, words often numbers beyond the level's leaf count;
			// repeats are possible.
			for (int i = 0; i < count; ++i)
				leaves[i] = in.Byte() & 1 ? in.Byte() : in.Word();
			system.AssignRenderableLeaves(in.Byte() & 1 ? r.m_hRender : in.Word(), count, leaves);
			break;
		}
		case 7:
		{
			const float low = in.Coordinate();
			// The extent is 0 to 5100 wide. At 1.0e30 that width is lost in float rounding, so
			// both ends are equal; a NaN passes into both.
			r.SetX(low, low + static_cast<float>(in.Byte()) * 20.0f);
			r.m_nBlend = in.Byte();
			break;
		}
		case 8:
			system.PreRender();
			break;
		case 9:
			// The new leaf count goes in between unload and load. Renderables keep whatever
			// handles they hold, but the shadow handles are forgotten without being unregistered,
			// so later steps do not take them for shadows of the new level.
			system.OnLevelUnloadAfterEntities();
			scene->m_Engine.m_Query.m_nLeafCount = in.Byte() * 2;
			system.OnLevelLoadBeforeEntities();
			for (ClientLeafShadowHandle_t &shadow : shadows)
				shadow = INVALID_LEAF_SHADOW_HANDLE;
			break;
		case 10:
		{
			// Each slot toggles between registered and free, which keeps at most kShadows shadows
			// registered at a time.
			ClientLeafShadowHandle_t &shadow = shadows[in.Byte() % kShadows];
			if (shadow == INVALID_LEAF_SHADOW_HANDLE)
				shadow = system.RegisterShadow(in.Word(), in.Byte());
			else
			{
				system.UnregisterShadow(shadow);
				shadow = INVALID_LEAF_SHADOW_HANDLE;
			}
			break;
		}
		case 11:
		{
			const float size[2] = {in.Coordinate(), in.Coordinate()};
			const Vector origin(in.Coordinate(), 0.0f, 0.0f);
			const Vector direction(in.Byte() & 1 ? 1.0f : -1.0f, 0.0f, 0.0f);
			const uint16_t pick = in.Word();
			// Words below 0x100 pick a slot, which may be empty: 0x000A gives slot 2. Larger words
			// are passed as raw handles.
			system.ProjectShadowAlongRay(pick < 0x100 ? shadows[pick % kShadows] : pick, origin, direction, size,
				in.Coordinate());
			break;
		}
		case 12:
		{
			Matrix4x4 worldToLight;
			for (int row = 0; row < 4; ++row)
			{
				for (int column = 0; column < 4; ++column)
					worldToLight[row][column] = in.Coordinate() / 1000.0f;
			}
			system.ProjectFlashlightVolume(shadows[in.Byte() % kShadows], worldToLight);
			break;
		}
		case 13:
		{
			unsigned short leaves[16];
			const int count = in.Byte() % 17;
			for (int i = 0; i < count; ++i)
				leaves[i] = in.Byte() & 1 ? in.Byte() : in.Word();
			CCountingShadows visits;
			system.VisitShadowsInLeaves(count, leaves, &visits);
			// Each shadow may be visited only once per call, even if it lies in several of the
			// leaves or a leaf is listed twice.
			if (visits.m_nVisits > kShadows)
				abort();
			break;
		}
		case 14:
		{
			unsigned short leaves[24];
			const int count = in.Byte() % 25;
			for (int i = 0; i < count; ++i)
				leaves[i] = in.Byte() & 7 ? in.Byte() : in.Word();
			++frame;
			// The collection below must use the same leaf list, positions and frame number as this
			// call.
			system.AssignTranslucentRenderLeaves(count, leaves, nullptr, frame);
			// Only the counts are reset; the entries themselves stay and are overwritten.
			memset(scene->m_List.m_RenderGroupCounts, 0, sizeof(scene->m_List.m_RenderGroupCounts));
			RenderCollectInfo info{};
			info.m_pRenderList = &scene->m_List;
			info.m_nRenderFrame = frame;
			info.m_nDetailBuildFrame = in.Byte() % 3;
			info.m_bDrawDetailObjects = in.Byte() & 1;
			for (int i = 0; i < count; ++i)
			{
				const int before = scene->m_List.m_RenderGroupCounts[RENDER_GROUP_TRANSLUCENT_ENTITY];
				system.CollectLeafRenderables(leaves[i], i, info);
				const int after = scene->m_List.m_RenderGroupCounts[RENDER_GROUP_TRANSLUCENT_ENTITY];
				// Sorts just what this leaf appended: if the count went from 5 to 8, the three
				// entries from index 5.
				SortTranslucentByDepth(&scene->m_List.m_RenderGroups[RENDER_GROUP_TRANSLUCENT_ENTITY][before],
					after - before);
			}
			CUtlVector<IClientRenderable *> opaque, translucent;
			system.CollectViewModelRenderables(opaque, translucent);
			break;
		}
		case 15:
		{
			int leaves[kMaxRenderableLeaves];
			const ClientRenderHandle_t handle = in.Byte() & 1 ? r.m_hRender : in.Word();
			if (system.GetRenderableLeafList(handle, leaves) > kMaxRenderableLeaves)
				abort();
			int leaf = 0;
			const unsigned short iterator = in.Word();
			unsigned short out = 0;
			system.IterateRenderableLeaves(handle, &leaf, in.Byte() & 1 ? &iterator : nullptr, &out);
			system.IsRenderableInVisibleLeaf(&r);
			break;
		}
		case 16:
			system.SetAlternateSorting(in.Byte() & 1 ? r.m_hRender : in.Word(), in.Byte() & 1);
			system.SetDrawStaticProps(in.Byte() & 1);
			break;
		case 17:
		{
			// The word is read as signed, so negative leaves occur: 0xFFFF gives -1.
			const int leaf = in.Byte() & 1 ? in.Byte() : static_cast<int16_t>(in.Word());
			int first = 0, count = 0;
			if (in.Byte() & 1)
				system.SetLeafDetailRange(leaf, in.Byte(), in.Byte());
			else
				system.MarkLeafDetailDrawn(leaf, in.Byte() % 3, first, count);
			break;
		}
		}
		Check(system, renderables);
	}

	// Renderables without a record pass the invalid handle here, as empty slots do in the shadow
	// loop, so both calls must accept it.
	for (CFakeLeafRenderable &r : renderables)
		system.RemoveRenderableRecord(r.m_hRender);
	for (ClientLeafShadowHandle_t shadow : shadows)
		system.UnregisterShadow(shadow);
	// Checked before the level unload, so the counts show what the removals themselves gave back.
	if (system.RenderableCount() != 0 || system.ShadowsOnRenderableCount() != 0 || system.MovedCount() != 0 ||
		system.ViewModelCount() != 0)
		abort();
	system.OnLevelUnloadAfterEntities();
	return 0;
}
