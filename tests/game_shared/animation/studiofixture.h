// The shared animation code's test context: models built in code with the
// model library, kept by the host's model table (which builds their virtual
// models), read through the server's engine pointers (the model information
// and the model cache) in a level whose registries hold their shared lists.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/imdlcache.h"
#include "engine/imodelinfo.h"
#include "game_shared/animation/studiomodelheader.h"
#include "host/core/hostservices.h"
#include "host/studiomodel/studiomodel.h"
#include "levelregistries.h"
#include "server/core/engineinterfaces.h"
#include "server/testmodels.h"

class StudioFixture : public ::testing::Test
{
protected:
	StudioFixture() : m_pSavedModelInfo(modelinfo), m_pSavedCache(mdlcache)
	{
		m_Models.SetModelCache(&m_Cache);
		modelinfo = &m_Models;
		mdlcache = &m_Cache;
		m_World.Precache();
	}
	~StudioFixture() override
	{
		m_Wrappers.clear();
		modelinfo = m_pSavedModelInfo;
		mdlcache = m_pSavedCache;
	}

	// Writes the model (with its animation blocks) and keeps it under the
	// path; null (failing the test) when the writer or the validator refuses it.
	const StudioHeader *AddModel(const char *path, const MdlModel &model)
	{
		std::vector<uint8> bytes, blocks;
		std::string error;
		EXPECT_TRUE(WriteStudioModel(model, bytes, &error, &blocks)) << error;
		const StudioModelReport report = ValidateStudioModel(bytes.data(), bytes.size());
		EXPECT_TRUE(report.IsValid()) << FormatStudioModelReport(report);
		return m_Models.FindStudioHeader(m_Models.GetStudioModels().Add(path, bytes, &blocks));
	}
	// A wrapper attached to the header (with the host's model cache), kept
	// until the test ends.
	StudioModelHeader &Wrap(const StudioHeader *header)
	{
		m_Wrappers.push_back(std::make_unique<StudioModelHeader>(header, &m_Cache));
		return *m_Wrappers.back();
	}
	StudioModelHeader &AddAndWrap(const char *path, const MdlModel &model) { return Wrap(AddModel(path, model)); }

	CHostModelInfo m_Models;
	CHostModelCache m_Cache;
	testlevel::CWorld m_World;
	std::vector<std::unique_ptr<StudioModelHeader>> m_Wrappers;

private:
	IModelInfoServer *m_pSavedModelInfo;
	IModelCache *m_pSavedCache;
};

// A bone and an animation to start a model from.
using testmodels::OneBoneModel;

inline MdlSequence Sequence(const char *label, const char *activity = "", int weight = 0, int32 flags = 0)
{
	MdlSequence sequence;
	sequence.label = label;
	sequence.activity = activity;
	sequence.activityWeight = weight;
	sequence.flags = flags;
	return sequence;
}
