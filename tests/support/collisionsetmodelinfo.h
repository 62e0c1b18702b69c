// A client model information for tests that knows one thing: the collision
// set of one model index (m_nModel, m_pSet); every other model has none, and
// no model record exists (no name, no type, empty render bounds).
//
//   CCollisionSetModelInfo info{1, &worldSet};
//   IModelInfoClient *saved = modelinfoclient; modelinfoclient = &info;
#pragma once

#include "engine/imodelinfo.h"
#include "tier1/vector.h"

class CCollisionSetModelInfo final : public IModelInfoClient
{
public:
	CCollisionSetModelInfo(int model, const PhysCollideSet *set) : m_nModel(model), m_pSet(set) {}

	const EngineModel *GetModel(int) override { return nullptr; }
	int GetModelIndex(const char *) override { return -1; }
	const char *GetModelName(const EngineModel *) override { return ""; }
	int GetModelType(const EngineModel *) override { return MODEL_TYPE_BAD; }
	const PhysCollideSet *GetCollisionModelSet(int modelIndex) override
	{
		return modelIndex == m_nModel ? m_pSet : nullptr;
	}
	void GetModelRenderBounds(const EngineModel *, Vector &mins, Vector &maxs) override
	{
		mins.Init();
		maxs.Init();
	}
	float GetModelRadius(const EngineModel *) override { return 0.0f; }
	bool ModelHasMaterialProxy(const EngineModel *) override { return false; }
	void RecomputeTranslucency(const EngineModel *) override {}
	bool IsTranslucent(const EngineModel *) override { return false; }
	bool IsTranslucentTwoPass(const EngineModel *) override { return false; }

	int m_nModel;
	const PhysCollideSet *m_pSet;
};
