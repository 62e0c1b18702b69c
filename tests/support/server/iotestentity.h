// A test entity for the input/output tests: inputs of several value types
// that record what they receive, an output, an input that writes a field,
// and an input that hides a base input of the same name. A hook runs inside
// every recorded input, so tests can queue or cancel events from within a
// delivery. The tests' fixture over it is IoTest (iotest.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "server/core/entity/baseentity.h"
#include "server/core/io/eventqueue.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"

class CIoTestEntity : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC()

	CIoTestEntity() : CBaseEntity(false) {}

	struct Received
	{
		std::string input;
		CBaseEntity *activator;
		CBaseEntity *caller;
		variant_t value;
		int outputID;
	};

	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override
	{
		m_Uses.push_back(useType);
	}
	bool IsPlayerClass() const override { return m_bPlayer; }

	void InputTakeString(inputdata_t &data) { Record("TakeString", data); }
	void InputTakeInteger(inputdata_t &data) { Record("TakeInteger", data); }
	void InputTakeFloat(inputdata_t &data) { Record("TakeFloat", data); }
	void InputTakeVoid(inputdata_t &data) { Record("TakeVoid", data); }
	void InputTakeVector(inputdata_t &data) { Record("TakeVector", data); }
	void InputTakeAnything(inputdata_t &data) { Record("TakeAnything", data); }
	void InputKillRecorded(inputdata_t &data) { Record("Kill", data); }

	std::vector<Received> m_Received;
	std::vector<int> m_Uses;
	std::function<void(CIoTestEntity *self, const inputdata_t &data)> m_OnInput;
	bool m_bPlayer = false;
	CBaseEntityOutput m_OnFired;
	int32 m_iKeyInput;

private:
	void Record(const char *input, inputdata_t &data)
	{
		m_Received.push_back({input, data.pActivator, data.pCaller, data.value, data.nOutputID});
		if (m_OnInput)
			m_OnInput(this, data);
	}
};
