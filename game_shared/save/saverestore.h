// Saved games: the memory block of one save or level transition
// (CSaveRestoreBuffer), its symbol table, and the writer (CSave) and reader
// (CRestore) that every block handler, entity and custom field uses. The
// buffer, its game information and entity table are shared with the engine
// and declared in game/saverestoretypes.h; the buffer's operations are
// defined here (saverestore.cpp).
//
// The buffer is one allocation from the engine's save memory: a small
// header, the game information shared with the engine, then the data area.
// Records in the data area are a 4-byte header (16-bit size, 16-bit symbol of
// the record's name) followed by the body; a block is a record whose body is
// itself a run of records. Names are never stored in records: a symbol is the
// name's slot in the buffer's symbol table, which keeps the caller's text
// pointers (so names must outlive the buffer: data-description and literal
// names).
//
// An object is saved as one field set per class of its description chain,
// root class first: a record named after the class holding the count of the
// fields that follow, then one record per non-empty saved field. Reading
// empties every saved field of a class first and then takes the records
// present, so fields added, removed or renamed later degrade to empty values.
// Entity pointers are stored as entity-table record numbers; times, ticks and
// world positions relative to the buffer's base time and (during level
// transitions) its landmark.
//
// Failures never crash: a write that does not fit reports
// "Save/Restore overflow!\n" and the writer answers failure from then on; a
// read past the end of the data reports "Restore underflow!\n" once and
// every later read is silent.
#pragma once

#include <unordered_map>

#include "engine/basehandle.h"
#include "engine/edict.h"
#include "engine/ifilesystem.h"
#include "game/saverestoretypes.h"
#include "game_shared/util/matrix4x4.h"
#include "game_shared/core/gamestringpool.h"
#include "game_shared/save/datadesc.h"
#include "tier0/platform.h"
#include "tier1/matrix3x4.h"
#include "tier1/quaternion.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class CBaseEntity;

// Data-area size used when a buffer is asked for with a size below 1.
#define SAVERESTORE_DEFAULT_SIZE (3 * 1048576)
// Entity references handled by one call of the entity writers and readers.
#define MAX_ENTITYARRAY 1024

// Saved encodings of times, ticks and positions.
#define SAVERESTORE_LARGEST_FLOAT 3.4028235e38f    // never moved by the base time or the landmark
#define SAVERESTORE_ZERO_TIME_BITS 0xFEFFFFFFu     // a time of 0 (-1.7014117e38)
#define SAVERESTORE_NEAR_ZERO_TIME_BITS 0x3A83126Fu // 0.001: a time equal to the base time
#define SAVERESTORE_NO_TICK 2147483644             // a tick of -1

// A record header as read back: the body's size (unsigned 16 bits) and the
// symbol of its name.
struct SaveRestoreRecordHeader
{
	uint16 size;
	uint16 symbol;
};

// Creates a buffer with a data area of size bytes (below 1: 3145728) and room
// for the symbol table, makes it the engine's current save data and answers
// it; null when the engine's save memory cannot be had.
CSaveRestoreBuffer *InitSaveRestoreBuffer(int size);
// Gives a buffer made by InitSaveRestoreBuffer back to the engine's save
// memory (the engine's own job; tests and tools use it).
void FreeSaveRestoreBuffer(CSaveRestoreBuffer *buffer);

// ---------------------------------------------------------------------------
// The writer every save code receives. A name argument writes a record header
// with that name first; without it only the body's bytes are written.
class ISave
{
public:
	virtual void StartLogging(const char *fileName) = 0;                                            // 0
	virtual void EndLogging() = 0;                                                                  // 1
	virtual int GetWritePos() const = 0;                                                            // 2
	virtual void SetWritePos(int position) = 0;                                                     // 3
	// Every field set of the object's description chain, root class first.
	// False when the save has failed (overflow, a record too large, a full
	// symbol table).
	virtual bool WriteAll(const void *object, const DataDescMap *map) = 0;                          // 4
	virtual bool WriteFields(const char *className, const void *object, const DataDescMap *rootMap,
		const FieldDesc *fields, int fieldCount) = 0;                                               // 5
	virtual void StartBlock() = 0;                                                                  // 6
	virtual void StartBlock(const char *name) = 0;                                                  // 7
	virtual void EndBlock() = 0;                                                                    // 8
	virtual void WriteShort(const char *name, const int16 *values, int count = 1) = 0;              // 9
	virtual void WriteShort(const int16 *values, int count = 1) = 0;                                // 10
	virtual void WriteInt(const char *name, const int32 *values, int count = 1) = 0;                // 11
	virtual void WriteInt(const int32 *values, int count = 1) = 0;                                  // 12
	virtual void WriteBool(const char *name, const bool *values, int count = 1) = 0;                // 13
	virtual void WriteBool(const bool *values, int count = 1) = 0;                                  // 14
	virtual void WriteFloat(const char *name, const float *values, int count = 1) = 0;              // 15
	virtual void WriteFloat(const float *values, int count = 1) = 0;                                // 16
	virtual void WriteData(const char *name, int size, const void *data) = 0;                       // 17
	virtual void WriteData(const void *data, int size) = 0;                                         // 18
	// Each text and its terminator; a null string as "".
	virtual void WriteString(const char *name, const string_t *strings, int count) = 0;             // 19
	virtual void WriteString(const char *name, const char *text) = 0;                               // 20
	virtual void WriteString(const string_t *strings, int count) = 0;                               // 21
	virtual void WriteString(const char *text) = 0;                                                 // 22
	virtual void WriteVector(const char *name, const Vector *values, int count) = 0;                // 23
	virtual void WriteVector(const char *name, const Vector &value) = 0;                            // 24
	virtual void WriteVector(const Vector *values, int count) = 0;                                  // 25
	virtual void WriteVector(const Vector &value) = 0;                                              // 26
	virtual void WriteQuaternion(const char *name, const Quaternion *values, int count) = 0;        // 27
	virtual void WriteQuaternion(const char *name, const Quaternion &value) = 0;                    // 28
	virtual void WriteQuaternion(const Quaternion *values, int count) = 0;                          // 29
	virtual void WriteQuaternion(const Quaternion &value) = 0;                                      // 30
	// Relative to the base time.
	virtual void WriteTime(const float *values, int count = 1) = 0;                                 // 31
	virtual void WriteTime(const char *name, const float *values, int count = 1) = 0;               // 32
	// Relative to the base tick.
	virtual void WriteTick(const int32 *values, int count = 1) = 0;                                 // 33
	virtual void WriteTick(const char *name, const int32 *values, int count = 1) = 0;               // 34
	// Relative to the landmark.
	virtual void WritePositionVector(const Vector *values, int count) = 0;                          // 35
	virtual void WritePositionVector(const Vector &value) = 0;                                      // 36
	virtual void WritePositionVector(const char *name, const Vector *values, int count) = 0;        // 37
	virtual void WritePositionVector(const char *name, const Vector &value) = 0;                    // 38
	// The first function's function-table name; false when it has none.
	virtual bool WriteFunction(const DataDescMap *rootMap, const char *name, const BASEPTR *functions,
		int count) = 0;                                                                             // 39
	// Entity references as entity-table record numbers (-1 for none).
	virtual void WriteEntityPtr(CBaseEntity *const *entities, int count = 1) = 0;                   // 40
	virtual void WriteEntityPtr(const char *name, CBaseEntity *const *entities, int count = 1) = 0; // 41
	virtual void WriteEdictPtr(ServerEdict *const *edicts, int count = 1) = 0;                      // 42
	virtual void WriteEdictPtr(const char *name, ServerEdict *const *edicts, int count = 1) = 0;    // 43
	virtual void WriteEHandle(const CBaseHandle *handles, int count = 1) = 0;                       // 44
	virtual void WriteEHandle(const char *name, const CBaseHandle *handles, int count = 1) = 0;     // 45
	virtual SaveRestoreGameInfo *GetGameSaveRestoreInfo() = 0;                                      // 46
	virtual ~ISave() = default;                                                                     // 47
};

// The reader every restore code receives. Array readers take (destination,
// count, available bytes of the record; 0 = exactly count elements) and
// answer the number of whole elements read; elements beyond keep their
// values; bytes of the record beyond the destination are skipped.
class IRestore
{
public:
	virtual int GetReadPos() const = 0;                                                             // 0
	virtual void SetReadPos(int position) = 0;                                                      // 1
	// Every field set of the object's description chain, root class first;
	// false when a set is missing or the data are bad.
	virtual bool ReadAll(void *object, const DataDescMap *map) = 0;                                 // 2
	virtual bool ReadFields(const char *className, void *object, const DataDescMap *rootMap,
		const FieldDesc *fields, int fieldCount) = 0;                                               // 3
	virtual void EmptyFields(void *object, const FieldDesc *fields, int fieldCount) = 0;            // 4
	virtual void StartBlock() = 0;                                                                  // 5
	// The block's name, at most 31 characters and a terminator.
	virtual void StartBlock(char nameOut[32]) = 0;                                                  // 6
	virtual void StartBlock(SaveRestoreRecordHeader *headerOut) = 0;                                // 7
	virtual void EndBlock() = 0;                                                                    // 8
	// Reads a header (none: skips 4 bytes).
	virtual void ReadHeader(SaveRestoreRecordHeader *headerOut) = 0;                                // 9
	// Reads a header and answers its size; the body is not skipped.
	virtual int SkipHeader() = 0;                                                                   // 10
	virtual const char *StringFromSymbol(int symbol) = 0;                                           // 11
	virtual int ReadShort(int16 *values, int count = 1, int available = 0) = 0;                     // 12
	virtual int16 ReadShort() = 0;                                                                  // 13
	virtual int32 ReadInt() = 0;                                                                    // 14
	virtual int ReadInt(int32 *values, int count = 1, int available = 0) = 0;                       // 15
	virtual int ReadBool(bool *values, int count = 1, int available = 0) = 0;                       // 16
	virtual int ReadFloat(float *values, int count = 1, int available = 0) = 0;                     // 17
	virtual int ReadData(void *bytes, int size, int available) = 0;                                 // 18
	// Texts into pooled strings ("" gives null).
	virtual int ReadString(string_t *strings, int count, int available) = 0;                        // 19
	// One text into a buffer of bufferSize bytes (always terminated);
	// answers the characters copied.
	virtual int ReadString(char *text, int bufferSize, int available) = 0;                          // 20
	virtual int ReadVector(Vector *values, int count, int available) = 0;                           // 21
	virtual bool ReadVector(Vector &value) = 0;                                                     // 22
	virtual int ReadQuaternion(Quaternion *values, int count, int available) = 0;                   // 23
	virtual bool ReadQuaternion(Quaternion &value) = 0;                                             // 24
	virtual int ReadTime(float *values, int count, int available) = 0;                              // 25
	virtual int ReadTick(int32 *values, int count, int available) = 0;                              // 26
	virtual int ReadPositionVector(Vector *values, int count, int available) = 0;                   // 27
	virtual int ReadPositionVector(Vector &value) = 0;                                              // 28
	virtual int ReadFunction(const DataDescMap *rootMap, BASEPTR *functions, int count, int available) = 0; // 29
	virtual int ReadEntityPtr(CBaseEntity **entities, int count, int available) = 0;                // 30
	virtual int ReadEdictPtr(ServerEdict **edicts, int count, int available) = 0;                   // 31
	virtual int ReadEHandle(CBaseHandle *handles, int count, int available) = 0;                    // 32
	virtual int ReadVMatrix(Matrix4x4 *matrices, int count, int available) = 0;                     // 33
	virtual int ReadVMatrixWorldspace(Matrix4x4 *matrices, int count, int available) = 0;           // 34
	virtual int ReadMatrix3x4Worldspace(Matrix3x4 *matrices, int count, int available) = 0;         // 35
	virtual bool GetPrecacheMode() = 0;                                                             // 36
	virtual SaveRestoreGameInfo *GetGameSaveRestoreInfo() = 0;                                      // 37
	virtual ~IRestore() = default;                                                                  // 38
};

// ---------------------------------------------------------------------------
// Position, header and block operations shared by the writer and the reader.
class CSaveRestoreSegment
{
public:
	explicit CSaveRestoreSegment(CSaveRestoreBuffer *buffer);

	CSaveRestoreBuffer *GetBuffer() const { return m_pData; }
	SaveRestoreGameInfo *GetGameInfo() const { return m_pGameInfo; }

protected:
	CUtlVector<int> m_BlockStartStack;
	CSaveRestoreBuffer *m_pData;
	SaveRestoreGameInfo *m_pGameInfo;
};

class CSave final : public ISave, public CSaveRestoreSegment
{
public:
	explicit CSave(CSaveRestoreBuffer *buffer);
	~CSave() override;

	void StartLogging(const char *fileName) override;
	void EndLogging() override;
	int GetWritePos() const override;
	void SetWritePos(int position) override;
	bool WriteAll(const void *object, const DataDescMap *map) override;
	bool WriteFields(const char *className, const void *object, const DataDescMap *rootMap, const FieldDesc *fields,
		int fieldCount) override;
	void StartBlock() override;
	void StartBlock(const char *name) override;
	void EndBlock() override;
	void WriteShort(const char *name, const int16 *values, int count = 1) override;
	void WriteShort(const int16 *values, int count = 1) override;
	void WriteInt(const char *name, const int32 *values, int count = 1) override;
	void WriteInt(const int32 *values, int count = 1) override;
	void WriteBool(const char *name, const bool *values, int count = 1) override;
	void WriteBool(const bool *values, int count = 1) override;
	void WriteFloat(const char *name, const float *values, int count = 1) override;
	void WriteFloat(const float *values, int count = 1) override;
	void WriteData(const char *name, int size, const void *data) override;
	void WriteData(const void *data, int size) override;
	void WriteString(const char *name, const string_t *strings, int count) override;
	void WriteString(const char *name, const char *text) override;
	void WriteString(const string_t *strings, int count) override;
	void WriteString(const char *text) override;
	void WriteVector(const char *name, const Vector *values, int count) override;
	void WriteVector(const char *name, const Vector &value) override;
	void WriteVector(const Vector *values, int count) override;
	void WriteVector(const Vector &value) override;
	void WriteQuaternion(const char *name, const Quaternion *values, int count) override;
	void WriteQuaternion(const char *name, const Quaternion &value) override;
	void WriteQuaternion(const Quaternion *values, int count) override;
	void WriteQuaternion(const Quaternion &value) override;
	void WriteTime(const float *values, int count = 1) override;
	void WriteTime(const char *name, const float *values, int count = 1) override;
	void WriteTick(const int32 *values, int count = 1) override;
	void WriteTick(const char *name, const int32 *values, int count = 1) override;
	void WritePositionVector(const Vector *values, int count) override;
	void WritePositionVector(const Vector &value) override;
	void WritePositionVector(const char *name, const Vector *values, int count) override;
	void WritePositionVector(const char *name, const Vector &value) override;
	bool WriteFunction(const DataDescMap *rootMap, const char *name, const BASEPTR *functions, int count) override;
	void WriteEntityPtr(CBaseEntity *const *entities, int count = 1) override;
	void WriteEntityPtr(const char *name, CBaseEntity *const *entities, int count = 1) override;
	void WriteEdictPtr(ServerEdict *const *edicts, int count = 1) override;
	void WriteEdictPtr(const char *name, ServerEdict *const *edicts, int count = 1) override;
	void WriteEHandle(const CBaseHandle *handles, int count = 1) override;
	void WriteEHandle(const char *name, const CBaseHandle *handles, int count = 1) override;
	SaveRestoreGameInfo *GetGameSaveRestoreInfo() override { return m_pGameInfo; }

	// A record header: the name's symbol and the size. A size above 32767
	// warns "CSave::WriteHeader() size parameter exceeds 'short'!\n"; one
	// that 16 bits cannot hold (read back unsigned) fails the save.
	void WriteHeader(const char *name, int size);
	// The entity's entity-table record number (of the first record naming
	// it); -1 for none. Looked up through an index of the table built on
	// first use (rebuilt for another table), checked on every answer;
	// entities the index lacks are searched for in the table.
	int EntityIndex(const CBaseEntity *entity) const;
	// ORs flags into a record's flags and answers them; 0 for a bad number.
	int EntityFlagsSet(int entityIndex, int flags);

	// Records of raw or landmark-relative matrices and of intervals (pairs of
	// floats: start and range).
	void WriteVMatrix(const char *name, const Matrix4x4 *matrices, int count);
	void WriteVMatrixWorldspace(const char *name, const Matrix4x4 *matrices, int count);
	void WriteMatrix3x4Worldspace(const char *name, const Matrix3x4 *matrices, int count);
	void WriteInterval(const char *name, const float *intervals, int count);

	// True once a write of this writer failed: the data are not a sound save.
	bool HasFailed() const { return m_bFailed; }

private:
	bool WriteBytes(const void *source, int count);
	bool IsFieldEmpty(const FieldDesc &field, const void *fieldAddress);
	bool WriteField(const DataDescMap *rootMap, const FieldDesc &field, const void *fieldAddress, bool &written);
	void BufferField(const char *name, int size, const void *data);
	// A record that the quick path of BufferField refused: through the
	// checks that report it.
	void BufferFieldChecked(int symbol, int size, const void *data);
	void WriteHeaderSymbol(int symbol, int size);
	float SavedTime(float value) const;
	Vector SavedPosition(const Vector &value) const;
	void BufferStrings(const string_t *strings, int count);
	void BufferTimes(const float *values, int count);
	void BufferTicks(const int32 *values, int count);
	void BufferPositions(const Vector *values, int count);
	void BufferEntityIndices(const char *name, const int32 *indices, int count);
	int StringsSize(const string_t *strings, int count) const;

	FileHandle_t m_hLogFile;
	bool m_bFailed;
	// Record positions by entity, for the table they were built from.
	mutable std::unordered_map<const void *, int> m_RecordOfEntity;
	mutable const entitytable_t *m_pIndexedTable = nullptr;
	mutable int m_nIndexedCount = 0;
};

class CRestore final : public IRestore, public CSaveRestoreSegment
{
public:
	explicit CRestore(CSaveRestoreBuffer *buffer);
	~CRestore() override;

	int GetReadPos() const override;
	void SetReadPos(int position) override;
	bool ReadAll(void *object, const DataDescMap *map) override;
	bool ReadFields(const char *className, void *object, const DataDescMap *rootMap, const FieldDesc *fields,
		int fieldCount) override;
	void EmptyFields(void *object, const FieldDesc *fields, int fieldCount) override;
	void StartBlock() override;
	void StartBlock(char nameOut[32]) override;
	void StartBlock(SaveRestoreRecordHeader *headerOut) override;
	void EndBlock() override;
	void ReadHeader(SaveRestoreRecordHeader *headerOut) override;
	int SkipHeader() override;
	const char *StringFromSymbol(int symbol) override;
	int ReadShort(int16 *values, int count = 1, int available = 0) override;
	int16 ReadShort() override;
	int32 ReadInt() override;
	int ReadInt(int32 *values, int count = 1, int available = 0) override;
	int ReadBool(bool *values, int count = 1, int available = 0) override;
	int ReadFloat(float *values, int count = 1, int available = 0) override;
	int ReadData(void *bytes, int size, int available) override;
	int ReadString(string_t *strings, int count, int available) override;
	int ReadString(char *text, int bufferSize, int available) override;
	int ReadVector(Vector *values, int count, int available) override;
	bool ReadVector(Vector &value) override;
	int ReadQuaternion(Quaternion *values, int count, int available) override;
	bool ReadQuaternion(Quaternion &value) override;
	int ReadTime(float *values, int count, int available) override;
	int ReadTick(int32 *values, int count, int available) override;
	int ReadPositionVector(Vector *values, int count, int available) override;
	int ReadPositionVector(Vector &value) override;
	int ReadFunction(const DataDescMap *rootMap, BASEPTR *functions, int count, int available) override;
	int ReadEntityPtr(CBaseEntity **entities, int count, int available) override;
	int ReadEdictPtr(ServerEdict **edicts, int count, int available) override;
	int ReadEHandle(CBaseHandle *handles, int count, int available) override;
	int ReadVMatrix(Matrix4x4 *matrices, int count, int available) override;
	int ReadVMatrixWorldspace(Matrix4x4 *matrices, int count, int available) override;
	int ReadMatrix3x4Worldspace(Matrix3x4 *matrices, int count, int available) override;
	bool GetPrecacheMode() override { return m_bPrecache; }
	SaveRestoreGameInfo *GetGameSaveRestoreInfo() override { return m_pGameInfo; }

	// Intervals: pairs of floats (start and range).
	int ReadInterval(float *intervals, int count, int available);
	// The entity of an entity-table record number; null for none.
	CBaseEntity *EntityFromIndex(int entityIndex) const;

	// Global mode (merging a global entity): fields flagged global are
	// neither emptied nor read.
	void SetGlobalMode(bool global) { m_bGlobalMode = global; }
	bool GetGlobalMode() const { return m_bGlobalMode; }
	void PrecacheOnRestore(bool precache) { m_bPrecache = precache; }

	// True once this reader met the end of the data where data were due.
	bool HasUnderflowed() const { return m_bUnderflow; }

private:
	bool ReadRaw(void *destination, int count);
	void Skip(int count);
	void ReportUnderflow();
	void MoveToRecordEnd(int end);
	int ReadElements(void *destination, int elementSize, int count, int available);
	void ReadField(const DataDescMap *rootMap, const FieldDesc &field, void *fieldAddress, int available);
	void EmptyField(const FieldDesc &field, void *fieldAddress);
	int ReadStringsIntoPool(string_t *strings, int count, int available);
	string_t PooledText(const char *text, int length);
	int ReadEntityIndices(int32 *indices, int count, int available);
	const FieldDesc *FindField(const char *name, const FieldDesc *fields, int fieldCount, int &cursor) const;
	bool NamesMatch(const char *fieldName, const char *name) const;

	bool m_bGlobalMode;
	bool m_bPrecache;
	bool m_bUnderflow;
	// The texts this restore pooled last, by their length (the pool keeps
	// them for the whole restore).
	struct RecentPooledText
	{
		string_t pooled = nullptr;
		int length = 0;
	};
	static constexpr int kRecentPooledTexts = 8;
	RecentPooledText m_RecentTexts[kRecentPooledTexts];
	int m_nNextRecentText = 0;
	// Record names found equal to a field's name, by the record name's text.
	struct NameMatch
	{
		const char *name = nullptr;
		const char *fieldName = nullptr;
	};
	static constexpr int kNameMatches = 64;
	mutable NameMatch m_NameMatches[kNameMatches];
	// The field a record name found in a description where no other field
	// bears that name (so that the search finds it from wherever it starts),
	// by the description and the record name's text.
	struct FieldLookup
	{
		const FieldDesc *fields = nullptr;
		const char *name = nullptr;
		const char *fieldName = nullptr;
		int fieldCount = 0;
		int index = -1;
	};
	static constexpr int kFieldLookups = 256;
	static constexpr int kFieldLookupProbes = 4;
	mutable FieldLookup m_FieldLookups[kFieldLookups];
};

// Material names and indices, over the engine's networked "Materials" table
// (no table: index 0, no name, nothing precached).
// The index of a material name; 0 for null, and 0 with the developer message
// "Warning! GetMaterialIndex: couldn't find material %s\n " when absent.
int GetMaterialIndex(const char *materialName);
// The material name of an index; null when the table has none.
const char *GetMaterialNameFromIndex(int materialIndex);
#ifndef CLIENT_DLL
// Adds the material name to the table.
void PrecacheMaterialFile(const char *materialName);
#endif
