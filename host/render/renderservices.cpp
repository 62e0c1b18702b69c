/*
 * Answers the client's render requests on the host: it draws hitboxes, model shadows and debug
 * overlays, keeps decals, lights and projected shadows, and shows videos as a moving checker.
 * Views are the spine: PushView stacks a view with its render target and matrices, PopView undoes
 * them, and the drawing methods take their camera from the top of that stack. ViewProjection and
 * ViewAndProjection build their matrices from the same scales, so culling and drawing agree on one
 * frustum. Model instances, lights, shadows and videos sit in slots or lists looked up by handle
 * or key, and a handle that names nothing live is ignored or answered with null, zero or an empty
 * record. Many calls also leave a journal entry when a journal is attached, some of them just
 * while render journaling is on.
 */
#include "host/render/renderservices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/icvar.h"
#include "engine/ifilesystem.h"
#include "engine/ienginetrace.h"
#include "engine/imodelinfo.h"
#include "engine/studio.h"
#include "game/icliententity.h"
#include "host/core/debugoverlay.h"
#include "host/core/journal.h"
#include "host/render/materialsystem.h"
#include "host/world/world.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"
#include "tier1/mathlib.h"
#include "vstdlib/cvar.h"

// ---------------------------------------------------------------------------
// The model renderer's instances.

bool CHostModelRender::IsLive(ModelInstanceHandle_t instance) const
{
	// A handle is an index into m_Instances, and a null renderable marks a free slot, so both the
	// range and the slot's content have to be tested.
	return instance < m_Instances.size() && m_Instances[instance].m_pRenderable;
}

// Takes the lowest free slot before the list grows. A handle freed by DestroyInstance can
// therefore be given out again for another renderable, and a caller must drop its handle once it
// has destroyed it.
ModelInstanceHandle_t CHostModelRender::CreateInstance(IClientRenderable *renderable)
{
	if (!renderable)
		return MODEL_INSTANCE_INVALID;
	for (size_t i = 0; i < m_Instances.size(); ++i)
	{
		if (!m_Instances[i].m_pRenderable)
		{
			m_Instances[i] = Instance{renderable, 0};
			return static_cast<ModelInstanceHandle_t>(i);
		}
	}
	// The limit matters just when no free slot was found: a full list with one destroyed instance
	// still takes a new one.
	if (m_Instances.size() >= MAX_INSTANCES)
		return MODEL_INSTANCE_INVALID;
	m_Instances.push_back(Instance{renderable, 0});
	return static_cast<ModelInstanceHandle_t>(m_Instances.size() - 1);
}

void CHostModelRender::DestroyInstance(ModelInstanceHandle_t instance)
{
	// The slot is blanked in place rather than erased, because erasing would shift the later
	// entries and change what their handles mean.
	if (IsLive(instance))
		m_Instances[instance] = Instance{};
}

// Swaps the renderable behind a live handle and keeps the handle and its decal count. A null
// renderable is refused, since storing it would mark the slot free.
bool CHostModelRender::ChangeInstance(ModelInstanceHandle_t instance, IClientRenderable *renderable)
{
	if (!IsLive(instance) || !renderable)
		return false;
	m_Instances[instance].m_pRenderable = renderable;
	return true;
}

// The client's entities are the client library's polymorphic objects: their
// type information is not the host's to check.
__attribute__((no_sanitize("vptr"))) void CHostModelRender::AddDecal(ModelInstanceHandle_t instance,
	const CTraceRay &ray, const Vector &decalUp, int decalIndex, int body, int maxLevelOfDetail)
{
	if (!IsLive(instance))
		return;
	// The decal is counted before the journal is looked at, so DecalCount is right on a host
	// without one.
	++m_Instances[instance].m_nDecals;
	if (!m_pJournal)
		return;
	// The entity index is reached through two objects that may each be missing; -1 is journaled
	// when either is.
	IClientUnknown *unknown = m_Instances[instance].m_pRenderable->GetUnknownObject();
	IClientNetworkable *networkable = unknown ? unknown->GetNetworkObject() : nullptr;
	m_pJournal->Add("decal")
		.Set("source", "client")
		.Set("decal", decalIndex)
		.Set("entity", networkable ? networkable->GetEntityIndex() : -1)
		.Set("position", ray.m_Start)
		.Set("direction", ray.m_Delta);
}

void CHostModelRender::RemoveAllDecals(ModelInstanceHandle_t instance)
{
	if (IsLive(instance))
		m_Instances[instance].m_nDecals = 0;
}

// Answers 1 for any model it was given, whether or not hitboxes were drawn, and 0 when there is no
// model. The flex weights are asked for before the journal test, so the renderable gets the same
// calls with journaling on or off.
int CHostModelRender::DrawModel(const ModelRenderInfo &info)
{
	if (!info.pModel)
		return 0;
	const StudioHeader *header = m_pModelInfo ? m_pModelInfo->GetStudiomodel(info.pModel) : nullptr;
	// The count comes from the model's data, so it is held to 0..MAX_FLEX_DESCRIPTORS before it
	// sizes a buffer. A negative count becomes 0 and skips the weights altogether.
	const int flexCount = header && info.pRenderable ? std::clamp(header->m_nFlexDescCount, 0, MAX_FLEX_DESCRIPTORS) : 0;
	if (flexCount > 0)
	{
		// Zeroed on each draw, so a weight the renderable does not write reads as 0 and not as the
		// last model's value.
		m_FlexWeights.assign(flexCount, 0.0f);
		info.pRenderable->BuildFlexWeights(flexCount, m_FlexWeights.data());
	}
	// Like the renderer's draws, model draws are journaled while
	// "host_journal_render" is 1: every drawn model each frame would push
	// a round's events out of the journal.
	if (m_pJournal && HostJournalsRender())
	{
		CHostJournal::Entry &entry = m_pJournal->Add("model");
		entry.Set("entity", info.entity_index)
			.Set("model", m_pModelInfo ? m_pModelInfo->GetModelName(info.pModel) : "")
			.Set("origin", info.origin)
			.Set("angles", Vector(info.angles.x, info.angles.y, info.angles.z))
			.Set("skin", info.skin)
			.Set("body", info.body)
			.Set("flags", info.flags);
		if (info.pLightingOrigin)
			entry.Set("lightingorigin", *info.pLightingOrigin);
		if (flexCount > 0)
		{
			std::string weights;
			char item[48];
			for (int i = 0; i < flexCount; ++i)
			{
				if (m_FlexWeights[i] == 0.0f)
					continue;
				// Joins the weights that are not zero as index:value pairs. With weight 2 at 0.5
				// and weight 7 at 1 the text is "2:0.5 7:1"; the separator is left out while the
				// text is still empty.
				snprintf(item, sizeof(item), "%s%d:%g", weights.empty() ? "" : " ", i, m_FlexWeights[i]);
				weights += item;
			}
			if (!weights.empty())
				entry.Set("flex", weights.c_str());
		}
	}
	DrawHitboxes(info);
	return 1;
}

// Finds the material for a model by its name without the extension, or makes a flat one in a
// colour worked out from that name. It uses m_pRenderView and its material system unchecked, so a
// caller must have tested both, as DrawHitboxSet does.
IMaterial *CHostModelRender::ModelMaterial(const char *modelName)
{
	CHostMaterialSystem *materials = m_pRenderView->MaterialSystem();
	std::string &name = m_MaterialName;
	name = modelName;
	// The last dot starts an extension unless a slash follows it. "models/crate.mdl" becomes
	// "models/crate", while "models/v1.2/crate" keeps its whole name because its dot belongs to a
	// directory.
	const size_t dot = name.rfind('.');
	if (dot != std::string::npos && name.find('/', dot) == std::string::npos)
		name.resize(dot);
	if (name.empty())
		name = "models/unnamed";
	IMaterial *material = materials->FindMaterial(name.c_str(), "Model textures", false, nullptr);
	if (!material)
	{
		uint8 rgb[3];
		CHostWorldRender::ColorFromName(name.c_str(), rgb);
		char body[128];
		snprintf(body, sizeof(body), "\"Unlit\" { \"$color\" \"{%d %d %d}\" }", rgb[0], rgb[1], rgb[2]);
		material = materials->MaterialFromText(name.c_str(), "Model textures", body, "model");
		// Vertex colours are switched on so that the colours set per vertex show on the flat
		// material too.
		if (material)
			material->SetMaterialVarFlag(MATERIAL_VAR_VERTEXCOLOR, true);
	}
	return material;
}

// Fetches the posed bones of the model and passes them to DrawHitboxSet. Each missing piece
// (render flag, 3-D view, model data, renderable, bones) ends the draw quietly.
void CHostModelRender::DrawHitboxes(const ModelRenderInfo &info)
{
	if (!(info.flags & STUDIO_RENDER) || !m_pRenderView || !m_pRenderView->MaterialSystem() ||
		!m_pRenderView->IsCurrentView3D() || !m_pModelInfo || !info.pRenderable)
		return;
	const StudioHeader *header = m_pModelInfo->GetStudiomodel(info.pModel);
	if (!header || header->m_nHitboxSetCount <= 0 || header->m_nBoneCount <= 0)
		return;
	// The bone buffer is a member so that its memory is reused from one model to the next instead
	// of being allocated per draw.
	std::vector<Matrix3x4> &bones = m_HitboxBones;
	bones.resize(MAXSTUDIOBONES);
	if (!info.pRenderable->BuildBoneTransforms(bones.data(), MAXSTUDIOBONES, BONE_USED_BY_ANYTHING,
			m_pClientTime ? *m_pClientTime : 0.0f))
		return;
	DrawHitboxSet(header, info.hitboxset, bones.data(), MAXSTUDIOBONES, m_pModelInfo->GetModelName(info.pModel),
		info.pRenderable);
}

// Turns each hitbox of one set into six lit polygons in world space and hands them to the world
// renderer in one call. The bones must be bone-to-world matrices, boneCount of them.
void CHostModelRender::DrawHitboxSet(const StudioHeader *header, int set, const Matrix3x4 *bones, int boneCount,
	const char *modelName, IClientRenderable *renderable)
{
	if (!m_pRenderView || !m_pRenderView->MaterialSystem() || !m_pRenderView->IsCurrentView3D() || !header ||
		header->m_nHitboxSetCount <= 0 || !bones)
		return;
	// A set number outside the model's sets falls back to the first: set 5 of a model with two
	// sets draws set 0.
	set = set >= 0 && set < header->m_nHitboxSetCount ? set : 0;
	const StudioHitboxSet *hitboxes = header->HitboxSetAt(set);
	// A forced material replaces the model's own for all its boxes.
	IMaterial *material = m_pForcedMaterial ? m_pForcedMaterial : ModelMaterial(modelName ? modelName : "");
	if (!material)
		return;
	// The six faces of a box by its corners (bit 0 max x, bit 1 max y, bit 2 max z),
	// each with its outward axis.
	static const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
	// Row f belongs to row f of faces, so the two tables must be reordered together. The faces all
	// wind the same way round (the cross product of their first two edges points against the
	// normal), and a face listed the other way would be culled differently from the rest.
	static const float normals[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
	// The polygon list is reused between draws. Corners are appended below, so Next has to hand
	// out a polygon whose point lists are empty.
	m_HitboxPolygons.Clear();
	// The lower of the model's bone count and the matrices supplied becomes the bound, so a
	// hitbox's bone number cannot index past the array.
	boneCount = header->m_nBoneCount < boneCount ? header->m_nBoneCount : boneCount;
	for (int i = 0; i < hitboxes->m_nHitboxCount; ++i)
	{
		const StudioHitbox *box = hitboxes->HitboxAt(i);
		if (box->m_nBone < 0 || box->m_nBone >= boneCount)
			continue;
		const Matrix3x4 &bone = bones[static_cast<size_t>(box->m_nBone)];
		Vector corners[8];
		for (int c = 0; c < 8; ++c)
		{
			// The bits of c pick the corner: c = 5 (binary 101) takes the maximum x, the minimum y
			// and the maximum z.
			const Vector local(c & 1 ? box->m_vecMaxs.x : box->m_vecMins.x, c & 2 ? box->m_vecMaxs.y : box->m_vecMins.y,
				c & 4 ? box->m_vecMaxs.z : box->m_vecMins.z);
			// Columns 0 to 2 of the bone matrix turn the corner and column 3 moves it into the
			// world.
			for (int row = 0; row < 3; ++row)
				corners[c][row] = bone[row][0] * local.x + bone[row][1] * local.y + bone[row][2] * local.z + bone[row][3];
		}
		for (int f = 0; f < 6; ++f)
		{
			LitPolygon &polygon = m_HitboxPolygons.Next();
			polygon.m_pMaterial = material;
			// A normal is a direction, so it is turned by the bone but not moved: column 3 is left
			// out.
			for (int row = 0; row < 3; ++row)
				polygon.m_vecNormal[row] =
					bone[row][0] * normals[f][0] + bone[row][1] * normals[f][1] + bone[row][2] * normals[f][2];
			// One texture square per face, in the same order as the face's corners. m_TexCoords
			// takes two floats for each entry in m_Points.
			static const float square[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
			for (int k = 0; k < 4; ++k)
			{
				polygon.m_Points.push_back(corners[faces[f][k]]);
				polygon.m_TexCoords.push_back(square[k][0]);
				polygon.m_TexCoords.push_back(square[k][1]);
			}
		}
		++m_nHitboxesDrawn;
	}
	// A copy of the view, so the draw does not hang on the view stack staying as it is meanwhile.
	const CViewSetupRecord view = *m_pRenderView->CurrentView();
	m_pRenderView->WorldRender().DrawPolygons(view, m_HitboxPolygons.Polygons(), renderable);
}

IClientRenderable *CHostModelRender::RenderableOf(ModelInstanceHandle_t instance) const
{
	return IsLive(instance) ? m_Instances[instance].m_pRenderable : nullptr;
}

int CHostModelRender::DecalCount(ModelInstanceHandle_t instance) const
{
	return IsLive(instance) ? m_Instances[instance].m_nDecals : 0;
}

// Counts the slots in use. The size of the list would be too high, since destroyed instances leave
// their slots in it.
int CHostModelRender::InstanceCount() const
{
	int count = 0;
	for (const Instance &instance : m_Instances)
		count += instance.m_pRenderable ? 1 : 0;
	return count;
}

// ---------------------------------------------------------------------------
// Dynamic lights and brush decals.

DynamicLight *CHostEffects::AllocateDynamicLight(int key)
{
	// The search goes on past the first free slot, because a light with this key may sit further
	// along and must win. With slot 0 free and key 7 in slot 3, asking for key 7 answers slot 3.
	// When all the slots hold other keys the answer is null; no light is pushed out.
	int slot = -1;
	for (int i = 0; i < MAX_DYNAMIC_LIGHTS; ++i)
	{
		if (m_bInUse[i] && m_Lights[i].m_nKey == key)
		{
			slot = i;
			break;
		}
		if (!m_bInUse[i] && slot < 0)
			slot = i;
	}
	if (slot < 0)
		return nullptr;
	// A light found by its key is reset as well, so the caller starts from defaults and has to
	// fill in all that it needs.
	m_Lights[slot] = DynamicLight{};
	m_Lights[slot].m_nKey = key;
	m_bInUse[slot] = true;
	// The caller fills the light in after this returns, so there is nothing worth journaling yet.
	// The mark leaves that to JournalNewLights.
	m_bNew[slot] = true;
	return &m_Lights[slot];
}

// The pointers lead into the light slots themselves: they show later changes, and a slot allocated
// again shows its new light through an old pointer.
int CHostEffects::GetActiveLights(const DynamicLight **lights, int maxLights)
{
	int count = 0;
	for (int i = 0; i < MAX_DYNAMIC_LIGHTS && count < maxLights; ++i)
	{
		if (m_bInUse[i])
			lights[count++] = &m_Lights[i];
	}
	return count;
}

// Journals the lights allocated since the last call. It has to run after the client has filled
// them in, or the entries would hold the defaults.
void CHostEffects::JournalNewLights()
{
	for (int i = 0; i < MAX_DYNAMIC_LIGHTS; ++i)
	{
		if (!m_bNew[i])
			continue;
		// The mark is cleared before the journal is looked at, so lights made without a journal
		// are not reported late when one is attached.
		m_bNew[i] = false;
		if (!m_pJournal)
			continue;
		const DynamicLight &light = m_Lights[i];
		char colour[32];
		snprintf(colour, sizeof(colour), "%d %d %d", light.m_Red, light.m_Green, light.m_Blue);
		m_pJournal->Add("dlight")
			.Set("key", light.m_nKey)
			.Set("origin", light.m_vecOrigin)
			.Set("radius", light.m_flRadius)
			.Set("colour", colour)
			.Set("die", light.m_flDie);
	}
}

namespace
{
// The console command is a plain function with no object, so the effects it acts on are kept here.
// RegisterCommands sets and clears it.
CHostEffects *s_pDecalEffects = nullptr;

void ClearDecals_f()
{
	if (s_pDecalEffects)
		s_pDecalEffects->ClearDecals();
}

ConCommand r_cleardecals("r_cleardecals", ClearDecals_f, "Clears the decals of the world.", FCVAR_UNLINKED);
} // namespace

ConVar r_drawlights("r_drawlights", "0", FCVAR_UNLINKED | FCVAR_CHEAT, "1: marks each live dynamic light in the view");

// Adds or removes the console command and variable. The last object to register becomes the
// command's target, and unregistering clears the target just when it is still this object, so an
// older one going away does not cut off a newer one.
void CHostEffects::RegisterCommands(bool registering)
{
	if (registering)
	{
		GetCVarIF()->RegisterConCommandBase(&r_cleardecals);
		GetCVarIF()->RegisterConCommandBase(&r_drawlights);
		s_pDecalEffects = this;
		return;
	}
	GetCVarIF()->UnregisterConCommandBase(&r_cleardecals);
	GetCVarIF()->UnregisterConCommandBase(&r_drawlights);
	if (s_pDecalEffects == this)
		s_pDecalEffects = nullptr;
}

// Counts and journals the request even when KeepDecal declines to store it, so m_nBrushDecals is a
// tally of shots and can exceed the number of kept decals.
void CHostEffects::ShootBrushDecal(int decalIndex, int entityIndex, const EngineModel *model, const Vector &origin,
	const QAngle &angles, const Vector &position, const Vector &direction, int flags)
{
	++m_nBrushDecals;
	KeepDecal(m_DecalMaterial ? m_DecalMaterial(decalIndex) : nullptr, entityIndex, model, origin, angles, position,
		direction);
	if (m_pJournal)
		m_pJournal->Add("decal")
			.Set("source", "client")
			.Set("decal", decalIndex)
			.Set("entity", entityIndex)
			.Set("position", position)
			.Set("direction", direction)
			.Set("flags", flags);
}

// Like ShootBrushDecal, but the caller brings the material, and the decal carries a user value. No
// direction is given, so a zero vector is stored in its place.
void CHostEffects::ShootPlayerDecal(IMaterial *material, int userValue, int entityIndex, const EngineModel *model,
	const Vector &origin, const QAngle &angles, const Vector &position, const unsigned char colour[4])
{
	++m_nBrushDecals;
	KeepDecal(material, entityIndex, model, origin, angles, position, Vector(0.0f, 0.0f, 0.0f), userValue);
	if (m_pJournal)
		m_pJournal->Add("decal")
			.Set("source", "client")
			.Set("player", userValue)
			.Set("material", material ? material->GetName() : "")
			.Set("entity", entityIndex)
			.Set("position", position);
}

// Stores a decal in the space of the brush model it hit, so that it can follow a door or a lift as
// that moves. Decals without a material, and those on models that are not brushes, are dropped.
void CHostEffects::KeepDecal(IMaterial *material, int entityIndex, const EngineModel *model, const Vector &origin,
	const QAngle &angles, const Vector &position, const Vector &direction, int userValue)
{
	if (!material || !model || model->m_nType != MODEL_TYPE_BRUSH)
		return;
	// One value that is infinite or not a number would stay in the list and spoil each later use
	// of the decal, so such a decal is refused here.
	for (float value : {origin.x, origin.y, origin.z, angles.x, angles.y, angles.z, position.x, position.y,
			 position.z, direction.x, direction.y, direction.z})
	{
		if (!std::isfinite(value))
			return;
	}
	// Into the model's own space: the world is its own, a brush entity is
	// placed at its origin and angles.
	Vector forward(1.0f, 0.0f, 0.0f), left(0.0f, 1.0f, 0.0f), up(0.0f, 0.0f, 1.0f);
	if (model->m_nBrushModel != 0)
		AngleAxes(angles, forward, left, up);
	// The axes are unit vectors at right angles, so dot products with them undo the entity's
	// rotation. For an entity at (100, 0, 0) with yaw 90, forward is (0, 1, 0): a hit at (100, 10,
	// 0) gives the offset (0, 10, 0) and the stored position (10, 0, 0). The direction is turned
	// the same way but not moved.
	const Vector offset = model->m_nBrushModel != 0 ? position - origin : position;
	PlacedDecal decal;
	// The serial goes on counting through ClearDecals, so a decal placed after a clear does not
	// repeat an earlier number.
	decal.m_nSerial = m_nNextDecalSerial++;
	decal.m_pMaterial = material;
	decal.m_nEntity = entityIndex;
	decal.m_nBrushModel = model->m_nBrushModel;
	// Records which loaded world the decal was placed in, or -1 when there is none.
	decal.m_nWorldGeneration = m_pWorld ? m_pWorld->GetGeneration() : -1;
	decal.m_nUserValue = userValue;
	decal.m_vecPosition = Vector(DotProduct(offset, forward), DotProduct(offset, left), DotProduct(offset, up));
	decal.m_vecDirection = Vector(DotProduct(direction, forward), DotProduct(direction, left),
		DotProduct(direction, up));
	if (m_Decals.size() < static_cast<size_t>(MAX_DECALS))
	{
		// The list takes the room of all it can hold with its first decal,
		// rather than growing (and copying) a dozen times as a match's shots
		// fill it.
		if (m_Decals.empty())
			m_Decals.reserve(static_cast<size_t>(MAX_DECALS));
		m_Decals.push_back(decal);
	}
	else
	{
		// Full: the slots were filled in order, so the next to reuse holds
		// the oldest.
		m_Decals[m_nOldestDecal] = decal;
		// The list now works as a ring: the slot just overwritten holds the newest decal, and the
		// one after it the oldest.
		m_nOldestDecal = (m_nOldestDecal + 1) % static_cast<size_t>(MAX_DECALS);
	}
}

// The ring's start goes back to 0 with the list. Left at 5, say, it would make the next full list
// overwrite slot 5 first although slot 0 held the oldest decal.
void CHostEffects::ClearDecals()
{
	m_nBrushDecals = 0;
	m_Decals.clear();
	m_nOldestDecal = 0;
}

// Draws nothing: the request is noted in the journal, whatever the render journaling setting is.
void CHostStaticPropMgrClient::DrawStaticProps(IClientRenderable *const *props, int count, bool translucent)
{
	if (m_pJournal)
		m_pJournal->Add("staticprops").Set("op", "draw").Set("count", count).Set("translucent", translucent ? 1 : 0);
}

void CHostStaticPropMgrClient::ComputePropOpacity(const Vector &viewOrigin, float factor)
{
	if (m_pJournal)
		m_pJournal->Add("staticprops").Set("op", "opacity").Set("origin", viewOrigin).Set("factor", factor);
}

// Looks a light up without creating or resetting it, unlike AllocateDynamicLight; null when no
// slot in use has the key.
const DynamicLight *CHostEffects::FindDynamicLight(int key) const
{
	for (int i = 0; i < MAX_DYNAMIC_LIGHTS; ++i)
	{
		if (m_bInUse[i] && m_Lights[i].m_nKey == key)
			return &m_Lights[i];
	}
	return nullptr;
}

// ---------------------------------------------------------------------------
// The render view's views.

void CHostRenderView::PushView(const CViewSetupRecord &view, int clearFlags, ITexture *target, bool is3D)
{
	// A refused view changes nothing: the stack, the render target and the matrices stay as they
	// were.
	if (static_cast<int>(m_Views.size()) >= MAX_VIEWS)
	{
		Warning("Push%sView: views nest deeper than %d\n", is3D ? "3D" : "2D", MAX_VIEWS);
		return;
	}
	m_Views.push_back({view, is3D});
	// A view model projection belongs to the view it was set in, so a push or a pop ends it.
	m_nViewModelProjectionDepth = 0;
	if (is3D)
	{
		// Kept after the view is popped, so that QuestionView can still answer culling and screen
		// position questions between views.
		m_LastView3D = view;
		m_bHadView3D = true;
	}
	if (!m_pMaterials)
		return;
	// Without a target of its own the view goes on drawing into the current one, and just the
	// viewport changes.
	ITexture *drawnInto = target ? target : m_pMaterials->GetRenderTarget();
	m_pMaterials->PushRenderTargetAndViewport(drawnInto, view.x, view.y, view.width, view.height);
	if (is3D)
	{
		// What the client draws into the view through its own meshes is
		// placed by the view's camera and projection (the world and the
		// models load their own matrices around their draws).
		float viewMatrix[16], projection[16];
		ViewAndProjection(view, viewMatrix, projection);
		// The matrix mode is saved and put back, so the caller goes on editing the stack it had
		// selected.
		const MaterialMatrixMode_t mode = m_pMaterials->CurrentMatrixMode();
		for (MaterialMatrixMode_t stack : {MATERIAL_PROJECTION, MATERIAL_VIEW})
		{
			m_pMaterials->MatrixMode(stack);
			m_pMaterials->PushMatrix();
			m_pMaterials->LoadMatrix(stack == MATERIAL_PROJECTION ? projection : viewMatrix);
		}
		m_pMaterials->MatrixMode(mode);
	}
	// This has to come after the target and viewport are pushed, or the clear would fall on the
	// surface drawn before this view.
	if (clearFlags & (VIEW_CLEAR_COLOR | VIEW_CLEAR_DEPTH))
		m_pMaterials->ClearBuffers((clearFlags & VIEW_CLEAR_COLOR) != 0, (clearFlags & VIEW_CLEAR_DEPTH) != 0,
			(clearFlags & VIEW_CLEAR_STENCIL) != 0);
}

void CHostRenderView::Push3DView(const CViewSetupRecord &view, int clearFlags, ITexture *target,
	FrustumPlanes *frustum)
{
	PushView(view, clearFlags, target, true);
}

void CHostRenderView::Push2DView(const CViewSetupRecord &view, int clearFlags, ITexture *target,
	FrustumPlanes *frustum)
{
	PushView(view, clearFlags, target, false);
}

// Undoes one PushView: the view, then its two matrices if it was a 3-D view, then the target and
// viewport. The pushes and pops on the material system have to stay matched between the two
// methods.
void CHostRenderView::PopView(FrustumPlanes *frustum)
{
	if (m_Views.empty())
	{
		Warning("PopView: no view pushed\n");
		return;
	}
	// Read before the entry is removed, because it decides whether there are matrices to pop.
	const bool was3D = m_Views.back().m_b3D;
	m_Views.pop_back();
	m_nViewModelProjectionDepth = 0;
	if (!m_pMaterials)
		return;
	if (was3D)
	{
		const MaterialMatrixMode_t mode = m_pMaterials->CurrentMatrixMode();
		for (MaterialMatrixMode_t stack : {MATERIAL_VIEW, MATERIAL_PROJECTION})
		{
			m_pMaterials->MatrixMode(stack);
			m_pMaterials->PopMatrix();
		}
		m_pMaterials->MatrixMode(mode);
	}
	m_pMaterials->PopRenderTargetAndViewport();
}

// Copies the area bits, so the caller's arrays need not outlive the call. Null area bits leave all
// as it was; null portal bits keep the earlier portal bits.
void CHostRenderView::SetAreaState(const uint8 *areaBits, const uint8 *portalBits)
{
	if (!areaBits)
		return;
	memcpy(m_AreaBits, areaBits, sizeof(m_AreaBits));
	if (portalBits)
		memcpy(m_AreaPortalBits, portalBits, sizeof(m_AreaPortalBits));
	m_bHasAreaState = true;
	ApplyAreaBits();
}

// Sets or lifts an override of the area state. The bits are copied into the view's own array, and
// the copy is skipped when the caller passes that very array, since memcpy must not be given
// overlapping memory.
void CHostRenderView::SetAreaBits(const uint8 *bits)
{
	// A caller gives back what GetAreaBits answered: null is the state's
	// own again.
	if (bits && bits != m_AreaBitsOverride)
		memcpy(m_AreaBitsOverride, bits, sizeof(m_AreaBitsOverride));
	m_pAreaBitsOverride = bits ? m_AreaBitsOverride : nullptr;
	ApplyAreaBits();
}

// Picks what the world renderer uses: the override first, then the state's bits, and null when
// neither was given. It has to run after each change to one of them.
void CHostRenderView::ApplyAreaBits()
{
	m_WorldRender.SetAreaBits(m_pAreaBitsOverride ? m_pAreaBitsOverride : (m_bHasAreaState ? m_AreaBits : nullptr));
}

// The origin serves BuildWorldLists when no 3-D view is on the stack.
void CHostRenderView::SetMainView(const Vector &origin, const QAngle &angles)
{
	m_MainOrigin = origin;
	m_MainAngles = angles;
}

void CHostRenderView::SetColorModulation(const float *rgb)
{
	for (int i = 0; i < 3; ++i)
		m_ColorModulation[i] = rgb[i];
}

void CHostRenderView::GetColorModulation(float *rgb)
{
	for (int i = 0; i < 3; ++i)
		rgb[i] = m_ColorModulation[i];
}

// Gives the models held in front of the camera their own field of view and depth range inside the
// current 3-D view. The values are remembered even outside such a view, but no matrix is loaded
// then.
void CHostRenderView::SetViewModelProjection(float fov, float zNear, float zFar)
{
	m_flViewModelFov = fov;
	m_flViewModelZNear = zNear;
	m_flViewModelZFar = zFar;
	m_nViewModelProjectionDepth = 0;
	const CViewSetupRecord *view = IsCurrentView3D() ? &m_Views.back().m_View : nullptr;
	if (!view || !m_pMaterials)
		return;
	// A copy of the current view with three values replaced. The camera itself is the same, so the
	// projection is loaded and the view matrix computed beside it goes unused.
	m_ViewModelView = *view;
	m_ViewModelView.fov = fov;
	m_ViewModelView.zNear = zNear;
	m_ViewModelView.zFar = zFar;
	float viewMatrix[16], projection[16];
	ViewAndProjection(m_ViewModelView, viewMatrix, projection);
	const MaterialMatrixMode_t mode = m_pMaterials->CurrentMatrixMode();
	m_pMaterials->MatrixMode(MATERIAL_PROJECTION);
	// This overwrites the matrix PushView pushed, so PopView throws it away and the outer view's
	// projection comes back untouched.
	m_pMaterials->LoadMatrix(projection);
	m_pMaterials->MatrixMode(mode);
	// The depth of the stack at this moment marks the projection as in force.
	// ViewModelProjectionActive compares against it.
	m_nViewModelProjectionDepth = m_pMaterials->MatrixStackDepth(MATERIAL_PROJECTION);
}

bool CHostRenderView::ViewModelProjectionActive() const
{
	// Set at depth 2, the projection still counts as active when a draw has pushed to depth 3, and
	// no longer once the stack is back at depth 1.
	return m_nViewModelProjectionDepth > 0 && m_pMaterials &&
		   m_pMaterials->MatrixStackDepth(MATERIAL_PROJECTION) >= m_nViewModelProjectionDepth;
}

// ---------------------------------------------------------------------------
// The debug overlay in the 3-D view.

// The axes of angles (pitch, yaw, roll in degrees): forward, left and up.
void AngleAxes(const QAngle &angles, Vector &forward, Vector &left, Vector &up)
{
	// With yaw 90 alone, forward is (0, 1, 0) and left is (-1, 0, 0). A positive pitch looks down:
	// at pitch 90 forward is (0, 0, -1).
	const float toRadians = 3.14159265f / 180.0f;
	float sp, cp, sy, cy, sr, cr;
	MathSinCos(angles.x * toRadians, sp, cp);
	MathSinCos(angles.y * toRadians, sy, cy);
	MathSinCos(angles.z * toRadians, sr, cr);
	forward = Vector(cp * cy, cp * sy, -sp);
	// The right vector, turned round.
	left = Vector(sr * sp * cy - cr * sy, sr * sp * sy + cr * cy, sr * cp);
	up = Vector(cr * sp * cy + sr * sy, cr * sp * sy - sr * cy, cr * cp);
}

namespace
{
// A view's projection scales: x and y from the field of view and aspect,
// z mapping zNear..zFar to 0..1 of w.
struct ViewFrustumScales
{
	float m_flX, m_flY, m_flZ, m_flNear;
};

// Turns a view's settings into scales and replaces unusable ones, so a half-filled view still
// gives a finite projection. The field of view is the horizontal one: at 90 degrees and an aspect
// of 4:3, x is scaled by 1 and y by 1.333.
ViewFrustumScales FrustumScalesOf(const CViewSetupRecord &view)
{
	const float toRadians = 3.14159265f / 180.0f;
	const float aspect = view.aspectRatio > 0.0f ? view.aspectRatio
		: view.height > 0                      ? static_cast<float>(view.width) / static_cast<float>(view.height)
											   : 1.0f;
	// The tangent leaves no usable scale near 0 and 180 degrees, so 90 is used outside 1..179. A
	// value that is not a number fails both comparisons and becomes 90 too.
	const float fov = view.fov > 1.0f && view.fov < 179.0f ? view.fov : 90.0f;
	const float xScale = 1.0f / tanf(fov * 0.5f * toRadians);
	const float zNear = view.zNear > 0.0f ? view.zNear : 1.0f;
	// The far plane is forced beyond the near one, which keeps the division by their difference
	// below from being by zero.
	const float zFar = view.zFar > zNear ? view.zFar : zNear + 1.0f;
	return {xScale, xScale * aspect, zFar / (zFar - zNear), zNear};
}
} // namespace

// The world-to-clip matrix of a view (rows; clip z from 0 at zNear to w at
// zFar): the view looks along its forward axis, x to its right, y up.
void ViewProjection(const CViewSetupRecord &view, float *out)
{
	Vector forward, left, up;
	AngleAxes(view.angles, forward, left, up);
	const ViewFrustumScales scales = FrustumScalesOf(view);
	const float zNear = scales.m_flNear, zScale = scales.m_flZ;
	// The left axis is negated because clip x grows to the right. Scaling the rows here spares a
	// separate matrix product.
	const Vector rows[3] = {-left * scales.m_flX, up * scales.m_flY, forward * zScale};
	for (int row = 0; row < 3; ++row)
	{
		out[row * 4] = rows[row].x;
		out[row * 4 + 1] = rows[row].y;
		out[row * 4 + 2] = rows[row].z;
		out[row * 4 + 3] = -DotProduct(rows[row], view.origin);
	}
	// Makes clip z equal zScale x (distance - zNear). With zNear 4 and zFar 1004, zScale is 1.004:
	// a point at distance 4 gets 0, and one at 1004 gets 1000 x 1.004 = 1004, which equals its w.
	out[8 + 3] -= zNear * zScale;
	// The last row makes w the distance along the view's forward axis.
	out[12] = forward.x;
	out[13] = forward.y;
	out[14] = forward.z;
	out[15] = -DotProduct(forward, view.origin);
}

// The same transform as ViewProjection in two parts: projection times viewMatrix gives that
// matrix. Change one and the other has to follow, or what the client draws through its own meshes
// will no longer line up with the overlays and the culling.
void ViewAndProjection(const CViewSetupRecord &view, float *viewMatrix, float *projection)
{
	// The camera's space: x to the view's right, y up, looking down -z.
	Vector forward, left, up;
	AngleAxes(view.angles, forward, left, up);
	const Vector rows[3] = {-left, up, -forward};
	for (int row = 0; row < 3; ++row)
	{
		viewMatrix[row * 4] = rows[row].x;
		viewMatrix[row * 4 + 1] = rows[row].y;
		viewMatrix[row * 4 + 2] = rows[row].z;
		viewMatrix[row * 4 + 3] = -DotProduct(rows[row], view.origin);
	}
	viewMatrix[12] = viewMatrix[13] = viewMatrix[14] = 0.0f;
	viewMatrix[15] = 1.0f;

	const ViewFrustumScales scales = FrustumScalesOf(view);
	for (int i = 0; i < 16; ++i)
		projection[i] = 0.0f;
	projection[0] = scales.m_flX;
	projection[5] = scales.m_flY;
	// Depth in camera space is negative in front of the viewer, hence the minus signs in the z and
	// w rows: they cancel, and w comes out as the positive distance.
	projection[10] = -scales.m_flZ;
	projection[11] = -scales.m_flNear * scales.m_flZ;
	projection[14] = -1.0f;
}

// Loads a view's matrices for the life of the object, so vertices can be given in world
// coordinates. The whole world-to-clip matrix goes on the projection stack, and the view and model
// stacks get the identity. The material system is held by reference and must outlive the object.
CScopedViewMatrices::CScopedViewMatrices(CHostMaterialSystem &materials, const CViewSetupRecord &view)
	: m_Materials(materials), m_Mode(materials.CurrentMatrixMode())
{
	float viewProjection[16];
	ViewProjection(view, viewProjection);
	for (MaterialMatrixMode_t stack : {MATERIAL_PROJECTION, MATERIAL_VIEW, MATERIAL_MODEL})
	{
		m_Materials.MatrixMode(stack);
		m_Materials.PushMatrix();
		if (stack == MATERIAL_PROJECTION)
			m_Materials.LoadMatrix(viewProjection);
		else
			m_Materials.LoadIdentity();
	}
}

// Pops the three stacks the constructor pushed, in any order since they are separate, and restores
// the matrix mode last because popping changes it.
CScopedViewMatrices::~CScopedViewMatrices()
{
	for (MaterialMatrixMode_t stack : {MATERIAL_PROJECTION, MATERIAL_VIEW, MATERIAL_MODEL})
	{
		m_Materials.MatrixMode(stack);
		m_Materials.PopMatrix();
	}
	m_Materials.MatrixMode(m_Mode);
}

namespace
{
// A vertex of an overlay draw: its place in the world and colour.
struct OverlayVertex
{
	Vector m_Position;
	uint8 m_Color[4]; // red, green, blue, alpha
};

// What one pass draws: faces or lines, with or without the depth test.
struct OverlayBatch
{
	// Index 0 holds what is drawn with the depth test and index 1 what shows through walls. Faces
	// come as three vertices per triangle, lines as two per segment.
	std::vector<OverlayVertex> m_Faces[2];
	std::vector<OverlayVertex> m_Lines[2];
};

// Clamps before narrowing: 300 becomes 255 and -5 becomes 0, where a plain cast would wrap round.
uint8 ColorByte(int value)
{
	return static_cast<uint8>(value < 0 ? 0 : value > 255 ? 255 : value);
}

void AddVertex(std::vector<OverlayVertex> &out, const Vector &position, int r, int g, int b, int a)
{
	out.push_back({position, {ColorByte(r), ColorByte(g), ColorByte(b), ColorByte(a)}});
}

// The eight corners of a box turned by angles about origin: corner i takes
// maxs on x for bit 0, on y for bit 1, on z for bit 2.
void BoxCorners(const Vector &origin, const Vector &mins, const Vector &maxs, const QAngle &angles, Vector *corners)
{
	// The box's y extent runs along the left axis, so the corners agree with the axes AngleAxes
	// gives.
	Vector forward, left, up;
	AngleAxes(angles, forward, left, up);
	for (int i = 0; i < 8; ++i)
	{
		const float x = i & 1 ? maxs.x : mins.x;
		const float y = i & 2 ? maxs.y : mins.y;
		const float z = i & 4 ? maxs.z : mins.z;
		corners[i] = origin + forward * x + left * y + up * z;
	}
}

// The box's six faces (two triangles each) in its colour and alpha, and its
// twelve edges opaque.
void AddBox(OverlayBatch &batch, const Vector *corners, const CHostDebugOverlay::Record &record)
{
	static const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
	// The two ends of an edge differ in one bit: the first four edges run along x, the next four
	// along y and the last four along z.
	static const int edges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5},
		{2, 6}, {3, 7}};
	// An alpha of 0 leaves the wire frame alone; DrawLights relies on this for its markers.
	if (record.m_nA > 0)
	{
		for (const auto &face : faces)
		{
			// Splits the four-cornered face along the diagonal from its first to its third corner.
			for (int corner : {face[0], face[1], face[2], face[0], face[2], face[3]})
				AddVertex(batch.m_Faces[0], corners[corner], record.m_nR, record.m_nG, record.m_nB, record.m_nA);
		}
	}
	for (const auto &edge : edges)
	{
		for (int corner : edge)
			AddVertex(batch.m_Lines[0], corners[corner], record.m_nR, record.m_nG, record.m_nB, 255);
	}
}

void AddRecord(OverlayBatch &batch, const CHostDebugOverlay::Record &record)
{
	// Triangles and lines choose their list by this; boxes, swept boxes and the grid go into the
	// depth-tested lists.
	const int depth = record.m_bNoDepthTest ? 1 : 0;
	switch (record.m_Kind)
	{
	case CHostDebugOverlay::BOX:
	{
		Vector corners[8];
		BoxCorners(record.m_Points[0], record.m_vecMins, record.m_vecMaxs, record.m_Angles, corners);
		AddBox(batch, corners, record);
		break;
	}
	case CHostDebugOverlay::SWEPT_BOX:
	{
		Vector start[8], end[8];
		BoxCorners(record.m_Points[0], record.m_vecMins, record.m_vecMaxs, record.m_Angles, start);
		BoxCorners(record.m_Points[1], record.m_vecMins, record.m_vecMaxs, record.m_Angles, end);
		AddBox(batch, start, record);
		AddBox(batch, end, record);
		// Both boxes have the same extents and angles, so corner i of one is corner i of the
		// other, and the eight lines trace the path of the sweep.
		for (int i = 0; i < 8; ++i)
		{
			AddVertex(batch.m_Lines[0], start[i], record.m_nR, record.m_nG, record.m_nB, 255);
			AddVertex(batch.m_Lines[0], end[i], record.m_nR, record.m_nG, record.m_nB, 255);
		}
		break;
	}
	case CHostDebugOverlay::TRIANGLE:
		for (const Vector &point : record.m_Points)
			AddVertex(batch.m_Faces[depth], point, record.m_nR, record.m_nG, record.m_nB, record.m_nA);
		break;
	case CHostDebugOverlay::LINE:
		AddVertex(batch.m_Lines[depth], record.m_Points[0], record.m_nR, record.m_nG, record.m_nB, 255);
		AddVertex(batch.m_Lines[depth], record.m_Points[1], record.m_nR, record.m_nG, record.m_nB, 255);
		break;
	case CHostDebugOverlay::GRID:
	{
		constexpr int LINES = 21;
		constexpr float SPACING = 64.0f;
		const float half = SPACING * (LINES - 1) / 2.0f;
		const Vector &origin = record.m_Points[0];
		for (int i = 0; i < LINES; ++i)
		{
			const float offset = -half + SPACING * static_cast<float>(i);
			AddVertex(batch.m_Lines[0], origin + Vector(offset, -half, 0.0f), 128, 128, 128, 255);
			AddVertex(batch.m_Lines[0], origin + Vector(offset, half, 0.0f), 128, 128, 128, 255);
			AddVertex(batch.m_Lines[0], origin + Vector(-half, offset, 0.0f), 128, 128, 128, 255);
			AddVertex(batch.m_Lines[0], origin + Vector(half, offset, 0.0f), 128, 128, 128, 255);
		}
		break;
	}
	default:
		// Texts wait for glyphs.
		break;
	}
}

// Draws vertices (whole primitives of perPrimitive each) in meshes of at
// most the mesh's vertex count.
void DrawVertices(CHostMaterialSystem &materials, IMaterial *material, int kind, int perPrimitive,
	const std::vector<OverlayVertex> &vertices)
{
	// Rounded down to whole primitives so that none is split between two meshes: were the limit
	// 100 vertices, triangles would go 99 at a time.
	const int most = CHostMesh::MAX_VERTICES / perPrimitive * perPrimitive;
	// Vertices left over from an incomplete primitive are not drawn.
	const int total = static_cast<int>(vertices.size()) / perPrimitive * perPrimitive;
	for (int first = 0; first < total; first += most)
	{
		const int count = total - first < most ? total - first : most;
		IMesh *mesh = materials.GetDynamicMesh(true, nullptr, nullptr, material);
		mesh->SetPrimitiveType(kind);
		MeshDesc_t desc;
		// No vertex is shared, so there are as many indices as vertices.
		mesh->LockMesh(count, count, desc);
		for (int i = 0; i < count; ++i)
		{
			const OverlayVertex &in = vertices[static_cast<size_t>(first + i)];
			// The vertex sizes are strides in bytes, hence the step through a byte pointer.
			float *position = reinterpret_cast<float *>(reinterpret_cast<uint8 *>(desc.m_pPosition) +
				i * desc.m_VertexSize_Position);
			position[0] = in.m_Position.x;
			position[1] = in.m_Position.y;
			position[2] = in.m_Position.z;
			uint8 *color = desc.m_pColor + i * desc.m_VertexSize_Color;
			// The mesh takes its colour bytes as blue, green, red, alpha, so red and blue change
			// places here.
			color[0] = in.m_Color[2];
			color[1] = in.m_Color[1];
			color[2] = in.m_Color[0];
			color[3] = in.m_Color[3];
		}
		mesh->GenerateIndices(kind, count, desc);
		mesh->UnlockMesh(count, count, desc);
		mesh->Draw();
	}
}
} // namespace

// Answers one of four materials, numbered 2 for lines plus 1 for no depth test, so lines that show
// through walls are number 3. The callers have checked m_pMaterials, which is used here without a
// test.
IMaterial *CHostRenderView::OverlayMaterial(bool lines, bool noDepthTest)
{
	// The cached pointers belong to one material system; being handed another one makes the set
	// anew.
	if (m_pOverlayMaterialsOf != m_pMaterials)
	{
		static const char *const names[4] = {"debug/overlayfaces", "debug/overlayfaces_ignorez", "debug/overlaylines",
			"debug/overlaylines_ignorez"};
		for (int i = 0; i < 4; ++i)
		{
			// Made once per material system (found again when the view is
			// handed the same one anew).
			IMaterial *made = m_pMaterials->MaterialFromText(names[i], "Other", "\"Unlit\" { }", "overlay");
			if (!made)
				made = m_pMaterials->FindMaterial(names[i], "Other", false, nullptr);
			if (made)
			{
				for (MaterialVarFlags_t flag : {MATERIAL_VAR_VERTEXCOLOR, MATERIAL_VAR_VERTEXALPHA, MATERIAL_VAR_NOCULL,
						 MATERIAL_VAR_NOFOG})
					made->SetMaterialVarFlag(flag, true);
				// Entries 0 and 1 are the faces, which blend by their alpha, while lines are
				// opaque. In the next line the odd entries ignore depth.
				made->SetMaterialVarFlag(MATERIAL_VAR_TRANSLUCENT, i < 2);
				made->SetMaterialVarFlag(MATERIAL_VAR_IGNOREZ, (i & 1) != 0);
			}
			m_pOverlayMaterials[i] = made;
		}
		m_pOverlayMaterialsOf = m_pMaterials;
	}
	return m_pOverlayMaterials[(lines ? 2 : 0) + (noDepthTest ? 1 : 0)];
}

void CHostRenderView::Draw3DDebugOverlays()
{
	if (!m_pOverlay || !IsCurrentView3D())
		return;
	// The text items are placed on the screen of this view.
	const CViewSetupRecord &view = m_Views.back().m_View;
	float worldToClip[16];
	ViewProjection(view, worldToClip);
	m_pOverlay->SetView(worldToClip, view.x, view.y, view.width, view.height);
	// The overlay has its view by now, so its text is placed even when there is no shape to draw.
	if (!m_pMaterials || m_pOverlay->Records().empty())
		return;
	OverlayBatch batch;
	for (const CHostDebugOverlay::Record &record : m_pOverlay->Records())
		AddRecord(batch, record);
	// Holds the view's matrices until the method returns, which covers both passes below.
	CScopedViewMatrices matrices(*m_pMaterials, m_Views.back().m_View);
	// Depth-tested first, then what shows through.
	for (int depth = 0; depth < 2; ++depth)
	{
		if (IMaterial *faces = OverlayMaterial(false, depth == 1))
			DrawVertices(*m_pMaterials, faces, MATERIAL_TRIANGLES, 3, batch.m_Faces[depth]);
		if (IMaterial *lines = OverlayMaterial(true, depth == 1))
			DrawVertices(*m_pMaterials, lines, MATERIAL_LINES, 2, batch.m_Lines[depth]);
	}
}

// Marks each live light with a wire box 8 units wide in the light's own colour. Lights without a
// positive radius are passed over.
void CHostRenderView::DrawLights()
{
	if (!r_drawlights.GetInt() || !m_pEffects || !m_pMaterials || !IsCurrentView3D())
		return;
	OverlayBatch batch;
	for (int slot = 0; slot < CHostEffects::MAX_DYNAMIC_LIGHTS; ++slot)
	{
		const DynamicLight *light = m_pEffects->LightInSlot(slot);
		if (!light || light->m_flRadius <= 0.0f)
			continue;
		CHostDebugOverlay::Record marker{};
		marker.m_nR = light->m_Red;
		marker.m_nG = light->m_Green;
		marker.m_nB = light->m_Blue;
		// With no alpha AddBox adds edges but no faces, so the line list alone has to be drawn
		// below.
		marker.m_nA = 0;
		Vector corners[8];
		BoxCorners(light->m_vecOrigin, Vector(-4.0f, -4.0f, -4.0f), Vector(4.0f, 4.0f, 4.0f), QAngle(0, 0, 0), corners);
		AddBox(batch, corners, marker);
	}
	if (batch.m_Lines[0].empty())
		return;
	CScopedViewMatrices matrices(*m_pMaterials, m_Views.back().m_View);
	if (IMaterial *lines = OverlayMaterial(true, false))
		DrawVertices(*m_pMaterials, lines, MATERIAL_LINES, 2, batch.m_Lines[0]);
}

void CHostRenderView::DrawLightmaps()
{
	if (m_pJournal && HostJournalsRender())
		m_pJournal->Add("render").Set("op", "lightmaps");
}

// Tints the whole target with a colour of four bytes: red, green, blue and alpha. The values are
// written into the caller's material and stay there after the draw; a material without one of the
// two variables just keeps its own.
void CHostRenderView::ViewDrawFade(const uint8 *color, IMaterial *material)
{
	if (!color || color[3] == 0 || !material || !m_pMaterials)
		return;
	const float rgb[3] = {color[0] / 255.0f, color[1] / 255.0f, color[2] / 255.0f};
	bool found = false;
	if (IMaterialVar *colour = material->FindVar("$color", &found, false))
		colour->SetVecValue(rgb, 3);
	if (IMaterialVar *alpha = material->FindVar("$alpha", &found, false))
		alpha->SetFloatValue(color[3] / 255.0f);
	// A full alpha of 255 covers the picture completely, so the quad is drawn opaque and blending
	// is left out.
	material->SetMaterialVarFlag(MATERIAL_VAR_TRANSLUCENT, color[3] < 255);
	m_pMaterials->DrawFullScreenQuad(material);
}

// ---------------------------------------------------------------------------
// The world in the 3-D view.

void CHostRenderView::DrawBrushModel(IClientEntity *entity, const EngineModel *model, const Vector &origin,
	const QAngle &angles, bool sort)
{
	// Counts the request before the tests, so the figure includes models that were not brushes or
	// came outside a 3-D view.
	++m_nBrushModelsDrawn;
	if (model && model->m_nType == MODEL_TYPE_BRUSH && IsCurrentView3D())
		m_WorldRender.DrawBrushModel(m_Views.back().m_View, model->m_nBrushModel, origin, angles, m_pBrushRenderer,
			entity);
}

// Gathers the leaves that hold the given points and makes visible what can be seen from them.
// Points in no leaf are skipped.
int CHostRenderView::ViewSetupVis(bool noVis, int count, const Vector *origins)
{
	std::vector<int> &leaves = m_VisLeaves;
	leaves.clear();
	if (!noVis && origins)
	{
		for (int i = 0; i < count; ++i)
		{
			const int leaf = m_WorldRender.LeafAtPoint(origins[i]);
			if (leaf >= 0)
				leaves.push_back(leaf);
		}
	}
	// No usable point, or noVis, shows the whole world: drawing too much is preferred to an empty
	// picture.
	if (leaves.empty())
		m_WorldRender.SetEverythingVisible();
	else
		m_WorldRender.SetVisibleFrom(leaves.data(), static_cast<int>(leaves.size()));
	return 0;
}

bool CHostRenderView::AreAnyLeavesVisible(const int *leaves, int count)
{
	return leaves && m_WorldRender.AreAnyLeavesVisible(leaves, count);
}

namespace
{
// A box with a value that is not finite, or with mins above maxs, cannot be tested sensibly. The
// callers treat such a box as one not to draw: CullBox answers true, IsBoxInViewCluster false.
bool IsGoodBox(const Vector &mins, const Vector &maxs)
{
	for (int i = 0; i < 3; ++i)
	{
		if (!std::isfinite(mins[i]) || !std::isfinite(maxs[i]) || mins[i] > maxs[i])
			return false;
	}
	return true;
}
} // namespace

// The view that questions about the screen refer to: the 3-D view being drawn, else the last one
// that was. The pointer may lead into the view stack, so it must not be kept across a push or a
// pop.
const CViewSetupRecord *CHostRenderView::QuestionView() const
{
	if (IsCurrentView3D())
		return &m_Views.back().m_View;
	return m_bHadView3D ? &m_LastView3D : nullptr;
}

// When there has been no 3-D view yet the answer is false and the matrix is left as it was.
bool CHostRenderView::WorldToScreen(Matrix4x4 &out) const
{
	const CViewSetupRecord *view = QuestionView();
	if (!view)
		return false;
	ViewProjection(*view, out.Base());
	return true;
}

// True means the box can be skipped. The test errs towards drawing: a box outside the frustum but
// not wholly behind one single plane is kept, and so is any good box before the first 3-D view.
bool CHostRenderView::CullBox(const Vector &mins, const Vector &maxs)
{
	if (!IsGoodBox(mins, maxs))
		return true;
	const CViewSetupRecord *view = QuestionView();
	if (!view)
		return false;
	// The frustum's six planes from the view's projection (the one its
	// draws use): clip x, y within -w..w and z within 0..w.
	float m[16];
	ViewProjection(*view, m);
	const float *x = m, *y = m + 4, *z = m + 8, *w = m + 12;
	float planes[6][4];
	for (int i = 0; i < 4; ++i)
	{
		// A point p is inside when row x (p, 1) is at least 0 for all six rows; x >= -w, for
		// instance, becomes w + x >= 0. The rows are not normalised, which is fine because the
		// test below looks at signs alone.
		planes[0][i] = w[i] + x[i];
		planes[1][i] = w[i] - x[i];
		planes[2][i] = w[i] + y[i];
		planes[3][i] = w[i] - y[i];
		planes[4][i] = z[i];
		planes[5][i] = w[i] - z[i];
	}
	for (const float *plane : planes)
	{
		// The box's corner farthest along the plane's normal.
		float best = plane[3];
		// If even the corner farthest along the normal lies behind the plane, the whole box does.
		// For the plane x >= 10 (normal 1, 0, 0 and constant -10) a box reaching up to x = 8 gives
		// -2 and is culled.
		for (int i = 0; i < 3; ++i)
			best += plane[i] * (plane[i] >= 0.0f ? maxs[i] : mins[i]);
		if (best < 0.0f)
			return true;
	}
	return false;
}

bool CHostRenderView::IsBoxInViewCluster(const Vector &mins, const Vector &maxs)
{
	return IsGoodBox(mins, maxs) && m_WorldRender.IsBoxInVisibleLeaf(mins, maxs);
}

// The cheap tests come first; the leaf search runs just for boxes in a real area that the frustum
// keeps.
bool CHostRenderView::DoesBoxTouchAreaFrustum(const Vector &mins, const Vector &maxs, int area)
{
	return area >= 0 && !CullBox(mins, maxs) && m_WorldRender.IsBoxInVisibleLeaf(mins, maxs, area);
}

// Hidden here means touching no visible leaf. A malformed box counts as hidden as well.
bool CHostRenderView::IsOccluded(const Vector &mins, const Vector &maxs)
{
	return !IsBoxInViewCluster(mins, maxs);
}

void CHostRenderView::BuildWorldLists(WorldListInfo &info, bool updateLightmaps, int forcedViewLeaf,
	const float *visOverride)
{
	// Lists may be asked for before the view is pushed; the origin given to SetMainView is used
	// then.
	const Vector &origin = IsCurrentView3D() ? m_Views.back().m_View.origin : m_MainOrigin;
	m_WorldRender.BuildWorldLists(origin, info, forcedViewLeaf, visOverride);
}

void CHostRenderView::DrawWorldLists(const WorldListInfo &info, uint32 flags, float waterZAdjust)
{
	if (IsCurrentView3D())
		m_WorldRender.DrawWorldLists(m_Views.back().m_View, info, flags, waterZAdjust);
}

bool CHostRenderView::LeafContainsTranslucentSurfaces(const WorldListInfo &info, int position, uint32 flags)
{
	return m_WorldRender.LeafContainsTranslucentSurfaces(info, position, flags);
}

void CHostRenderView::DrawTranslucentSurfaces(const WorldListInfo &info, int position, uint32 flags)
{
	if (IsCurrentView3D())
		m_WorldRender.DrawTranslucentSurfaces(m_Views.back().m_View, info, position, flags);
}

void CHostRenderView::GetVisibleFogVolume(const Vector &point, VisibleFogVolumeInfo &info)
{
	m_WorldRender.GetVisibleFogVolume(point, info);
}

// The gate for handles from the client: a handle no longer in the list gives null, and the methods
// below then do nothing.
CHostShadowMgr::Shadow *CHostShadowMgr::Get(ShadowHandle_t handle)
{
	return m_Shadows.IsValidIndex(handle) ? &m_Shadows[handle] : nullptr;
}

const CHostShadowMgr::Shadow *CHostShadowMgr::Find(ShadowHandle_t handle) const
{
	return m_Shadows.IsValidIndex(handle) ? &m_Shadows[handle] : nullptr;
}

// Writes one render entry for a shadow. Without a name the value is left out, as for a light's
// receivers.
void CHostShadowMgr::Journal(const char *op, ShadowHandle_t handle, const char *name, int value)
{
	if (!m_pJournal || !HostJournalsRender())
		return;
	CHostJournal::Entry &entry = m_pJournal->Add("render");
	entry.Set("op", op).Set("shadow", static_cast<int>(handle));
	if (name)
		entry.Set(name, value);
}

// A new shadow starts enabled but not projected, with an identity light matrix and the whole
// texture (origin 0, size 1) as its area.
ShadowHandle_t CHostShadowMgr::CreateShadow(IMaterial *material, IMaterial *modelMaterial, void *bindData,
	int creationFlags, ITexture *depthTexture)
{
	Shadow shadow{};
	shadow.m_pMaterial = material;
	shadow.m_pModelMaterial = modelMaterial;
	shadow.m_pBindData = bindData;
	shadow.m_nCreationFlags = creationFlags;
	shadow.m_pDepthTexture = depthTexture;
	shadow.m_bEnabled = true;
	shadow.m_TexCoord[2] = shadow.m_TexCoord[3] = 1.0f;
	shadow.m_Info.m_TexSize[0] = shadow.m_Info.m_TexSize[1] = 1.0f;
	for (int r = 0; r < 4; ++r)
	{
		for (int c = 0; c < 4; ++c)
			shadow.m_WorldToLight[r][c] = r == c ? 1.0f : 0.0f;
	}
	// Keeps the number of shadows below the value reserved for an invalid handle.
	if (m_Shadows.Count() >= SHADOW_HANDLE_INVALID)
		return SHADOW_HANDLE_INVALID;
	return m_Shadows.AddToTail(shadow);
}

// Renders no depth: it journals the flashlights that have a depth texture, and returns at once
// when render journaling is off.
void CHostShadowMgr::DrawFlashlightDepthTexture()
{
	if (!m_pJournal || !HostJournalsRender())
		return;
	for (ShadowHandle_t handle = m_Shadows.Head(); m_Shadows.IsValidIndex(handle); handle = m_Shadows.Next(handle))
	{
		const Shadow &shadow = m_Shadows[handle];
		if (!(shadow.m_nCreationFlags & SHADOW_CREATE_FLASHLIGHT) || !shadow.m_pDepthTexture)
			continue;
		m_pJournal->Add("render")
			.Set("op", "flashlightdepth")
			.Set("shadow", static_cast<int>(handle))
			.Set("texture", shadow.m_pDepthTexture->GetName());
	}
}

void CHostShadowMgr::DestroyShadow(ShadowHandle_t handle)
{
	if (m_Shadows.IsValidIndex(handle))
		m_Shadows.Remove(handle);
}

void CHostShadowMgr::SetShadowMaterial(ShadowHandle_t handle, IMaterial *material, IMaterial *modelMaterial,
	void *bindData)
{
	if (Shadow *shadow = Get(handle))
	{
		shadow->m_pMaterial = material;
		shadow->m_pModelMaterial = modelMaterial;
		shadow->m_pBindData = bindData;
	}
}

// The rectangle is kept twice, in m_TexCoord and in the record GetInfo hands out, and both have to
// change together.
void CHostShadowMgr::SetShadowTexCoord(ShadowHandle_t handle, float x, float y, float width, float height)
{
	if (Shadow *shadow = Get(handle))
	{
		shadow->m_TexCoord[0] = x;
		shadow->m_TexCoord[1] = y;
		shadow->m_TexCoord[2] = width;
		shadow->m_TexCoord[3] = height;
		shadow->m_Info.m_TexOrigin[0] = x;
		shadow->m_Info.m_TexOrigin[1] = y;
		shadow->m_Info.m_TexSize[0] = width;
		shadow->m_Info.m_TexSize[1] = height;
	}
}

// Enabling a flashlight again does not bring its projection back; that takes a new call to project
// it.
void CHostShadowMgr::EnableShadow(ShadowHandle_t handle, bool enable)
{
	Shadow *shadow = Get(handle);
	if (!shadow)
		return;
	// Disabling a light drops its projection onto the world.
	if (!enable && (shadow->m_nCreationFlags & SHADOW_CREATE_FLASHLIGHT))
		shadow->m_bProjected = false;
	shadow->m_bEnabled = enable;
}

// Stores the matrix and the falloff values for GetInfo and marks the shadow projected. The origin,
// direction, size and caster go to the journal alone, and size2 must then point to two floats.
void CHostShadowMgr::ProjectShadow(ShadowHandle_t handle, const Vector &origin, const Vector &direction,
	const Matrix4x4 &worldToTexture, const float *size2, float maxDist, float falloffOffset, float falloffAmount,
	const Vector &casterOrigin)
{
	Shadow *shadow = Get(handle);
	if (!shadow)
		return;
	memcpy(shadow->m_Info.m_WorldToTexture, worldToTexture.Base(), sizeof(shadow->m_Info.m_WorldToTexture));
	shadow->m_Info.m_MaxDist = maxDist;
	shadow->m_Info.m_FalloffOffset = falloffOffset;
	shadow->m_Info.m_FalloffAmount = falloffAmount;
	shadow->m_bProjected = true;
	if (m_pJournal && HostJournalsRender())
	{
		m_pJournal->Add("render")
			.Set("op", "shadowproject")
			.Set("shadow", static_cast<int>(handle))
			.Set("origin", origin)
			.Set("direction", direction)
			.Set("size", Vector(size2[0], size2[1], 0.0f))
			.Set("maxdist", maxDist)
			.Set("falloffoffset", falloffOffset)
			.Set("falloffamount", falloffAmount)
			.Set("caster", casterOrigin);
	}
}

// The planes of a projective volume: the points p with 0 <= x/w, y/w, z/w
// <= 1 for (x, y, z, w) = M p, each plane normalised.
static void FrustumFromWorldToLight(const Matrix4x4 &m, FrustumPlanes &frustum)
{
	// Fills the planes in the order x low, x high, y low, y high, z low, z high, with normals
	// pointing inwards. A point is inside when normal x p >= dist, which is why dist is the
	// negated last element. With the identity matrix the x high plane has normal (-1, 0, 0) and
	// dist -1, that is x <= 1.
	int index = 0;
	for (int axis = 0; axis < 3; ++axis)
	{
		for (int side = 0; side < 2; ++side)
		{
			float row[4];
			for (int c = 0; c < 4; ++c)
				row[c] = side == 0 ? m[axis][c] : m[3][c] - m[axis][c];
			Vector normal(row[0], row[1], row[2]);
			const float length = normal.Length();
			float dist = -row[3];
			// Normal and distance are divided by the same length so that the plane stays where it
			// is. A row without a direction is left alone, since dividing by 0 would fill it with
			// values that are not numbers.
			if (length > 0.0f)
			{
				normal = normal * (1.0f / length);
				dist /= length;
			}
			Plane &plane = frustum.m_Plane[index];
			plane.normal = normal;
			plane.dist = dist;
			plane.type = 3;
			PlaneSignBits(plane);
			frustum.m_AbsNormal[index] = Vector(fabsf(normal.x), fabsf(normal.y), fabsf(normal.z));
			++index;
		}
	}
}

// Keeps the light's matrix, copies it into the record for GetInfo and rebuilds the frustum from
// it. The journaled origin and direction come from the state last given to UpdateFlashlightState,
// so that call belongs before this one.
void CHostShadowMgr::ProjectFlashlight(ShadowHandle_t handle, const Matrix4x4 &worldToLight)
{
	Shadow *shadow = Get(handle);
	if (!shadow)
		return;
	shadow->m_WorldToLight = worldToLight;
	memcpy(shadow->m_Info.m_WorldToTexture, worldToLight.Base(), sizeof(shadow->m_Info.m_WorldToTexture));
	FrustumFromWorldToLight(worldToLight, shadow->m_Frustum);
	shadow->m_bProjected = true;
	if (m_pJournal && HostJournalsRender())
	{
		m_pJournal->Add("render")
			.Set("op", "lightproject")
			.Set("shadow", static_cast<int>(handle))
			.Set("origin", shadow->m_Light.m_vecLightOrigin)
			.Set("direction", shadow->m_Light.m_vecLightDirection);
	}
}

// Replaces the light's settings and depth texture, with the far distance as the shadow's reach.
// The frustum is not touched; it follows the matrix given to ProjectFlashlight.
void CHostShadowMgr::UpdateFlashlightState(ShadowHandle_t handle, const FlashlightState &state,
	ITexture *depthTexture)
{
	if (Shadow *shadow = Get(handle))
	{
		shadow->m_Light = state;
		shadow->m_Info.m_MaxDist = state.m_FarZ;
		shadow->m_pDepthTexture = depthTexture;
	}
}

// An unknown handle gets a shared empty record. Otherwise the reference leads into the shadow
// list, so it should not be held while shadows are created or destroyed.
const ShadowInfo &CHostShadowMgr::GetInfo(ShadowHandle_t handle)
{
	const Shadow *shadow = Get(handle);
	return shadow ? shadow->m_Info : m_EmptyInfo;
}

const FrustumPlanes &CHostShadowMgr::GetFlashlightFrustum(ShadowHandle_t handle)
{
	const Shadow *shadow = Get(handle);
	return shadow ? shadow->m_Frustum : m_EmptyFrustum;
}

void CHostShadowMgr::ClearShadowClipPlanes(ShadowHandle_t handle)
{
	if (Shadow *shadow = Get(handle))
		shadow->m_nClipPlanes = 0;
}

// Just the number of planes is kept, not the planes themselves; ClearShadowClipPlanes sets it back
// to 0.
void CHostShadowMgr::AddShadowClipPlane(ShadowHandle_t handle, const Vector &normal, float dist)
{
	if (Shadow *shadow = Get(handle))
		++shadow->m_nClipPlanes;
}

// Attaching a shadow is journaled and not stored. Kind 0 stands for a brush model here and in the
// detach entry; AddShadowToModel and its counterpart use 2.
void CHostShadowMgr::AddShadowToBrushModel(ShadowHandle_t handle, const EngineModel *model, const Vector &origin,
	const QAngle &angles)
{
	if (Get(handle))
		Journal("shadowreceiver", handle, "kind", 0);
}

void CHostShadowMgr::AddShadowToModel(ShadowHandle_t handle, unsigned short modelInstance)
{
	if (Get(handle))
		Journal("shadowreceiver", handle, "kind", 2);
}

void CHostShadowMgr::AddFlashlightRenderable(ShadowHandle_t handle, IClientRenderable *renderable)
{
	if (Get(handle))
		Journal("lightreceiver", handle);
}

// Concerns all shadows on the model, so the entry carries the invalid handle in place of a
// particular one.
void CHostShadowMgr::RemoveAllShadowsFromBrushModel(const EngineModel *model)
{
	Journal("shadowdetach", SHADOW_HANDLE_INVALID, "kind", 0);
}

void CHostShadowMgr::RemoveAllShadowsFromModel(unsigned short modelInstance)
{
	Journal("shadowdetach", SHADOW_HANDLE_INVALID, "kind", 2);
}

void CHostShadowMgr::SetFalloffBias(ShadowHandle_t handle, unsigned char bias)
{
	if (Shadow *shadow = Get(handle))
		shadow->m_FalloffBias = bias;
}

// Draws a model's silhouette as solid black boxes, one per hitbox of its first set, under whatever
// matrices the caller has loaded. A model without usable hitboxes is drawn as one box around its
// shadow bounds.
void CHostModelRender::DrawModelShadow(IClientRenderable *renderable, int body, int skin)
{
	if (!renderable || !m_pRenderView || !m_pRenderView->MaterialSystem())
		return;
	CHostMaterialSystem *materials = m_pRenderView->MaterialSystem();
	static const char kSilhouette[] = "__shadow_silhouette";
	IMaterial *material = materials->FindMaterial(kSilhouette, "Other textures", false, nullptr);
	if (!material)
	{
		material = materials->MaterialFromText(kSilhouette, "Other textures", "\"Unlit\" { \"$color\" \"[0 0 0]\" }",
			"shadow");
		if (!material)
			return;
		// Set once, when the material is made: with culling off the boxes fill the silhouette
		// whichever way their faces wind.
		material->SetMaterialVarFlag(MATERIAL_VAR_NOCULL, true);
	}

	// The boxes to draw.
	using Box = ShadowBox;
	std::vector<Box> &boxes = m_ShadowBoxes;
	boxes.clear();
	const StudioHeader *header = m_pModelInfo ? m_pModelInfo->GetStudiomodel(renderable->GetModelPointer()) : nullptr;
	if (header && header->m_nHitboxSetCount > 0 && header->m_nBoneCount > 0)
	{
		std::vector<Matrix3x4> &bones = m_ShadowBones;
		// Cleared on each call, so a bone the renderable does not write holds no matrix of the
		// model drawn before.
		bones.assign(MAXSTUDIOBONES, Matrix3x4());
		if (renderable->BuildBoneTransforms(bones.data(), MAXSTUDIOBONES, BONE_USED_BY_ANYTHING,
				m_pClientTime ? *m_pClientTime : 0.0f))
		{
			const StudioHitboxSet *hitboxes = header->HitboxSetAt(0);
			for (int i = 0; i < hitboxes->m_nHitboxCount; ++i)
			{
				const StudioHitbox *box = hitboxes->HitboxAt(i);
				if (box->m_nBone >= 0 && box->m_nBone < header->m_nBoneCount)
					boxes.push_back(Box{bones[static_cast<size_t>(box->m_nBone)], box->m_vecMins, box->m_vecMaxs});
			}
		}
	}
	// Reached without model data, without hitboxes on valid bones, or when the bones could not be
	// built, so a shadow is drawn in all of these cases.
	if (boxes.empty())
	{
		Box box;
		box.toWorld = renderable->GetRenderToWorldMatrix();
		renderable->GetShadowDrawBounds(box.mins, box.maxs, 2);
		boxes.push_back(box);
	}

	static const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
	// The meshes below are asked for without naming a material, so this has to be bound first.
	materials->Bind(material, nullptr);
	for (const Box &box : boxes)
	{
		IMesh *mesh = materials->GetDynamicMesh(true);
		if (!mesh)
			return;
		MeshDesc_t desc;
		// The faces' corners go in as quads and their generated indices are
		// a triangle list: the mesh draws triangles (read as quad corners,
		// the indices lost half the box's faces).
		mesh->SetPrimitiveType(MATERIAL_TRIANGLES);
		// Six faces of 4 corners make 24 vertices, and two triangles of 3 indices for each face
		// make 36 indices.
		mesh->LockMesh(24, 36, desc);
		Vector corners[8];
		for (int c = 0; c < 8; ++c)
		{
			const Vector local(c & 1 ? box.maxs.x : box.mins.x, c & 2 ? box.maxs.y : box.mins.y,
				c & 4 ? box.maxs.z : box.mins.z);
			TransformPoint3x4(local, box.toWorld, corners[c]);
		}
		float *position = desc.m_pPosition;
		uint8 *colour = desc.m_pColor;
		for (const auto &face : faces)
		{
			for (const int corner : face)
			{
				position[0] = corners[corner].x;
				position[1] = corners[corner].y;
				position[2] = corners[corner].z;
				colour[0] = colour[1] = colour[2] = 0;
				colour[3] = 255;
				// Both strides are in bytes, so the float pointer is moved as a byte pointer.
				position = reinterpret_cast<float *>(reinterpret_cast<uint8 *>(position) + desc.m_VertexSize_Position);
				colour += desc.m_VertexSize_Color;
			}
		}
		mesh->GenerateIndices(MATERIAL_QUADS, 24, desc);
		mesh->UnlockMesh(24, 36, desc);
		mesh->Draw();
	}
}

// ---------------------------------------------------------------------------
// Videos: a header and a checker frame.

namespace
{
// Puts the number together byte by byte, which works at any alignment and on any byte order: 58 02
// 00 00 (hexadecimal) reads as 600.
uint32 ReadLittle32(const uint8 *bytes)
{
	return uint32(bytes[0]) | uint32(bytes[1]) << 8 | uint32(bytes[2]) << 16 | uint32(bytes[3]) << 24;
}

// The file's first bytes that hold its main header: the RIFF and list
// headers (24 bytes), "avih" with its size (8) and the 56 bytes of it.
constexpr size_t AVI_HEADER_BYTES = 88;
// Largest side of the checker texture.
constexpr int AVI_TEXTURE_MAX = 256;
constexpr int AVI_CHECKER_SQUARES = 8;
} // namespace

// Accepts a file whose main header comes first, in the usual place, and fills header just when all
// checks pass; on false it is left as it was.
bool ReadAviHeader(const uint8 *bytes, size_t size, HostAviHeader &header)
{
	if (!bytes || size < AVI_HEADER_BYTES)
		return false;
	if (memcmp(bytes, "RIFF", 4) || memcmp(bytes + 8, "AVI ", 4) || memcmp(bytes + 12, "LIST", 4) ||
		memcmp(bytes + 20, "hdrl", 4) || memcmp(bytes + 24, "avih", 4) || ReadLittle32(bytes + 28) < 56)
		return false;
	// The main header's fields start at byte 32, after 24 bytes of RIFF and list headers and 8 of
	// the chunk's own. Within them the frame count is at 16, the width at 32 and the height at 36.
	const uint32 frames = ReadLittle32(bytes + 32 + 16);
	const uint32 width = ReadLittle32(bytes + 32 + 32);
	const uint32 height = ReadLittle32(bytes + 32 + 36);
	constexpr uint32 kLargest = 0x7FFFFFFF;
	// Zeros are refused because PaintFrame divides by the texture's sides and SetFrame takes the
	// count less one; values above the int limit would turn negative in the casts below.
	if (!frames || !width || !height || frames > kLargest || width > kLargest || height > kLargest)
		return false;
	header.m_nFrameCount = static_cast<int>(frames);
	header.m_nWidth = static_cast<int>(width);
	header.m_nHeight = static_cast<int>(height);
	return true;
}

bool CHostAvi::ReadHeader(const char *fileName, const char *pathId, HostAviHeader &header) const
{
	// The name is the map's or the client's: no way out of the search paths.
	if (!m_pFileSystem || !fileName || !fileName[0] || strstr(fileName, ".."))
		return false;
	FileHandle_t file = m_pFileSystem->Open(fileName, "rb", pathId);
	if (!file)
		return false;
	uint8 bytes[AVI_HEADER_BYTES];
	// The file is closed before the result is judged, so a short or foreign file does not leave it
	// open. Fewer than 88 bytes read counts as a failure.
	const int read = m_pFileSystem->Read(bytes, sizeof(bytes), file);
	m_pFileSystem->Close(file);
	return read == static_cast<int>(sizeof(bytes)) && ReadAviHeader(bytes, sizeof(bytes), header);
}

// Paints a checker that swaps its shades from one frame to the next, so playback can be seen to
// move. The texture must already have its size, with four bytes per texel.
void CHostAvi::PaintFrame(CHostTexture &texture, int frame)
{
	const int width = texture.Width(), height = texture.Height();
	std::vector<uint8> &pixels = texture.Pixels();
	for (int y = 0; y < height; ++y)
	{
		for (int x = 0; x < width; ++x)
		{
			// Adds the column and the row of the square; odd sums are dark on even frames. In a
			// texture 256 wide, x = 40 lies in column 40 x 8 / 256 = 1, so in the top row it is 64
			// on frame 0 and 192 on frame 1.
			const int square = x * AVI_CHECKER_SQUARES / width + y * AVI_CHECKER_SQUARES / height;
			// The frame's parity alone: a frame number near the int limit
			// plus a square would overflow.
			const uint8 shade = ((square + (frame & 1)) & 1) ? 64 : 192;
			uint8 *texel = &pixels[(static_cast<size_t>(y) * width + x) * 4];
			texel[0] = texel[1] = texel[2] = shade;
			texel[3] = 255;
		}
	}
}

// A handle is a slot number, and a closed slot counts as no video, so a stale handle gives null
// until its slot is used again.
CHostAvi::Video *CHostAvi::Find(AVIMaterial_t handle)
{
	return handle < m_Videos.size() && m_Videos[handle].m_bOpen ? &m_Videos[handle] : nullptr;
}

int CHostAvi::OpenVideos() const
{
	int open = 0;
	for (const Video &video : m_Videos)
		open += video.m_bOpen ? 1 : 0;
	return open;
}

AVIMaterial_t CHostAvi::CreateAVIMaterial(const char *materialName, const char *fileName, const char *pathId)
{
	const char *material = materialName ? materialName : "";
	const char *file = fileName ? fileName : "";
	HostAviHeader header;
	size_t slot = 0;
	// Stops at the first closed slot, or at the size of the list when all are open, which means a
	// new entry.
	while (slot < m_Videos.size() && m_Videos[slot].m_bOpen)
		++slot;
	// The slot limit is tested before the file is read, so a full list costs no file access.
	const bool read = m_pMaterials && slot < MAX_VIDEOS && ReadHeader(fileName, pathId, header);
	CHostTexture *texture = nullptr;
	IMaterial *shown = nullptr;
	if (read)
	{
		const std::string textureName = std::string("_avi/") + material;
		texture = m_pMaterials->OwnTexture(m_pMaterials->CreateProceduralTexture(textureName.c_str(), "",
			std::min(header.m_nWidth, AVI_TEXTURE_MAX), std::min(header.m_nHeight, AVI_TEXTURE_MAX),
			IMAGE_FORMAT_RGBA8888, 0));
		if (texture)
		{
			// PaintFrame works from the texture's own size, so that is settled first. The sides
			// are capped one by one: a 1920 by 1080 video gets a 256 by 256 texture.
			texture->Resize(std::min(header.m_nWidth, AVI_TEXTURE_MAX), std::min(header.m_nHeight, AVI_TEXTURE_MAX));
			PaintFrame(*texture, 0);
			// A video opened again under its name shows through its material.
			shown = m_pMaterials->FindMaterial(material, "", false, nullptr);
			// DestroyAVIMaterial drops one reference for each video, so a material found by name
			// needs one added for this video.
			if (shown)
				shown->IncrementReferenceCount();
			else
			{
				KeyValues *keyValues = new KeyValues("Unlit");
				keyValues->WriteString("$basetexture", textureName.c_str());
				shown = m_pMaterials->CreateMaterial(material, keyValues);
				keyValues->Destroy();
			}
		}
	}
	// One way out for all failures: no slot, an unreadable header, no texture or no material. The
	// attempt is journaled as refused.
	if (!shown)
	{
		if (m_pJournal)
			m_pJournal->Add("avi").Set("op", "open").Set("material", material).Set("file", file).Set("refused", 1);
		return AVIMATERIAL_INVALID;
	}
	// The list grows just after all else has succeeded, so a refused video leaves no empty entry
	// behind.
	if (slot == m_Videos.size())
		m_Videos.emplace_back();
	Video &video = m_Videos[slot];
	// The stored frame 0 matches the one painted above, which lets SetFrame skip a first request
	// for it.
	video = Video{true, material, header, shown, texture, 0};
	if (m_pJournal)
	{
		char size[32];
		snprintf(size, sizeof(size), "%d %d", header.m_nWidth, header.m_nHeight);
		m_pJournal->Add("avi").Set("op", "open").Set("material", material).Set("file", file)
			.Set("frames", header.m_nFrameCount).Set("size", size);
	}
	return static_cast<AVIMaterial_t>(slot);
}

void CHostAvi::DestroyAVIMaterial(AVIMaterial_t handle)
{
	Video *video = Find(handle);
	if (!video)
		return;
	// Journaled before the slot is blanked, since that erases the name. The blank slot can then be
	// given to the next video under the same handle.
	if (m_pJournal)
		m_pJournal->Add("avi").Set("op", "close").Set("material", video->m_Material);
	video->m_pMaterial->DecrementReferenceCount();
	*video = Video{};
}

void CHostAvi::SetFrame(AVIMaterial_t handle, float frame)
{
	Video *video = Find(handle);
	if (!video)
		return;
	// The limits are applied while the value is still a float, so the cast is within range. With
	// 100 frames, 250 shows frame 99, 12.7 shows 12, and -3 shows 0.
	const int last = video->m_Header.m_nFrameCount - 1;
	// NaN and negative frames show the first.
	const int whole = frame >= 1.0f ? (frame >= static_cast<float>(last) ? last : static_cast<int>(frame)) : 0;
	// A client may ask many times within one frame; the texture is repainted and the journal
	// written just when the whole frame number changes.
	if (whole == video->m_nFrame)
		return;
	video->m_nFrame = whole;
	PaintFrame(*video->m_pTexture, whole);
	if (m_pJournal)
		m_pJournal->Add("avi").Set("op", "frame").Set("material", video->m_Material).Set("frame", whole);
}

IMaterial *CHostAvi::GetMaterial(AVIMaterial_t handle)
{
	Video *video = Find(handle);
	return video ? video->m_pMaterial : nullptr;
}

void CHostAvi::GetTexCoordRange(AVIMaterial_t handle, float *maxU, float *maxV)
{
	// The frame fills the whole texture.
	*maxU = 1.0f;
	*maxV = 1.0f;
}

// Gives the size stated in the video's file, not that of the capped texture, so the client can
// keep the picture's proportions. An unknown handle gives 0 by 0.
void CHostAvi::GetFrameSize(AVIMaterial_t handle, int *width, int *height)
{
	Video *video = Find(handle);
	*width = video ? video->m_Header.m_nWidth : 0;
	*height = video ? video->m_Header.m_nHeight : 0;
}

int CHostAvi::GetFrameCount(AVIMaterial_t handle)
{
	Video *video = Find(handle);
	return video ? video->m_Header.m_nFrameCount : 0;
}
