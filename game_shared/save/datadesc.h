// Data descriptions: each described class lists its fields once, saying which
// are saved, which map keys set which fields, which named inputs it accepts
// with which handler, which fields are outputs, and which member functions
// can be named as think, touch, use or blocked functions. Save/restore, map
// key parsing, input dispatch and the inspection commands all read these
// tables.
//
// A class declares its table with DECLARE_DATADESC_MAP() (plus a
// GetDataDescription operation where the class has one) and defines it with
// BEGIN_DATADESC(Class) ... END_DATADESC() in its source:
//
//	BEGIN_DATADESC(CExample)
//		DEFINE_KEYFIELD(m_flSpeed, FIELD_FLOAT, "speed"),
//		DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
//		DEFINE_FUNCTION(ThinkStep),
//	END_DATADESC()
//
// The table is filled once by Class::BuildDataDescMap(), which a load-time
// initialiser calls, so every map is complete before any entity exists.
// Entries keep their declaration order: lookups take the first match.
//
// The client's prediction descriptions are the same records: a predicted
// class declares DECLARE_PREDICTION_DESC() and lists the fields prediction
// copies and compares, each with its own flags and comparison tolerance:
//
//	BEGIN_PREDICTION_DESC(C_Example)
//		DEFINE_PRED_FIELD(m_iHealth, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
//		DEFINE_PRED_FIELD_TOL(m_flSpeed, FIELD_FLOAT, FTYPEDESC_INSENDTABLE, 0.5f),
//	END_PREDICTION_DESC()
//
// A prediction entry keeps two offsets: fieldOffset into the live object and
// secondOffset into a packed snapshot (laid out by the prediction copier on
// first need, which also records the packed size in the map).
#pragma once

#include <cstring>

#include "game_shared/core/gamestringpool.h"
#include "tier0/platform.h"
#include "tier1/utlvector.h"

// Descriptions take offsets of members of classes with virtual operations;
// the compilers lay such classes out predictably (no virtual bases here).
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

#ifdef CLIENT_DLL
// In the client's compilation described functions belong to the client's
// entity class, whatever a file's order of includes makes of the name
// CBaseEntity (the shared save machinery maps it to C_BaseEntity).
class C_BaseEntity;
typedef C_BaseEntity DataDescEntity;
#else
class CBaseEntity;
typedef CBaseEntity DataDescEntity;
#endif
class ISave;
class IRestore;
struct inputdata_t;
struct FieldDesc;
struct DataDescMap;

// Field types.
enum fieldtype_t
{
	FIELD_VOID = 0,                 // no type or value
	FIELD_FLOAT = 1,                // any float
	FIELD_STRING = 2,               // a pooled game string (string_t)
	FIELD_VECTOR = 3,               // three floats
	FIELD_QUATERNION = 4,           // four floats
	FIELD_INTEGER = 5,              // 32-bit integer
	FIELD_BOOLEAN = 6,              // boolean (one byte)
	FIELD_SHORT = 7,                // 16-bit integer
	FIELD_CHARACTER = 8,            // one byte
	FIELD_COLOR32 = 9,              // four bytes r, g, b, a
	FIELD_EMBEDDED = 10,            // an embedded object with its own description
	FIELD_CUSTOM = 11,              // saved through its own save/restore operations
	FIELD_CLASSPTR = 12,            // pointer to an entity
	FIELD_EHANDLE = 13,             // entity handle (CHandle)
	FIELD_EDICT = 14,               // pointer to an edict
	FIELD_POSITION_VECTOR = 15,     // a world position (moved across level transitions)
	FIELD_TIME = 16,                // a game time (saved relative to the save's time)
	FIELD_TICK = 17,                // a tick number
	FIELD_MODELNAME = 18,           // a model path (pooled string)
	FIELD_SOUNDNAME = 19,           // a sound name (pooled string)
	FIELD_INPUT = 20,               // an input that takes the value as it comes
	FIELD_FUNCTION = 21,            // a member-function pointer (think, touch, use, blocked)
	FIELD_VMATRIX = 22,             // 4x4 matrix
	FIELD_VMATRIX_WORLDSPACE = 23,  // 4x4 matrix in world space
	FIELD_MATRIX3X4_WORLDSPACE = 24, // 3x4 matrix in world space
	FIELD_INTERVAL = 25,            // a random interval (start and range)
	FIELD_MODELINDEX = 26,          // a model index
	FIELD_MATERIALINDEX = 27,       // a material index
	FIELD_TYPECOUNT = 28,
};

// The bytes one element of a field type occupies in an object. Types that hold
// a pointer (strings, entity and edict pointers) take this machine's pointer
// size and functions the size of a member-function pointer; the others are
// fixed.
int FieldTypeSize(int fieldType);

// FieldDesc flag bits.
#define FDESC_GLOBAL 0x0001          // skipped when save/restore restores in its global-entity mode
#define FDESC_SAVE 0x0002            // saved in saved games
#define FDESC_KEY 0x0004             // the external name is a map key (with FDESC_INPUT: the input sets the field)
#define FDESC_INPUT 0x0008           // the external name is an input name
#define FDESC_OUTPUT 0x0010          // a FIELD_CUSTOM field holding a CBaseEntityOutput
#define FDESC_FUNCTIONTABLE 0x0020   // names a member function for saved think/touch/use/blocked functions
#define FDESC_PTR 0x0040             // the embedded object is reached through a pointer held in the field
// Flag bits of prediction entries.
#define FTYPEDESC_OVERRIDE 0x0080      // overrides the base description's field of the same name
#define FTYPEDESC_INSENDTABLE 0x0100   // also received through a receive table (networked)
#define FTYPEDESC_PRIVATE 0x0200       // never copied nor compared
#define FTYPEDESC_NOERRORCHECK 0x0400  // always compares as identical
#define FTYPEDESC_MODELINDEX 0x0800    // the integer is a model index

// Member functions named by descriptions. Every handler and function-table
// entry is kept in one member of type BASEPTR and compared by identity; input
// handlers are called back as inputfunc_t.
typedef void (DataDescEntity::*inputfunc_t)(inputdata_t &data);
typedef void (DataDescEntity::*BASEPTR)();
typedef void (DataDescEntity::*ENTITYFUNCPTR)(DataDescEntity *other);
typedef void (DataDescEntity::*USEPTR)(DataDescEntity *activator, DataDescEntity *caller, int useType, float value);

// Converts between the stored member-function word and the handler type
// (member-function pointers of one class share one representation).
inline BASEPTR InputFuncToBasePtr(inputfunc_t function)
{
	static_assert(sizeof(inputfunc_t) == sizeof(BASEPTR), "member-function pointers share one size");
	BASEPTR out;
	memcpy(static_cast<void *>(&out), static_cast<const void *>(&function), sizeof(out));
	return out;
}
inline BASEPTR EntityFuncToBasePtr(ENTITYFUNCPTR function)
{
	static_assert(sizeof(ENTITYFUNCPTR) == sizeof(BASEPTR), "member-function pointers share one size");
	BASEPTR out;
	memcpy(static_cast<void *>(&out), static_cast<const void *>(&function), sizeof(out));
	return out;
}
inline BASEPTR UseFuncToBasePtr(USEPTR function)
{
	static_assert(sizeof(USEPTR) == sizeof(BASEPTR), "member-function pointers share one size");
	BASEPTR out;
	memcpy(static_cast<void *>(&out), static_cast<const void *>(&function), sizeof(out));
	return out;
}
inline inputfunc_t BasePtrToInputFunc(BASEPTR function)
{
	inputfunc_t out;
	memcpy(static_cast<void *>(&out), static_cast<const void *>(&function), sizeof(out));
	return out;
}

// What a field's save/restore operations receive: the field's address, the
// owning object and the field's description entry.
struct SaveRestoreFieldInfo
{
	void *pField;
	void *pOwner;
	const FieldDesc *pTypeDesc;
};

// Operations of a FIELD_CUSTOM field, in this slot order.
class ISaveRestoreOps
{
public:
	virtual void Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save) = 0;
	virtual void Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore) = 0;
	// True when nothing needs saving.
	virtual bool IsEmpty(const SaveRestoreFieldInfo &fieldInfo) = 0;
	// Resets the field.
	virtual void MakeEmpty(const SaveRestoreFieldInfo &fieldInfo) = 0;
	// Takes a map-key text; false when the field does not parse text.
	virtual bool Parse(const SaveRestoreFieldInfo &fieldInfo, const char *text) { return false; }

protected:
	~ISaveRestoreOps() = default;
};

// The do-nothing operations: save, restore and make-empty do nothing; is-empty
// and parse answer false.
class CDefSaveRestoreOps : public ISaveRestoreOps
{
public:
	void Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save) override {}
	void Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore) override {}
	bool IsEmpty(const SaveRestoreFieldInfo &fieldInfo) override { return false; }
	void MakeEmpty(const SaveRestoreFieldInfo &fieldInfo) override {}
	bool Parse(const SaveRestoreFieldInfo &fieldInfo, const char *text) override { return false; }
};

// One entry of a description.
struct FieldDesc
{
	int32 fieldType;                 // fieldtype_t
	const char *fieldName;           // member name, handler name, or composed function-table name
	int32 fieldOffset;               // byte offset in the object; 0 for inputs and functions
	int32 secondOffset;              // prediction: offset in a packed snapshot; else 0
	uint16 elementCount;             // 1 for scalars
	int16 flags;                     // FDESC_*
	const char *externalName;        // map key, input or output name; null when none
	ISaveRestoreOps *saveRestoreOps; // FIELD_CUSTOM fields
	BASEPTR function;                // input handler or function-table member function
	DataDescMap *nestedMap;          // FIELD_EMBEDDED fields
	int32 sizeInBytes;               // count x element size; 0 for custom fields, inputs and functions
	FieldDesc *overrideEntry;        // prediction: the base field this one overrides; else null
	int32 overrideCount;             // prediction: number of the copier pass that last handled it; else 0
	float tolerance;                 // prediction: comparison tolerance (0 exact); else 0
};

// One class's description.
struct DataDescMap
{
	FieldDesc *fields;               // first entry (null while empty)
	int32 fieldCount;
	const char *className;           // "CBaseEntity"
	DataDescMap *baseMap;            // the base class's map; null at the root
	// State the prediction copier keeps; zero when the map is built.
	uint8 chainsValidated;           // override entries linked
	uint8 packedOffsetsComputed;     // secondOffset and packedSize filled
	int32 packedSize;                // bytes of a packed snapshot, base descriptions included
};

// Makes the composed names of a class's function-table entries: the class
// name followed directly by the member function's name ("CBaseEntity" and
// "SUB_Remove" give "CBaseEntitySUB_Remove"). Keeps every text it made and
// frees them when it is destroyed (library unload).
class DataDescNameHolder
{
public:
	explicit DataDescNameHolder(const char *className);
	~DataDescNameHolder();
	DataDescNameHolder(const DataDescNameHolder &) = delete;
	DataDescNameHolder &operator=(const DataDescNameHolder &) = delete;

	// A new text of exactly class-name length + identifier length + 1 bytes.
	const char *MakeName(const char *identifier);

	const char *m_pszClassName;
	int m_nClassNameLength;
	CUtlVector<char *> m_Names;
};

// Lookups over a description chain: the object's own map first, then its
// base maps. The first entry whose flags share a bit with flagMask and whose
// external name equals the name ignoring case wins, so a derived class's
// entry hides a base entry of the same name. Null when none matches.
const FieldDesc *FindFieldByExternalName(const DataDescMap *map, const char *externalName, int flagMask);
// The function-table entry (FDESC_FUNCTIONTABLE) whose field name equals the
// name ignoring case; null when none.
const FieldDesc *FindFunctionEntryByName(const DataDescMap *map, const char *functionName);
// The composed name of a member function in the chain's function tables;
// null when the function has none.
const char *DataDescFunctionName(const DataDescMap *map, BASEPTR function);

// ---------------------------------------------------------------------------
// Declaring and defining descriptions.

// In a class: the map and its build-once routine.
#define DECLARE_DATADESC_MAP()          \
	static DataDescMap m_DataMap;       \
	static DataDescMap *BuildDataDescMap();

// In an entity class derived from CBaseEntity: the map, its routine and the
// override of CBaseEntity::GetDataDescription.
#define DECLARE_DATADESC()   \
	DECLARE_DATADESC_MAP()   \
	DataDescMap *GetDataDescription() override;

// Runs a description's builder from a static initialiser.
class CDataDescLoadBuilder
{
public:
	explicit CDataDescLoadBuilder(DataDescMap *(*build)()) { build(); }
};

#define DATADESC_BODY_BEGIN(className, baseMapExpr)                                                     \
	DataDescMap className::m_DataMap = {nullptr, 0, #className, nullptr, 0, 0, 0};                     \
	static CDataDescLoadBuilder s_DataDescLoadBuilder_##className(&className::BuildDataDescMap);        \
	DataDescMap *className::BuildDataDescMap()                                                          \
	{                                                                                                    \
		typedef className DataDescClass;                                                                 \
		(void)sizeof(DataDescClass);                                                                     \
		static bool s_bBuilt = false;                                                                    \
		if (s_bBuilt)                                                                                    \
			return &m_DataMap;                                                                           \
		s_bBuilt = true;                                                                                 \
		m_DataMap.baseMap = (baseMapExpr);                                                               \
		static DataDescNameHolder s_NameHolder(#className);                                              \
		(void)s_NameHolder;                                                                              \
		static FieldDesc s_Fields[] = {                                                                  \
			{FIELD_VOID, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, 0.0f},

// A class without a base description.
#define BEGIN_DATADESC_NO_BASE(className) DATADESC_BODY_BEGIN(className, nullptr)
// A class whose base class (typedef BaseClass inside the class) has one.
#define BEGIN_DATADESC(className)                                       \
	DataDescMap *className::GetDataDescription() { return &m_DataMap; } \
	DATADESC_BODY_BEGIN(className, BaseClass::BuildDataDescMap())
// A described class that is not an entity (no GetDataDescription operation).
#define BEGIN_SIMPLE_DATADESC(className) DATADESC_BODY_BEGIN(className, nullptr)
#define BEGIN_SIMPLE_DATADESC_WITH_BASE(className, baseClass) DATADESC_BODY_BEGIN(className, baseClass::BuildDataDescMap())

#define END_DATADESC()                                                        \
		};                                                                    \
		if (ARRAYSIZE(s_Fields) > 1)                                          \
		{                                                                     \
			m_DataMap.fields = &s_Fields[1];                                  \
			m_DataMap.fieldCount = static_cast<int32>(ARRAYSIZE(s_Fields)) - 1; \
		}                                                                     \
		return &m_DataMap;                                                    \
	}

#define DATADESC_OFFSET(name) static_cast<int32>(offsetof(DataDescClass, name))
#define DATADESC_SIZE(name) static_cast<int32>(sizeof(static_cast<DataDescClass *>(nullptr)->name))

#define DEFINE_FIELD_FULL(name, fieldtype, count, flagBits, externalText, ops, nested, size)                        \
	{fieldtype, #name, DATADESC_OFFSET(name), 0, count, flagBits, externalText, ops, nullptr, nested, size, nullptr, 0, \
	 0.0f}

// A saved field.
#define DEFINE_FIELD(name, fieldtype) DEFINE_FIELD_FULL(name, fieldtype, 1, FDESC_SAVE, nullptr, nullptr, nullptr, DATADESC_SIZE(name))
// A saved field that a map key sets.
#define DEFINE_KEYFIELD(name, fieldtype, mapKey) \
	DEFINE_FIELD_FULL(name, fieldtype, 1, FDESC_SAVE | FDESC_KEY, mapKey, nullptr, nullptr, DATADESC_SIZE(name))
// Global fields: skipped when a global entity is restored.
#define DEFINE_GLOBAL_FIELD(name, fieldtype) \
	DEFINE_FIELD_FULL(name, fieldtype, 1, FDESC_GLOBAL | FDESC_SAVE, nullptr, nullptr, nullptr, DATADESC_SIZE(name))
#define DEFINE_GLOBAL_KEYFIELD(name, fieldtype, mapKey) \
	DEFINE_FIELD_FULL(name, fieldtype, 1, FDESC_GLOBAL | FDESC_SAVE | FDESC_KEY, mapKey, nullptr, nullptr, DATADESC_SIZE(name))
// A saved array of count elements.
#define DEFINE_ARRAY(name, fieldtype, count) \
	DEFINE_FIELD_FULL(name, fieldtype, count, FDESC_SAVE, nullptr, nullptr, nullptr, DATADESC_SIZE(name))
// A saved field with its own save/restore operations.
#define DEFINE_CUSTOM_FIELD(name, ops) DEFINE_FIELD_FULL(name, FIELD_CUSTOM, 1, FDESC_SAVE, nullptr, ops, nullptr, 0)
// An embedded described object.
#define DEFINE_EMBEDDED(name)                                                                             \
	DEFINE_FIELD_FULL(name, FIELD_EMBEDDED, 1, FDESC_SAVE, nullptr, nullptr,                              \
		decltype(static_cast<DataDescClass *>(nullptr)->name)::BuildDataDescMap(), DATADESC_SIZE(name))
// A map key and input that write the field directly (no handler).
#define DEFINE_INPUT(name, fieldtype, inputName) \
	DEFINE_FIELD_FULL(name, fieldtype, 1, FDESC_SAVE | FDESC_KEY | FDESC_INPUT, inputName, nullptr, nullptr, DATADESC_SIZE(name))
// An input with a handler taking inputdata_t.
#define DEFINE_INPUTFUNC(fieldtype, inputName, handler)                                                        \
	{fieldtype, #handler, 0, 0, 1, FDESC_INPUT, inputName, nullptr,                                            \
	 InputFuncToBasePtr(static_cast<inputfunc_t>(&DataDescClass::handler)), nullptr, 0, nullptr, 0, 0.0f}
// A member function that saved think, touch, use and blocked functions name.
#define DEFINE_FUNCTION(function)                                                                          \
	{FIELD_VOID, s_NameHolder.MakeName(#function), 0, 0, 1, FDESC_FUNCTIONTABLE, nullptr, nullptr,         \
	 static_cast<BASEPTR>(&DataDescClass::function), nullptr, 0, nullptr, 0, 0.0f}

// A member function that saved use functions name (its signature is USEPTR's).
#define DEFINE_USEFUNC(function)                                                                           \
	{FIELD_VOID, s_NameHolder.MakeName(#function), 0, 0, 1, FDESC_FUNCTIONTABLE, nullptr, nullptr,         \
	 UseFuncToBasePtr(static_cast<USEPTR>(&DataDescClass::function)), nullptr, 0, nullptr, 0, 0.0f}

// A member function that saved touch and blocked functions name (its
// signature is ENTITYFUNCPTR's).
#define DEFINE_ENTITYFUNC(function)                                                                        \
	{FIELD_VOID, s_NameHolder.MakeName(#function), 0, 0, 1, FDESC_FUNCTIONTABLE, nullptr, nullptr,         \
	 EntityFuncToBasePtr(static_cast<ENTITYFUNCPTR>(&DataDescClass::function)), nullptr, 0, nullptr, 0, 0.0f}


// ---------------------------------------------------------------------------
// Prediction descriptions (client classes).

// In a predicted class: the map, its build-once routine and the override of
// the entity's GetPredictionDescription.
#define DECLARE_PREDICTION_MAP()     \
	static DataDescMap m_PredMap;    \
	static DataDescMap *BuildPredictionDescMap();
#define DECLARE_PREDICTION_DESC() \
	DECLARE_PREDICTION_MAP()      \
	DataDescMap *GetPredictionDescription() override;

#define PREDDESC_BODY_BEGIN(className, baseMapExpr)                                                     \
	DataDescMap className::m_PredMap = {nullptr, 0, #className, nullptr, 0, 0, 0};                     \
	static CDataDescLoadBuilder s_PredDescLoadBuilder_##className(&className::BuildPredictionDescMap);  \
	DataDescMap *className::BuildPredictionDescMap()                                                    \
	{                                                                                                    \
		typedef className DataDescClass;                                                                 \
		(void)sizeof(DataDescClass);                                                                     \
		static bool s_bBuilt = false;                                                                    \
		if (s_bBuilt)                                                                                    \
			return &m_PredMap;                                                                           \
		s_bBuilt = true;                                                                                 \
		m_PredMap.baseMap = (baseMapExpr);                                                               \
		static FieldDesc s_Fields[] = {                                                                  \
			{FIELD_VOID, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, 0.0f},

// A predicted entity class whose base class (typedef BaseClass) has one.
#define BEGIN_PREDICTION_DESC(className)                                          \
	DataDescMap *className::GetPredictionDescription() { return &m_PredMap; }     \
	PREDDESC_BODY_BEGIN(className, BaseClass::BuildPredictionDescMap())
// The root entity class.
#define BEGIN_PREDICTION_DESC_NO_BASE(className)                                  \
	DataDescMap *className::GetPredictionDescription() { return &m_PredMap; }     \
	PREDDESC_BODY_BEGIN(className, nullptr)
// A predicted record that is not an entity (embedded in one).
#define BEGIN_PREDICTION_DESC_SIMPLE(className) PREDDESC_BODY_BEGIN(className, nullptr)

#define END_PREDICTION_DESC()                                                   \
		};                                                                      \
		if (ARRAYSIZE(s_Fields) > 1)                                            \
		{                                                                       \
			m_PredMap.fields = &s_Fields[1];                                    \
			m_PredMap.fieldCount = static_cast<int32>(ARRAYSIZE(s_Fields)) - 1; \
		}                                                                       \
		return &m_PredMap;                                                      \
	}

#define DEFINE_PRED_FIELD_FULL(name, fieldtype, count, flagBits, nested, tol)                                 \
	{fieldtype, #name, DATADESC_OFFSET(name), 0, count, flagBits, nullptr, nullptr, nullptr, nested,            \
	 static_cast<int32>(count) * FieldTypeSize(fieldtype), nullptr, 0, tol}

// A predicted field.
#define DEFINE_PRED_FIELD(name, fieldtype, flagBits) DEFINE_PRED_FIELD_FULL(name, fieldtype, 1, flagBits, nullptr, 0.0f)
// A predicted field compared with a tolerance.
#define DEFINE_PRED_FIELD_TOL(name, fieldtype, flagBits, tol) \
	DEFINE_PRED_FIELD_FULL(name, fieldtype, 1, flagBits, nullptr, tol)
// A predicted array of count elements.
#define DEFINE_PRED_ARRAY(name, fieldtype, count, flagBits) \
	DEFINE_PRED_FIELD_FULL(name, fieldtype, count, flagBits, nullptr, 0.0f)
#define DEFINE_PRED_ARRAY_TOL(name, fieldtype, count, flagBits, tol) \
	DEFINE_PRED_FIELD_FULL(name, fieldtype, count, flagBits, nullptr, tol)
// An embedded record with its own prediction description.
#define DEFINE_PRED_EMBEDDED(name, flagBits)                                                       \
	{FIELD_EMBEDDED, #name, DATADESC_OFFSET(name), 0, 1, flagBits, nullptr, nullptr, nullptr,      \
	 decltype(static_cast<DataDescClass *>(nullptr)->name)::BuildPredictionDescMap(), DATADESC_SIZE(name), nullptr, 0, 0.0f}
// An embedded record with its own prediction description, of an explicitly
// named class (the member's type is a variant of it).
#define DEFINE_PRED_EMBEDDED_AS(name, recordClass, flagBits)                                       \
	{FIELD_EMBEDDED, #name, DATADESC_OFFSET(name), 0, 1, flagBits, nullptr, nullptr, nullptr,      \
	 recordClass::BuildPredictionDescMap(), DATADESC_SIZE(name), nullptr, 0, 0.0f}
