// A client temp-entity system for tests that records the operations the
// client's shared code plays through g_pTempEntsSystem (bubbles, smoke,
// decals, dispatched effects and replays) instead of playing them, with the
// players the filter names; no prediction rule. The other operations play
// as the client's own system does. Constructing one points
// g_pTempEntsSystem at it; destroying it puts back what was there.
#pragma once

#include <string>
#include <vector>

#include "client/effects/tempentssystem.h"
#include "engine/irecipientfilter.h"
#include "game_shared/util/effectparams.h"
#include "tier1/keyvalues.h"

struct RecordedClientTempEnt
{
	std::string m_Call;            // "Bubbles", "Smoke", "Decal", "DispatchEffect" or "TriggerTempEntity"
	std::vector<int> m_Recipients; // the filter's player indices
	float m_flDelay = 0.0f;
	Vector m_vecMins{0, 0, 0};     // bubbles: the box; smoke and decal: the origin
	Vector m_vecMaxs{0, 0, 0};     // decal: the start of the trace that placed it
	float m_flHeight = 0.0f;       // bubbles
	int m_nModelIndex = 0;
	int m_nCount = 0;              // bubbles
	float m_flSpeed = 0.0f;        // bubbles
	float m_flScale = 0.0f;        // smoke
	int m_nFrameRate = 0;          // smoke
	std::string m_Message;         // TriggerTempEntity: the record's name; DispatchEffect: the effect's
	int m_nEntityIndex = 0;        // decal: the entity it goes on, its hit box and the decal's index
	int m_nHitbox = 0;
	int m_nDecalIndex = 0;
	CEffectParams m_Params;        // DispatchEffect
};

class CRecordingClientTempEnts final : public C_TempEntsSystem
{
public:
	CRecordingClientTempEnts() : m_pPrevious(g_pTempEntsSystem) { g_pTempEntsSystem = this; }
	~CRecordingClientTempEnts() override { g_pTempEntsSystem = m_pPrevious; }

	void Bubbles(IRecipientFilter &filter, float delay, const Vector *mins, const Vector *maxs, float height,
		int modelIndex, int count, float speed) override
	{
		RecordedClientTempEnt &call = Add("Bubbles", &filter, delay);
		call.m_vecMins = *mins;
		call.m_vecMaxs = *maxs;
		call.m_flHeight = height;
		call.m_nModelIndex = modelIndex;
		call.m_nCount = count;
		call.m_flSpeed = speed;
	}
	void Smoke(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex, float scale,
		int frameRate) override
	{
		RecordedClientTempEnt &call = Add("Smoke", &filter, delay);
		call.m_vecMins = *position;
		call.m_nModelIndex = modelIndex;
		call.m_flScale = scale;
		call.m_nFrameRate = frameRate;
	}
	void Decal(IRecipientFilter &filter, float delay, const Vector *position, const Vector *start, int entityIndex,
		int hitbox, int decalIndex) override
	{
		RecordedClientTempEnt &call = Add("Decal", &filter, delay);
		if (position)
			call.m_vecMins = *position;
		if (start)
			call.m_vecMaxs = *start;
		call.m_nEntityIndex = entityIndex;
		call.m_nHitbox = hitbox;
		call.m_nDecalIndex = decalIndex;
	}
	void DispatchEffect(IRecipientFilter &filter, float delay, const Vector &, const char *effectName,
		const CEffectParams &params) override
	{
		RecordedClientTempEnt &call = Add("DispatchEffect", &filter, delay);
		call.m_Message = effectName ? effectName : "";
		call.m_Params = params;
	}
	void TriggerTempEntity(KeyValues *data) override
	{
		RecordedClientTempEnt &call = Add("TriggerTempEntity", nullptr, 0.0f);
		call.m_Message = data && data->GetKeyNameText() ? data->GetKeyNameText() : "";
	}

	const std::vector<RecordedClientTempEnt> &Recorded() const { return m_Recorded; }
	void ClearRecorded() { m_Recorded.clear(); }

private:
	RecordedClientTempEnt &Add(const char *name, IRecipientFilter *filter, float delay)
	{
		RecordedClientTempEnt call;
		call.m_Call = name;
		call.m_flDelay = delay;
		if (filter)
		{
			for (int slot = 0; slot < filter->RecipientCount(); ++slot)
				call.m_Recipients.push_back(filter->RecipientAt(slot));
		}
		m_Recorded.push_back(call);
		return m_Recorded.back();
	}

	ITempEntsSystem *m_pPrevious;
	std::vector<RecordedClientTempEnt> m_Recorded;
};
