// A temp-entity receiver's receive table built in order at load: an
// embedded base table first when it has one, then its value properties,
// most of them from the kind's list in game_shared/util/tempentitykinds.h
// (the same list the server's send table comes from):
//
//   s_SparksTable.Base(C_TEParticleSystem::GetReceiveTable());
//   s_SparksTable.Fields({TE_PROPS_SPARKS(TE_RECEIVE_PROP, C_TESparks)});
//   s_SparksTable.Finish("DT_TESparks");
#pragma once

#include <cstddef>
#include <initializer_list>

#include "client/core/entity/receiveproxies.h"
#include "client/core/receivetable.h"
#include "game_shared/util/tempentitykinds.h"
#include "tier0/dbg.h"
#include "tier1/vector.h"

// One value property of a kind's list as the client receives it.
struct TempEntityField
{
	enum Kind
	{
		INTEGER,  // size: the field's bytes
		FLOAT,
		VECTOR,
		BOOL,
		HANDLE,
		ARRAY,    // of the element property before it: size elements of stride bytes
	};
	Kind kind;
	const char *name;
	int offset;
	int size;
	int stride;
};

// Appends the fields' properties to the props after the count already
// there; the new count. More than the capacity is a fault of the library's
// own tables, fatal at load.
inline int AddTempEntityFields(ReceiveProp *props, int count, int capacity,
	std::initializer_list<TempEntityField> fields)
{
	for (const TempEntityField &field : fields)
	{
		if (count >= capacity)
			Error("Temp entity receive table: more than %d properties at %s\n", capacity, field.name);
		ReceiveProp &prop = props[count++];
		switch (field.kind)
		{
		case TempEntityField::INTEGER:
			MakeReceivePropInteger(prop, field.name, field.offset, field.size);
			break;
		case TempEntityField::FLOAT:
			MakeReceivePropFloat(prop, field.name, field.offset, 4, 0, ReceiveProxy_FloatToFloat);
			break;
		case TempEntityField::VECTOR:
			MakeReceivePropVector(prop, field.name, field.offset, 12, 0, ReceiveProxy_VectorToVector);
			break;
		case TempEntityField::BOOL:
			MakeReceivePropIntegerWithSetter<bool>(prop, field.name, field.offset);
			break;
		case TempEntityField::HANDLE:
			MakeReceivePropIntegerWithProxy(prop, field.name, field.offset, 4, ReceiveProxyEntityHandle);
			break;
		case TempEntityField::ARRAY:
			MakeReceivePropArray(prop, field.size, field.stride, field.name);
			break;
		}
	}
	return count;
}

// The same for an array of properties, up to its length.
template <int Capacity>
int AddTempEntityFields(ReceiveProp (&props)[Capacity], int count, std::initializer_list<TempEntityField> fields)
{
	return AddTempEntityFields(props, count, Capacity, fields);
}

// The client's side of the kinds' lists: TE_PROPS_<KIND>(TE_RECEIVE_PROP,
// <class>) inside braces is the kind's fields. The server's bit counts,
// flags and ranges are the encoding's business, not the receiver's; an
// element of a component list is a float (or byte) at its component.
#define TE_RECEIVE_PROP(className, shape, ...) TE_RECEIVE_##shape(className, __VA_ARGS__),
#define TE_RECEIVE_OFFSET(C, f) static_cast<int>(offsetof(C, f))
#define TE_RECEIVE_INTEGER(C, f, size) TempEntityField{TempEntityField::INTEGER, #f, TE_RECEIVE_OFFSET(C, f), size, 0}
#define TE_RECEIVE_FLOATAT(name, offset) TempEntityField{TempEntityField::FLOAT, name, offset, 4, 0}
#define TE_RECEIVE_VECTORAT(name, offset) TempEntityField{TempEntityField::VECTOR, name, offset, 12, 0}
#define TE_RECEIVE_COORD(C, f) TE_RECEIVE_VECTORAT(#f, TE_RECEIVE_OFFSET(C, f))
#define TE_RECEIVE_COORD_XYZ(C, f)                                              \
	TE_RECEIVE_FLOATAT(#f "[0]", TE_RECEIVE_OFFSET(C, f.x)),                    \
	TE_RECEIVE_FLOATAT(#f "[1]", TE_RECEIVE_OFFSET(C, f.y)),                    \
	TE_RECEIVE_FLOATAT(#f "[2]", TE_RECEIVE_OFFSET(C, f.z))
#define TE_RECEIVE_COORD_ARRAY(C, f, count)                                      \
	TE_RECEIVE_VECTORAT(#f "[0]", TE_RECEIVE_OFFSET(C, f)),                      \
	TempEntityField{TempEntityField::ARRAY, #f, 0, C::count, static_cast<int>(sizeof(Vector))}
#define TE_RECEIVE_VECTOR(C, f, bits, flags, low, high) TE_RECEIVE_COORD(C, f)
#define TE_RECEIVE_ANGLES(C, f, bits) TE_RECEIVE_COORD(C, f)
#define TE_RECEIVE_ANGLE_XY(C, f, bits)                                         \
	TE_RECEIVE_FLOATAT(#f "[0]", TE_RECEIVE_OFFSET(C, f.x)),                    \
	TE_RECEIVE_FLOATAT(#f "[1]", TE_RECEIVE_OFFSET(C, f.y))
#define TE_RECEIVE_ANGLE_XYZ(C, f, bits) \
	TE_RECEIVE_ANGLE_XY(C, f, bits), TE_RECEIVE_FLOATAT(#f "[2]", TE_RECEIVE_OFFSET(C, f.z))
#define TE_RECEIVE_UINT(C, f, bits) TE_RECEIVE_INTEGER(C, f, 4)
#define TE_RECEIVE_SINT(C, f, bits) TE_RECEIVE_INTEGER(C, f, 4)
#define TE_RECEIVE_BYTE(C, f, bits) TE_RECEIVE_INTEGER(C, f, 1)
#define TE_RECEIVE_BYTE_XYZ(C, f, bits)                                                       \
	TempEntityField{TempEntityField::INTEGER, #f "[0]", TE_RECEIVE_OFFSET(C, f) + 0, 1, 0},   \
	TempEntityField{TempEntityField::INTEGER, #f "[1]", TE_RECEIVE_OFFSET(C, f) + 1, 1, 0},   \
	TempEntityField{TempEntityField::INTEGER, #f "[2]", TE_RECEIVE_OFFSET(C, f) + 2, 1, 0}
#define TE_RECEIVE_BOOL(C, f) TempEntityField{TempEntityField::BOOL, #f, TE_RECEIVE_OFFSET(C, f), 1, 0}
#define TE_RECEIVE_HANDLE(C, f) TempEntityField{TempEntityField::HANDLE, #f, TE_RECEIVE_OFFSET(C, f), 4, 0}
#define TE_RECEIVE_FLOAT(C, f, bits, flags, low, high) TE_RECEIVE_FLOATAT(#f, TE_RECEIVE_OFFSET(C, f))
#define TE_RECEIVE_RAWFLOAT(C, f, bits) TE_RECEIVE_FLOATAT(#f, TE_RECEIVE_OFFSET(C, f))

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
	// The properties of a kind's list.
	void Fields(std::initializer_list<TempEntityField> fields)
	{
		m_nCount = AddTempEntityFields(m_Props, m_nCount, MaxProps, fields);
	}
	void Finish(const char *name) { m_Table.Setup(m_Props, m_nCount, name); }
};
