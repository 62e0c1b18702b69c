// A temp-entity receiver's receive table built in order at load: an
// embedded base table first when it has one, then its value properties.
#pragma once

#include "client/core/receivetable.h"

template <int MaxProps>
struct TempEntityReceiveTable
{
	ReceiveProp m_Props[MaxProps];
	ReceivePropTable m_Table;
	int m_nCount = 0;

	ReceiveProp &Next() { return m_Props[m_nCount++]; }
	void Base(ReceivePropTable *table) { MakeReceivePropTable(Next(), "baseclass", 0, 0, table); }
	// size: the field's bytes (1 for a byte field).
	void Integer(const char *name, int offset, int size = 4) { MakeReceivePropInteger(Next(), name, offset, size); }
	void Float(const char *name, int offset) { MakeReceivePropFloat(Next(), name, offset, 4, 0, ReceiveProxy_FloatToFloat); }
	void Vec(const char *name, int offset)
	{
		MakeReceivePropVector(Next(), name, offset, 12, 0, ReceiveProxy_VectorToVector);
	}
	void Finish(const char *name) { m_Table.Setup(m_Props, m_nCount, name); }
};
