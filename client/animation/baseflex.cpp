#include "client/animation/baseflex.h"

#include <cstddef>

#include "client/core/receivetable.h"
#include "game/clientclass.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
#define FLEX_OFFSET(field) static_cast<int>(offsetof(C_BaseFlex, field))

ReceiveProp s_FlexProps[5];
ReceivePropTable s_FlexTable;

struct FlexTables
{
	FlexTables()
	{
		ReceiveProp *p = s_FlexProps;
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[1], "baseclass", 0, 0, C_BaseAnimatingOverlay::GetReceiveTable());
		// The server sends the weights as an indexed table of their own
		// ("m_flexWeight" with elements "000" ...): received the same way.
		ReceiveProp weight;
		MakeReceivePropFloat(weight, "m_flexWeight[0]", 0, 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropIndexedTable(p[2], "m_flexWeight", FLEX_OFFSET(m_flexWeight), sizeof(float), MAX_FLEX_WEIGHTS,
			weight);
		MakeReceivePropInteger(p[3], "m_blinktoggle", FLEX_OFFSET(m_blinktoggle), 4);
		MakeReceivePropVector(p[4], "m_viewtarget", FLEX_OFFSET(m_viewtarget), 12, 0, ReceiveProxy_VectorToVector);
		s_FlexTable.Setup(p + 1, 4, "DT_BaseFlex");
	}
} s_FlexTables;

CClientClassRecord s_FlexClass("CBaseFlex", C_BaseFlex::CreateNetworked, nullptr, &s_FlexTable);
} // namespace

BEGIN_PREDICTION_DESC(C_BaseFlex)
END_PREDICTION_DESC()

ReceivePropTable *C_BaseFlex::GetReceiveTable()
{
	return &s_FlexTable;
}

CClientClassRecord *C_BaseFlex::GetNetworkClass()
{
	return &s_FlexClass;
}

IClientNetworkable *C_BaseFlex::CreateNetworked(int entityIndex, int serialNumber)
{
	C_BaseFlex *entity = new C_BaseFlex;
	entity->InitNetworkedEntity(entityIndex, serialNumber);
	return entity;
}
