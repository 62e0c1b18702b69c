// The particle manager started on a small fake material system for the
// scope: materials by name with their mapping size (and optionally a page,
// offset and scale), one dynamic mesh that keeps every vertex drawn through
// it, the binds and the view matrix. At the start and at the end every
// effect is detached (auto-deleting ones are deleted with their particles),
// so that tests never see another's particles; the material system the
// manager had is put back.
//
//   CParticleTestScope particles;
//   particles.m_Materials.Add("effects/spark", 64, 32);
#pragma once

#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/effects/effectslist.h"
#include "client/effects/particleeffect.h"
#include "client/effects/particleeffectbinding.h"
#include "client/effects/particlemgr.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialvar.h"
#include "engine/imesh.h"

// A numeric material variable (what a test reads back of a material).
class CParticleTestVar final : public IMaterialVar
{
public:
	explicit CParticleTestVar(const char *name) : m_Name(name) {}
	const char *GetName() const override { return m_Name.c_str(); }
	MaterialVarType_t GetType() const override { return MATERIAL_VAR_TYPE_FLOAT; }
	int VectorSize() const override { return 0; }
	float GetFloatValue() const override { return m_flValue; }
	int GetIntValue() const override { return static_cast<int>(m_flValue); }
	void GetVecValue(float *values, int count) const override
	{
		for (int i = 0; i < count; ++i)
			values[i] = m_flValue;
	}
	const char *GetStringValue() const override { return ""; }
	ITexture *GetTextureValue() const override { return nullptr; }
	void GetMatrixValue(float *values16) const override
	{
		for (int i = 0; i < 16; ++i)
			values16[i] = i % 5 == 0 ? 1.0f : 0.0f;
	}
	void SetFloatValue(float value) override { m_flValue = value; }
	void SetIntValue(int value) override { m_flValue = static_cast<float>(value); }
	void SetVecValue(const float *values, int count) override { m_flValue = values[0]; }
	void SetVecValue(float x, float, float) override { m_flValue = x; }
	void SetStringValue(const char *) override {}
	void SetTextureValue(ITexture *) override {}
	void SetMatrixValue(const float *) override {}

	std::string m_Name;
	float m_flValue = 0.0f;
};

class CParticleTestMaterial final : public IMaterial
{
public:
	CParticleTestMaterial(const char *name, int width, int height) : m_Name(name), m_nWidth(width), m_nHeight(height)
	{
	}
	void IncrementReferenceCount() override { ++m_nReferences; }
	void DecrementReferenceCount() override { --m_nReferences; }
	const char *GetName() const override { return m_Name.c_str(); }
	// Only the variables added with AddVar are found.
	IMaterialVar *FindVar(const char *name, bool *found, bool complain = true) override
	{
		for (auto &var : m_Vars)
		{
			if (name && var->m_Name == name)
			{
				if (found)
					*found = true;
				return var.get();
			}
		}
		if (found)
			*found = false;
		return nullptr;
	}
	CParticleTestVar *AddVar(const char *name)
	{
		m_Vars.push_back(std::make_unique<CParticleTestVar>(name));
		return m_Vars.back().get();
	}
	int GetMappingWidth() override { return m_nWidth; }
	int GetMappingHeight() override { return m_nHeight; }
	bool InMaterialPage() override { return m_pPage != nullptr; }
	IMaterial *GetMaterialPage() override { return m_pPage; }
	void GetMaterialOffset(float *offset) override
	{
		offset[0] = m_Offset[0];
		offset[1] = m_Offset[1];
	}
	void GetMaterialScale(float *scale) override
	{
		scale[0] = m_Scale[0];
		scale[1] = m_Scale[1];
	}

	std::string m_Name;
	int m_nWidth, m_nHeight;
	int m_nReferences = 0;
	IMaterial *m_pPage = nullptr;
	float m_Offset[2] = {0, 0};
	float m_Scale[2] = {1, 1};
	std::vector<std::unique_ptr<CParticleTestVar>> m_Vars;
};

// Keeps every vertex drawn through it (position, colour bytes in memory order
// blue, green, red, alpha, and the first texture coordinates).
class CParticleTestMesh final : public IMesh
{
public:
	struct Vertex
	{
		float m_Pos[3];
		unsigned char m_Color[4];
		float m_TexCoord[2];
	};

	void SetPrimitiveType(int kind) override {}
	void LockMesh(int vertexCount, int indexCount, MeshDesc_t &desc) override
	{
		// Reused without clearing: only written vertices are read.
		m_Locked.resize(static_cast<size_t>(vertexCount));
		m_Indices.resize(static_cast<size_t>(indexCount) + 1);
		desc = MeshDesc_t{};
		desc.m_VertexSize_Position = sizeof(Vertex);
		desc.m_pPosition = m_Locked.empty() ? m_Scratch : m_Locked[0].m_Pos;
		desc.m_VertexSize_Color = sizeof(Vertex);
		desc.m_pColor = m_Locked.empty() ? m_ScratchBytes : m_Locked[0].m_Color;
		desc.m_VertexSize_TexCoord[0] = sizeof(Vertex);
		desc.m_pTexCoord[0] = m_Locked.empty() ? m_Scratch : m_Locked[0].m_TexCoord;
		desc.m_pNormal = m_Scratch;
		for (int i = 1; i < 4; ++i)
			desc.m_pTexCoord[i] = m_Scratch;
		desc.m_pIndices = m_Indices.data();
		desc.m_nIndexSize = 1;
	}
	void UnlockMesh(int vertexCount, int indexCount, MeshDesc_t &desc) override { m_nUnlocked = vertexCount; }
	void GenerateIndices(int kind, int vertexCount, MeshDesc_t &desc) override {}
	void Draw(int firstIndex, int indexCount) override
	{
		++m_nDraws;
		m_nDrawnVertices += m_nUnlocked;
		if (m_bKeepDrawn)
			m_Drawn.insert(m_Drawn.end(), m_Locked.begin(), m_Locked.begin() + m_nUnlocked);
	}

	std::vector<Vertex> m_Locked;
	std::vector<unsigned short> m_Indices;
	std::vector<Vertex> m_Drawn;
	int m_nUnlocked = 0;
	int m_nDraws = 0;
	long long m_nDrawnVertices = 0;
	// Off: only the counts are kept (benchmarks draw without growing).
	bool m_bKeepDrawn = true;
	float m_Scratch[4] = {};
	unsigned char m_ScratchBytes[4] = {};
};

class CParticleTestMaterials final : public IMaterialSystem
{
public:
	CParticleTestMaterial *Add(const char *name, int width, int height)
	{
		auto &slot = m_Materials[Lower(name)];
		slot = std::make_unique<CParticleTestMaterial>(name, width, height);
		return slot.get();
	}
	IMaterial *FindMaterial(const char *name, const char *textureGroup, bool complain, const char *prefix) override
	{
		++m_nLookups;
		auto found = m_Materials.find(Lower(name ? name : ""));
		return found == m_Materials.end() ? nullptr : found->second.get();
	}
	IMaterial *CreateMaterial(const char *, KeyValues *) override { return nullptr; }
	ITexture *FindTexture(const char *, const char *, bool) override { return nullptr; }
	ITexture *CreateProceduralTexture(const char *, const char *, int, int, int, int) override { return nullptr; }
	ITexture *CreateRenderTargetTexture(int, int, int, int, int, uint32, bool) override { return nullptr; }
	void Bind(IMaterial *material, void *proxyData) override
	{
		++m_nBinds;
		m_pLastBound = material;
		m_pLastProxyData = proxyData;
	}
	IMesh *GetDynamicMesh(bool, IMesh *, IMesh *, IMaterial *) override { return &m_Mesh; }
	void GetMatrix(MaterialMatrixMode_t mode, float *matrix16) override
	{
		for (int i = 0; i < 16; ++i)
			matrix16[i] = mode == MATERIAL_VIEW ? m_View[i] : (i % 5 == 0 ? 1.0f : 0.0f);
	}
	void UncacheUnusedMaterials(bool) override { ++m_nUncaches; }

	static std::string Lower(const char *name)
	{
		std::string lower(name);
		for (char &c : lower)
			c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
		return lower;
	}

	std::map<std::string, std::unique_ptr<CParticleTestMaterial>> m_Materials;
	int m_nBinds = 0;
	IMaterial *m_pLastBound = nullptr;
	void *m_pLastProxyData = nullptr;
	CParticleTestMesh m_Mesh;
	// The view matrix a view-space draw reads (identity: view space is world
	// space, so a particle at z = -40 is 40 units in front of the eye).
	float m_View[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
	int m_nLookups = 0;
	int m_nUncaches = 0;
};

// The debug names of the live effects and their particle counts, in order
// ("MuzzleFlash_Pistol_Player 5;").
inline std::string LiveParticleEffects()
{
	std::string text;
	const CParticleMgr::EffectList &effects = ParticleMgr()->GetEffects();
	for (unsigned short i = effects.Head(); i != effects.InvalidIndex(); i = effects.Next(i))
	{
		text += effects[i]->GetEffect()->GetDebugName();
		text += " " + std::to_string(effects[i]->GetParticleCount()) + ";";
	}
	return text;
}

class CParticleTestScope
{
public:
	CParticleTestScope() : m_pSaved(ParticleMgr()->GetMaterialSystem())
	{
		ParticleMgr()->DetachAllEffects();
		ParticleMgr()->StartUp(kMaxParticles, &m_Materials);
	}
	~CParticleTestScope()
	{
		ParticleMgr()->DetachAllEffects();
		ParticleMgr()->StartUp(kMaxParticles, m_pSaved);
	}
	CParticleTestScope(const CParticleTestScope &) = delete;
	CParticleTestScope &operator=(const CParticleTestScope &) = delete;

	CParticleTestMaterials m_Materials;

private:
	IMaterialSystem *m_pSaved;
};

// The client's effect list is a fresh one for the scope (emptied at its
// end): quads and lines that effects queue land here.
class CScopedEffectsList
{
public:
	CScopedEffectsList() : m_pSaved(clienteffects) { clienteffects = &m_List; }
	~CScopedEffectsList()
	{
		m_List.ClearEffects();
		clienteffects = m_pSaved;
	}
	CScopedEffectsList(const CScopedEffectsList &) = delete;
	CScopedEffectsList &operator=(const CScopedEffectsList &) = delete;

	CEffectsList m_List;

private:
	IEffectsList *m_pSaved;
};
