/*
 * Keeps the list of live effect bindings, steps them each frame, and hands out the materials and
 * memory blocks their particles use. Attaching puts a binding in the list and the leaf system, and
 * from then on SimulateEffects updates, steps and re-registers it until its BINDING_REMOVE flag
 * gets it detached. The manager never deletes bindings or effects: it calls OnDetached, and the
 * effect decides whether to delete itself, so loops that may detach read the next index first.
 * Materials, page groups and cached blocks do belong to it and go in ShutDown. FindMaterial
 * returns null until StartUp has stored a material system.
 */
#include "client/effects/particlemgr.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "client/core/engineinterfaces.h"
#include "client/effects/particleeffect.h"
#include "client/view/clientleafsystem.h"
#include "engine/ienginerandom.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "tier0/dbg.h"
#include "tier0/memalloc.h"
#include "tier0/poolpoison.h"
#include "tier0/vprof.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

ConVar r_drawparticles("r_drawparticles", "1", FCVAR_CHEAT, "Enable/disable particle rendering");
ConVar particle_simulateoverflow("particle_simulateoverflow", "0", FCVAR_CHEAT,
	"Used for stress-testing particle systems. Randomly denies creation of particles.");
ConVar cl_particleeffect_aabb_buffer("cl_particleeffect_aabb_buffer", "2", FCVAR_CHEAT,
	"Add this amount to a particle effect's bbox in the leaf system so if it's growing slowly, it won't have to be "
	"reinserted as often.");
ConVar cl_particles_show_bbox("cl_particles_show_bbox", "0", FCVAR_CHEAT);

namespace
{
void DumpParticleEffects()
{
	ParticleMgr()->DumpEffects();
}
ConCommand cl_particles_dump_effects("cl_particles_dump_effects", DumpParticleEffects, "", 0);

// Orders the factory map by text. The keys are plain pointers, so a registered name has to outlive
// the map.
bool EffectFactoryNameLess(const char *const &a, const char *const &b)
{
	return strcmp(a, b) < 0;
}

void SetIdentity(Matrix4x4 &m)
{
	m.Set(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}
} // namespace

CParticleMgr::CParticleMgr() : m_Materials(true), m_EffectFactories(0, 0, EffectFactoryNameLess)
{
	SetIdentity(m_mModelView);
	// The entry points to a group inside itself, so a copied entry would still refer to this one's
	// group.
	m_DefaultMaterial.m_pGroup = &m_DefaultMaterial.m_DefaultGroup;
}

CParticleMgr::~CParticleMgr()
{
	ShutDown();
}

bool CParticleMgr::StartUp(int maxParticles, IMaterialSystem *materialSystem)
{
	CallJournal_Record("CParticleMgr::StartUp");
	// Has to come before the assignment below, because ShutDown sets m_pMaterialSystem to null. It
	// also makes a second StartUp begin with no materials or effects.
	ShutDown();
	m_pMaterialSystem = materialSystem;
	return true;
}

void CParticleMgr::ShutDown()
{
	// An effect that deletes itself here is detached by its binding's
	// destructor, which unlinks it: take the next index first.
	for (unsigned short i = m_Effects.Head(); i != m_Effects.InvalidIndex();)
	{
		const unsigned short next = m_Effects.Next(i);
		CParticleEffectBinding *binding = m_Effects[i];
		if (binding->m_pSim)
			binding->m_pSim->OnDetached();
		i = next;
	}
	// Bindings still alive (effects that do not delete themselves) are
	// detached without being told again; their leaf-system records go now,
	// or the leaf system would keep a renderable that may be destroyed.
	for (unsigned short i = m_Effects.Head(); i != m_Effects.InvalidIndex(); i = m_Effects.Next(i))
	{
		CParticleEffectBinding *binding = m_Effects[i];
		if (CClientLeafSystem *leafSystem = ClientLeafSystem())
			leafSystem->RemoveRenderableRecord(binding->m_hRenderHandle);
		binding->m_hRenderHandle = INVALID_CLIENT_RENDER_HANDLE;
		binding->m_ListIndex = 0xFFFF;
		binding->m_Flags |= BINDING_DETACHED;
	}
	m_Effects.Purge();

	for (unsigned short i = m_Materials.First(); i != m_Materials.InvalidIndex(); i = m_Materials.Next(i))
		delete m_Materials[i];
	m_Materials.RemoveAll();
	// The recent slots hold indices into m_Materials. Left in place, a later FindMaterial with the
	// same name pointer would read an element that is gone.
	for (RecentMaterial &recent : m_RecentMaterials)
		recent = RecentMaterial{};

	for (int i = 0; i < m_PageGroups.Count(); ++i)
		delete m_PageGroups[i];
	m_PageGroups.Purge();

	if (m_pMaterialSystem)
		m_pMaterialSystem->UncacheUnusedMaterials(false);
	m_pMaterialSystem = nullptr;
	ReleaseFreeBlocks();
}

void CParticleMgr::ReleaseFreeBlocks()
{
	while (m_nFreeBlocks > 0)
	{
		void *block = m_FreeBlocks[--m_nFreeBlocks];
		// FreeParticleMemory poisoned the block when it was stored, so that is undone over the
		// same length before the allocator gets it back.
		UnpoisonPooledBlock(block, kParticleBlockSize);
		g_pMemAlloc->Free(block);
	}
}

void CParticleMgr::Update(float frameTime)
{
	CallJournal_RecordFrame("CParticleMgr::Update");
	if (!IsStarted())
		return;
	SimulateEffects(frameTime);
}

// Works in two passes. The first updates and steps, and the second detaches whatever has
// BINDING_REMOVE set, including effects that set it during the first pass. An effect that wants to
// end during UpdateEffect or its step should set that flag and not destroy its binding, which is
// still used afterwards.
void CParticleMgr::SimulateEffects(float frameTime)
{
	// NaN and negative times step nothing backwards.
	if (!(frameTime > 0.0f))
		frameTime = 0.0f;
	if (frameTime > kMaxParticleFrameTime)
		frameTime = kMaxParticleFrameTime;

	for (unsigned short i = m_Effects.Head(); i != m_Effects.InvalidIndex();)
	{
		CParticleEffectBinding *binding = m_Effects[i];
		if (!(binding->m_Flags & BINDING_REMOVE))
		{
			// With automatic bounds off there is nothing to compute and the request is dropped.
			// With them on, it stays set until RecomputeBounds returns true, so a failed attempt
			// is repeated next frame.
			if (binding->m_Flags & BINDING_RECOMPUTE_BOUNDS)
			{
				if (!(binding->m_Flags & BINDING_AUTO_BOUNDS) || binding->RecomputeBounds())
					binding->m_Flags &= ~BINDING_RECOMPUTE_BOUNDS;
			}
			binding->m_Flags &= ~BINDING_DRAWN_THIS_FRAME;
			binding->m_pSim->UpdateEffect(frameTime);
			// The initial flags 0xD9C include 0x800, so a new binding gets UpdateEffect on its
			// first pass but its particles are not stepped until the next one.
			if (binding->m_Flags & BINDING_SKIP_NEXT_STEP)
				binding->m_Flags &= ~BINDING_SKIP_NEXT_STEP;
			else
				binding->StepParticles(frameTime);
			binding->RefreshLeafRegistration();
		}
		// Read only after the work is done, so an effect attached at the tail meanwhile is still
		// visited in this pass.
		i = m_Effects.Next(i);
	}

	for (unsigned short i = m_Effects.Head(); i != m_Effects.InvalidIndex();)
	{
		const unsigned short next = m_Effects.Next(i);
		if (m_Effects[i]->m_Flags & BINDING_REMOVE)
			DetachEffect(m_Effects[i]);
		i = next;
	}
}

bool CParticleMgr::AttachEffect(CParticleEffectBinding *binding, IParticleEffect *effect)
{
	binding->m_pSim = effect;
	binding->m_pParticleMgr = this;
	if (CClientLeafSystem *leafSystem = ClientLeafSystem())
		leafSystem->CreateRenderableRecord(binding, false);
	binding->m_ListIndex = m_Effects.AddToTail(binding);
	for (int i = 0; i < m_EffectWatchers.Count(); ++i)
		m_EffectWatchers[i]->OnEffectAttached(effect);
	return true;
}

// Sets BINDING_DETACHED before anything else, so a nested call, such as one from the binding's
// destructor while OnDetached runs, returns at once. Watchers are told before OnDetached because
// the effect may no longer exist after it.
void CParticleMgr::DetachEffect(CParticleEffectBinding *binding)
{
	if (binding->m_Flags & BINDING_DETACHED)
		return;
	binding->m_Flags |= BINDING_DETACHED;
	for (int i = 0; i < m_EffectWatchers.Count(); ++i)
		m_EffectWatchers[i]->OnEffectDetached(binding->m_pSim);
	if (CClientLeafSystem *leafSystem = ClientLeafSystem())
		leafSystem->RemoveRenderableRecord(binding->m_hRenderHandle);
	binding->m_hRenderHandle = INVALID_CLIENT_RENDER_HANDLE;
	const unsigned short index = binding->m_ListIndex;
	binding->m_ListIndex = 0xFFFF;
	// The effect may delete itself (and its binding) here: only the index is
	// used afterwards.
	if (IParticleEffect *effect = binding->m_pSim)
		effect->OnDetached();
	if (m_Effects.IsValidIndex(index))
		m_Effects.Remove(index);
}

// Unlike ShutDown, this leaves the materials, page groups and material system in place, so new
// effects can be attached straight away.
void CParticleMgr::DetachAllEffects()
{
	CallJournal_Record("CParticleMgr::DetachAllEffects");
	for (unsigned short i = m_Effects.Head(); i != m_Effects.InvalidIndex();)
	{
		const unsigned short next = m_Effects.Next(i);
		DetachEffect(m_Effects[i]);
		i = next;
	}
}

void CParticleMgr::NextFrameCode()
{
	CallJournal_RecordFrame("CParticleMgr::NextFrameCode");
	++m_FrameCode;
	// Zero is the code a binding starts with, so no frame may use it. On wrapping, all bindings go
	// back to 0 and counting resumes at 1. Otherwise a binding last stamped 2 before the wrap
	// would match the new frame 2 without having been touched in it.
	if (m_FrameCode == 0)
	{
		for (unsigned short i = m_Effects.Head(); i != m_Effects.InvalidIndex(); i = m_Effects.Next(i))
			m_Effects[i]->m_FrameCode = 0;
		m_FrameCode = 1;
	}
}

void CParticleMgr::AfterViewsRendered()
{
	CallJournal_RecordFrame("CParticleMgr::AfterViewsRendered");
	for (unsigned short i = m_Effects.Head(); i != m_Effects.InvalidIndex(); i = m_Effects.Next(i))
	{
		CParticleEffectBinding *binding = m_Effects[i];
		if (binding->m_Flags & BINDING_DRAWN_THIS_FRAME)
			binding->m_Flags |= BINDING_DRAWN_LAST_FRAME;
		else
			binding->m_Flags &= ~BINDING_DRAWN_LAST_FRAME;
		// Ends a skip that no step has used. An effect attached after SimulateEffects but before
		// this call is therefore stepped normally next frame, while one attached earlier has
		// already spent its skip there.
		binding->m_Flags &= ~BINDING_SKIP_NEXT_STEP;
	}
}

// Draws the flagged bindings directly, in list order, without asking WantsToBeDrawn.
void CParticleMgr::DrawViewModelPassEffects()
{
	for (unsigned short i = m_Effects.Head(); i != m_Effects.InvalidIndex();)
	{
		const unsigned short next = m_Effects.Next(i);
		if (m_Effects[i]->m_Flags & BINDING_VIEWMODEL_PASS)
			m_Effects[i]->DrawModelNow(1);
		i = next;
	}
}

// Looks in three places, cheapest first: a small table keyed by the name's address, the dictionary
// keyed by its text, then the material system. Only the last builds an entry, and entries stay
// until ShutDown, so a returned handle is valid until then. A failed lookup is not remembered and
// is tried again on the next call.
ParticleMaterialHandle CParticleMgr::FindMaterial(const char *name)
{
	if (!m_pMaterialSystem)
		return nullptr;
	RecentMaterial *recent = nullptr;
	if (name)
	{
		const uintptr_t address = reinterpret_cast<uintptr_t>(name);
		// Folds the higher address bits into the low ones that choose the slot: 0x1000 becomes
		// 0x1000 ^ 0x20 = 0x1020 before the remainder is taken.
		recent = &m_RecentMaterials[(address ^ (address >> 7)) % kRecentMaterials];
		// The same address is not proof enough, since a caller may reuse a buffer for another
		// name, so the text is compared too.
		if (recent->m_pName == name && !strcmp(m_Materials.GetElementName(recent->m_nIndex), name))
			return m_Materials[recent->m_nIndex];
		const unsigned short found = m_Materials.Find(name);
		if (found != m_Materials.InvalidIndex())
		{
			*recent = RecentMaterial{name, found};
			return m_Materials[found];
		}
	}
	IMaterial *material = m_pMaterialSystem->FindMaterial(name, "Particle textures", true, nullptr);
	if (!material)
		return nullptr;
	// Proxies of particle materials receive the manager.
	m_pMaterialSystem->Bind(material, this);

	ParticleMaterialEntry *entry = new ParticleMaterialEntry;
	const unsigned short index = m_Materials.Insert(name, entry);
	if (recent)
		*recent = RecentMaterial{name, index};
	entry->m_pMaterial = material;

	float pageWidth, pageHeight;
	IMaterial *page = material->InMaterialPage() ? material->GetMaterialPage() : nullptr;
	if (page)
	{
		float offset[2], scale[2];
		material->GetMaterialOffset(offset);
		material->GetMaterialScale(scale);
		pageWidth = static_cast<float>(page->GetMappingWidth());
		pageHeight = static_cast<float>(page->GetMappingHeight());
		// The rectangle is first held in texels of the page, so that the half-texel inset further
		// down can be applied. With offset 0.25, scale 0.5 and a page 512 wide it runs from 128 to
		// 384, and ends as 128.5 / 512 to 383.5 / 512. The inset keeps filtering from blending in
		// neighbouring textures on the page.
		entry->m_flUMin = offset[0] * pageWidth;
		entry->m_flUMax = (offset[0] + scale[0]) * pageWidth;
		entry->m_flVMin = offset[1] * pageHeight;
		entry->m_flVMax = (offset[1] + scale[1]) * pageHeight;
		entry->m_pGroup = FindOrAddPageGroup(page);
	}
	else
	{
		// A material outside any page uses the group embedded in its own entry, so it shares no
		// batch with other materials. That group is freed with the entry and must not be added to
		// m_PageGroups, which ShutDown deletes separately.
		entry->m_pGroup = &entry->m_DefaultGroup;
		entry->m_DefaultGroup.m_pPageMaterial = material;
		pageWidth = static_cast<float>(material->GetMappingWidth());
		pageHeight = static_cast<float>(material->GetMappingHeight());
		entry->m_flUMin = entry->m_flVMin = 0.0f;
		entry->m_flUMax = pageWidth;
		entry->m_flVMax = pageHeight;
	}
	// Half a texel inside the texels the rectangle covers (a material of no
	// size keeps the whole page rather than dividing by zero).
	if (pageWidth > 0.0f && pageHeight > 0.0f)
	{
		entry->m_flUMin = (entry->m_flUMin + 0.5f) / pageWidth;
		entry->m_flVMin = (entry->m_flVMin + 0.5f) / pageHeight;
		entry->m_flUMax = (entry->m_flUMax - 0.5f) / pageWidth;
		entry->m_flVMax = (entry->m_flVMax - 0.5f) / pageHeight;
	}
	else
	{
		entry->m_flUMin = entry->m_flVMin = 0.0f;
		entry->m_flUMax = entry->m_flVMax = 1.0f;
	}
	return entry;
}

// Gives one group per page material, compared by pointer, so that all materials on a page lead to
// the same batch. Each group is its own allocation, and the pointers held by entries stay good as
// the list grows. The linear scan runs from FindMaterial only when a new entry is built.
ParticlePageGroup *CParticleMgr::FindOrAddPageGroup(IMaterial *pageMaterial)
{
	for (int i = 0; i < m_PageGroups.Count(); ++i)
	{
		if (m_PageGroups[i]->m_pPageMaterial == pageMaterial)
			return m_PageGroups[i];
	}
	ParticlePageGroup *group = new ParticlePageGroup;
	group->m_pPageMaterial = pageMaterial;
	m_PageGroups.AddToTail(group);
	return group;
}

void CParticleMgr::RegisterEffectFactory(const char *name, ParticleEffectFactory factory)
{
	m_EffectFactories.Insert(name, factory);
}

IParticleEffect *CParticleMgr::CreateEffect(const char *name)
{
	// The comparator passes the key to strcmp, which must not be given null.
	const char *key = name ? name : "";
	const unsigned short found = m_EffectFactories.Find(key);
	if (found == m_EffectFactories.InvalidIndex())
	{
		Msg("CParticleMgr::CreateEffect: factory not found for effect '%s'\n", key);
		return nullptr;
	}
	ParticleEffectFactory factory = m_EffectFactories[found];
	if (!factory)
	{
		Msg("CParticleMgr::CreateEffect: NULL factory for effect '%s'\n", key);
		return nullptr;
	}
	return factory();
}

// Adding a watcher twice returns its existing index, so it is still notified once per attach or
// detach.
int CParticleMgr::AddEffectWatcher(IParticleEffectWatcher *watcher)
{
	const int found = m_EffectWatchers.Find(watcher);
	if (found >= 0)
		return found;
	return m_EffectWatchers.AddToTail(watcher);
}

void CParticleMgr::RemoveEffectWatcher(IParticleEffectWatcher *watcher)
{
	const int found = m_EffectWatchers.Find(watcher);
	if (found >= 0)
		m_EffectWatchers.Remove(found);
}

// The limit counts particles in use, not blocks waiting in the cache. Cached blocks are taken last
// in, first out. With none left, or for a size above kParticleBlockSize, the allocator is asked
// for exactly the requested size. A failed allocation returns null and leaves the count unchanged.
void *CParticleMgr::AllocParticleMemory(size_t size)
{
	if (m_nCurrentParticlesAllocated >= kMaxParticles)
		return nullptr;
	void *memory = nullptr;
	if (m_nFreeBlocks > 0 && size <= static_cast<size_t>(kParticleBlockSize))
	{
		memory = m_FreeBlocks[--m_nFreeBlocks];
		UnpoisonPooledBlock(memory, kParticleBlockSize);
		// Effects make their particles in runs: the block the one after next
		// will take is fetched for writing meanwhile (kept a while, it is
		// cold; the next one's was fetched by the last particle).
		if (m_nFreeBlocks > 1)
		{
			// With 5 cached blocks this call took index 4 and left a count of 4; the next call
			// takes index 3, so index 2 is fetched now. The block's last byte is fetched as well
			// because the block can reach into another cache line.
			const char *next = static_cast<const char *>(m_FreeBlocks[m_nFreeBlocks - 2]);
			__builtin_prefetch(next, 1);
			__builtin_prefetch(next + kParticleBlockSize - 1, 1);
		}
	}
	else
		memory = g_pMemAlloc->Alloc(size);
	if (memory)
		++m_nCurrentParticlesAllocated;
	return memory;
}

void CParticleMgr::FreeParticleMemory(void *memory)
{
	if (!memory)
		return;
	--m_nCurrentParticlesAllocated;
	// Only a block with room for any particle is kept (the allocator tells
	// its size; one that cannot say is freed).
	const size_t size = g_pMemAlloc->GetSize(memory);
	// With 96-byte blocks, sizes from 96 to 191 are kept. A smaller block could not serve every
	// later request, and a larger one would tie up memory for no gain.
	if (size >= static_cast<size_t>(kParticleBlockSize) && size < static_cast<size_t>(2 * kParticleBlockSize))
	{
		if (m_nFreeBlocks < kMaxParticles)
		{
			m_FreeBlocks[m_nFreeBlocks++] = memory;
			// Each way off the stack, in AllocParticleMemory and ReleaseFreeBlocks, has to
			// unpoison the block before it is used or freed.
			PoisonPooledBlock(memory, kParticleBlockSize);
			return;
		}
	}
	g_pMemAlloc->Free(memory);
}

void CParticleMgr::DumpEffects()
{
	DevMsg("Particle Effect Systems:\n");
	for (unsigned short i = m_Effects.Head(); i != m_Effects.InvalidIndex(); i = m_Effects.Next(i))
	{
		CParticleEffectBinding *binding = m_Effects[i];
		DevMsg("%3d: NumActive: %3d, AutoBBox: %3s \"%s\" \n", static_cast<int>(i), binding->GetParticleCount(),
			(binding->m_Flags & BINDING_AUTO_BOUNDS) ? "on" : "off",
			binding->m_pSim ? binding->m_pSim->GetDebugName() : "");
	}
}

CParticleMgr *ParticleMgr()
{
	// Effects still bound at exit detach from the leaf system when the
	// manager is destroyed: make the leaf system first, so that it is
	// destroyed after the manager.
	static CClientLeafSystem *const s_LeafSystem = ClientLeafSystem();
	(void)s_LeafSystem;
	static CParticleMgr s_ParticleMgr;
	return &s_ParticleMgr;
}

// Gives zero while gpGlobals is null, as does the frame time below.
float ParticleEffectTime()
{
	return gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}

float ParticleEffectFrameTime()
{
	return gpGlobals ? gpGlobals->m_flFrameTime : 0.0f;
}

// Uses the engine's random stream when there is one and otherwise the free function RandomFloat;
// the integer version below chooses the same way.
float ParticleRandomFloat(float minValue, float maxValue)
{
	return random_stream ? random_stream->RandomFloat(minValue, maxValue) : RandomFloat(minValue, maxValue);
}

int ParticleRandomInt(int minValue, int maxValue)
{
	return random_stream ? random_stream->RandomInt(minValue, maxValue) : RandomInt(minValue, maxValue);
}

IMaterial *ParticleMaterialOf(ParticleMaterialHandle handle)
{
	return handle ? handle->m_pMaterial : nullptr;
}
