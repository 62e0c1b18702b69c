// What the client fuzz targets share: the client's services from a host
// with a prediction that predicts, an entity's receive table flattened into
// the properties whose proxies take a plain value, and a value handed to one
// of them as the engine hands it.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/core/receivetable.h"
#include "client/input/prediction.h"
#include "engine/imodelinfo.h"
#include "game/receivetable.h"
#include "game_shared/animation/activityregistry.h"
#include "host/core/enginehost.h"
#include "tier0/dbg.h"

namespace FuzzReceive
{
inline SpewRetval_t Quiet(const SpewInfo_t &, const char *)
{
	return SPEW_CONTINUE;
}

// Quiet output; the model information, model cache and globals of the host
// (0.015 s ticks); the shared activities; the prediction, predicting.
inline void StartClient(CEngineHost &host, CPrediction &predicting)
{
	SpewOutputFunc(Quiet);
	modelinfoclient =
		static_cast<IModelInfoClient *>(CEngineHost::ClientFactory(MODELINFO_CLIENT_INTERFACE_VERSION, nullptr));
	mdlcache = &host.GetModelCache();
	gpGlobals = &host.GetClientGlobals();
	gpGlobals->m_flIntervalPerTick = 0.015f;
	FreeActivityRegistry();
	RegisterSharedActivities();
	predicting.SetPredicting(true);
	prediction = &predicting;
}

// A property with the offset of the record holding it (a nested table's
// object is its own record inside the entity, as the engine hands it).
struct FlatProp
{
	const ReceiveProp *prop;
	int recordOffset;
};

// Plain nested records only: tables behind a table proxy (growable
// vectors, owner-only and indexed tables with their own mapping) hand their
// elements to their proxy, which the targets leave out. Strings are kept
// when asked for.
inline void Flatten(const ReceivePropTable *table, int recordOffset, std::vector<FlatProp> &out,
	bool strings = false)
{
	for (int i = 0; table && i < table->GetNumProps(); ++i)
	{
		const ReceiveProp *prop = table->GetProp(i);
		if (prop->GetType() == RPT_DataTable)
		{
			if (prop->GetDataTableProxyFn() == TableProxy_Static && !prop->GetExtraData())
				Flatten(prop->GetDataTable(), recordOffset + prop->GetOffset(), out, strings);
		}
		else if (prop->GetType() != RPT_Array && (strings || prop->GetType() != RPT_String) && prop->GetProxyFn())
			out.push_back({prop, recordOffset});
	}
}

// Hands the 32-bit value to the property's proxy in the object: an integer,
// a float's bits, or a vector's x (y 1, z -2); a string gets text of up to
// 511 characters, as long as the value's low bits say.
inline void Receive(void *object, const FlatProp &flat, int32_t value)
{
	const ReceiveProp *prop = flat.prop;
	static char text[512];
	ReceiveProxyData data = {};
	data.m_pRecvProp = prop;
	data.m_Value.m_Int = value;
	if (prop->GetType() == RPT_Vector)
	{
		memcpy(&data.m_Value.m_Vector[0], &value, sizeof(value));
		data.m_Value.m_Vector[1] = 1.0f;
		data.m_Value.m_Vector[2] = -2.0f;
	}
	else if (prop->GetType() == RPT_String)
	{
		const size_t length = static_cast<uint32_t>(value) % sizeof(text);
		memset(text, 'a' + static_cast<int>((static_cast<uint32_t>(value) >> 9) % 26), length);
		text[length] = '\0';
		data.m_Value.m_pString = text;
	}
	char *record = static_cast<char *>(object) + flat.recordOffset;
	prop->GetProxyFn()(&data, record, record + prop->GetOffset());
}
} // namespace FuzzReceive
