// The fixture of the train tests: the trigger fixture (brush models, tick
// loop, probe and players) with path_track chains
// made from a table (each node's "OnPass" sends its own name to the probe)
// and track trains placed on them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "server/mapents/functracktrain.h"
#include "server/mapents/pathtrack.h"
#include "triggers/triggertest.h"

class TrainTest : public TriggerTest
{
protected:
	using Keys = std::vector<std::pair<std::string, std::string>>;
	struct NodeSpec
	{
		const char *name, *target;
		Vector origin;
		float speed = 0.0f;
		int spawnflags = 0;
	};

	void SetUp() override
	{
		TriggerTest::SetUp();
		m_TrainModel = BrushModel(Vector(-16, -16, 0), Vector(16, 16, 32));
	}

	// Makes the nodes, then links them all.
	std::vector<CPathTrack *> Track(const std::vector<NodeSpec> &nodes)
	{
		std::vector<CPathTrack *> made;
		for (const NodeSpec &spec : nodes)
		{
			Keys keys{{"OnPass", std::string("probe,TakeString,") + spec.name + ",0,-1"}};
			if (spec.target)
				keys.push_back({"target", spec.target});
			CPathTrack *node = Spawn<CPathTrack>("path_track", spec.name, keys);
			node->m_spawnflags = spec.spawnflags;
			node->m_flSpeed = spec.speed;
			node->SetAbsoluteOrigin(spec.origin);
			node->AssignLocalOrigin(spec.origin);
			made.push_back(node);
		}
		for (CPathTrack *node : made)
			node->ActivateOnLevelStart();
		return made;
	}

	// A square loop a -> b -> c -> d -> a, 200 units a side.
	std::vector<CPathTrack *> Loop()
	{
		return Track({{"a", "b", Vector(0, 0, 0)}, {"b", "c", Vector(200, 0, 0)}, {"c", "d", Vector(200, 200, 0)},
			{"d", "a", Vector(0, 200, 0)}});
	}

	// A train on the track that begins at "target"; placed at its first node
	// on the first tick.
	template <class T = CFuncTrackTrain>
	T *Train(const char *target, Keys keys = {}, const char *classname = "func_tracktrain", const char *name = "train")
	{
		if (target)
			keys.insert(keys.begin(), {"target", target});
		T *train = Spawn<T>(classname, name, keys, m_TrainModel);
		RunFor(kTick);
		return train;
	}

	static constexpr float kTick = 0.015f;
	std::string m_TrainModel;
};
