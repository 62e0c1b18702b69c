// The fixture of the map-entity tests of brush movers, filters and path
// nodes: the I/O fixture with a probe entity ("probe") that records the
// inputs outputs send it, brush models made to measure, and a tick loop that
// simulates the entities made (thinks, pusher moves, move-done functions)
// and delivers the queued events, as the server frame does.
#pragma once

#include <string>
#include <vector>

#include "engine/imodelinfo.h"
#include "iotest.h"
#include "server/core/entity/baseentity.h"

class MoverTest : public IoTest
{
protected:
	void SetUp() override
	{
		IoTest::SetUp();
		CEngineGlobals &globals = m_Engine.Globals();
		globals.m_flIntervalPerTick = 0.015f;
		globals.m_nTickCount = 1000;
		globals.m_flCurTime = TickToTime(1000);
		globals.m_flFrameTime = globals.m_flIntervalPerTick;
		// The probe's edict lies past the client slots, which stay free for
		// the players a test makes.
		m_Context.ReserveEdict(kProbeEdict);
		m_pProbe = IoTest::Make<CIoTestEntity>("info_target", "probe");
	}

	// A brush model of that box, registered as precached; its name.
	std::string BrushModel(const Vector &mins, const Vector &maxs)
	{
		const std::string name = "*" + std::to_string(++m_nBrushModels);
		m_Engine.AddModel(name.c_str(), MODEL_TYPE_BRUSH, mins, maxs);
		return name;
	}

	// An entity of the class with the keys (and "model" when given) applied
	// in order and spawned; it takes part in Tick.
	template <class T>
	T *Spawn(const char *classname, const char *name, const std::vector<std::pair<std::string, std::string>> &keys,
		const std::string &model = std::string())
	{
		T *entity = IoTest::Make<T>(classname, name);
		if (!model.empty())
			entity->ApplyKeyValue("model", model.c_str());
		for (const auto &[key, value] : keys)
			entity->ApplyKeyValue(key.c_str(), value.c_str());
		entity->SpawnEntity();
		m_Simulated.push_back(entity);
		return entity;
	}

	// Runs whole ticks for the seconds: each entity spawned here simulates
	// (thinks and moves), then the due events are delivered.
	void RunFor(float seconds)
	{
		CEngineGlobals &globals = m_Engine.Globals();
		const int last = globals.m_nTickCount + TimeToTick(seconds + 0.0001f);
		while (globals.m_nTickCount < last)
		{
			++globals.m_nTickCount;
			globals.m_flCurTime = TickToTime(globals.m_nTickCount);
			for (CBaseEntity *entity : m_Simulated)
			{
				if (!entity->IsMarkedForDeletion())
					entity->PhysicsSimulate();
			}
			g_EntityEventQueue.DeliverDueEvents();
		}
	}

	void Input(CBaseEntity *target, const char *input, variant_t value = variant_t(), CBaseEntity *activator = nullptr,
		CBaseEntity *caller = nullptr)
	{
		target->ReceiveInput(input, activator ? activator : m_pProbe, caller ? caller : m_pProbe, value, 0);
	}
	static variant_t Float(float value)
	{
		variant_t variant;
		variant.AssignFloat(value);
		return variant;
	}

	// What the probe received, in order: each input's string parameter, or
	// the input's name when it came without one; then forgotten.
	std::vector<std::string> Received()
	{
		std::vector<std::string> names;
		for (const CIoTestEntity::Received &received : m_pProbe->m_Received)
			names.push_back(received.value.String() ? received.value.String() : received.input);
		m_pProbe->m_Received.clear();
		return names;
	}

	float Now() const { return m_Engine.Globals().m_flCurTime; }

	static constexpr int kProbeEdict = 100;
	CIoTestEntity *m_pProbe = nullptr;
	std::vector<CBaseEntity *> m_Simulated;
	int m_nBrushModels = 0;
};
