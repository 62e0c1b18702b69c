// Expression files ("expressions/<name>.vfe"): a set of flex-controller
// names (the file's keys) and named expressions, each a list of weighted
// keys or a group that stands for one of its members chosen at random. The
// server reads a file whole into memory and uses it in place; the group
// records' current-member fields are written at run time. Both game
// libraries keep their own loaded files.
//
// Layout (little-endian 32-bit integers, byte offsets):
//   76 expression count, 80 expression table offset (from the file start,
//   24-byte records), 88 index count, 92 index table offset (from the file
//   start: per phoneme code, the expression it shows or -1), 96 key count,
//   100 key name table offset (one offset per key, from the file start, to
//   a zero-terminated name).
//   Expression record: name offset (from the record), kind (1 group), count,
//   unused, current member, data offset (from the record): weight records
//   of 12 bytes (key, weight, unused float) or member records of 8 bytes
//   (expression index, -1 none; choice weight).
//
// Files come from the game's search path, so every offset, count, name and
// index (and every group's choice weights: not negative, their sum an
// int) is checked when a file is loaded; a file that fails is refused with
// a warning and never used. Groups may nest: resolution follows at most as
// many members as the file has expressions, so a cycle of groups ends.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "game_shared/core/gamesystem.h"
#include "tier0/platform.h"
#include "tier1/utlvector.h"

#ifdef CLIENT_DLL
// The client's compilation names its flexing entity as the server's does.
class C_BaseFlex;
#define CBaseFlex C_BaseFlex
#else
class CBaseFlex;
#endif

#define EXPRESSION_GROUP 1

// The flex weights an entity holds and sends (a model may describe more
// controllers).
#define MAX_FLEX_WEIGHTS 64

struct ExpressionWeight
{
	int32 key;
	float weight;
	float unused;
};

struct ExpressionMember
{
	int32 expression;
	int32 weight;
};

struct ExpressionRecord
{
	int32 nameOffset;
	int32 kind;
	int32 count;
	int32 unused;
	int32 currentMember;
	int32 dataOffset;

	const char *Name() const { return reinterpret_cast<const char *>(this) + nameOffset; }
	bool IsGroup() const { return kind == EXPRESSION_GROUP; }
	ExpressionWeight *Weights() { return reinterpret_cast<ExpressionWeight *>(reinterpret_cast<char *>(this) + dataOffset); }
	ExpressionMember *Members() { return reinterpret_cast<ExpressionMember *>(reinterpret_cast<char *>(this) + dataOffset); }
};

// Offsets of the header fields the server reads.
#define EXPRESSION_FILE_HEADER_SIZE 104
#define EXPRESSION_FILE_COUNT_OFFSET 76
#define EXPRESSION_FILE_TABLE_OFFSET 80
#define EXPRESSION_FILE_INDEXCOUNT_OFFSET 88
#define EXPRESSION_FILE_INDEXTABLE_OFFSET 92
#define EXPRESSION_FILE_KEYCOUNT_OFFSET 96
#define EXPRESSION_FILE_KEYTABLE_OFFSET 100

// Whether the bytes are a sound expression file (every offset, count, name
// and index inside the buffer); the first problem in *problem when not.
bool ValidateExpressionFile(const void *data, int length, const char **problem = nullptr);

// Reads of a validated file.
int ExpressionCount(const void *file);
ExpressionRecord *ExpressionAt(void *file, int index);
// The expression an index (a phoneme code) shows; -1 for none or an index
// outside the file's index table.
int IndexedExpression(const void *file, int index);
int ExpressionFileKeyCount(const void *file);
const char *ExpressionFileKeyName(const void *file, int key);
// The expression of that name (case ignored), or null.
ExpressionRecord *FindExpressionByName(void *file, const char *name);
// A group chooses a new current member, each with probability weight / sum.
void PickExpressionGroupMember(ExpressionRecord *group);
// The plain expression a group's current members lead to (the expression
// itself when plain), or -1 when a member is out of range, none, or the
// chain is longer than the file's expressions (a cycle).
int ResolveExpressionGroupMember(void *file, int expression);
// The weight records of an expression (following groups); -1 when there are none.
int ResolveExpressionWeights(ExpressionRecord *expression, void *file, int index, ExpressionWeight **weights);

// The library's loaded expression files, by name.
class CFlexSceneFileManager : public CAutoGameSystem
{
public:
	CFlexSceneFileManager() : CAutoGameSystem("CFlexSceneFileManager") {}
	~CFlexSceneFileManager() override;

	// Loads "phonemes", "phonemes_weak" and "phonemes_strong"; true always.
	bool InitSystem() override;
	// Frees every file.
	void ShutdownSystem() override;

	// A loaded file by name (case ignored), or with mayLoad the file
	// "expressions/<name>.vfe" read from the game's search path; null when
	// there is none or it is refused. With an entity, its controller mapping
	// for the file is made.
	void *FindFile(CBaseFlex *entity, const char *name, bool mayLoad);
	int FileCount() const { return m_Files.Count(); }

private:
	struct FileRecord
	{
		char name[128];
		void *data;
	};
	CUtlVector<FileRecord> m_Files;
};

extern CFlexSceneFileManager g_FlexSceneFileManager;

// A flexing entity's mapping of each expression file's keys to its model's
// controllers, made once per file with the entity's controller lookup.
class CExpressionKeyMappings
{
public:
	typedef std::function<int(const char *)> ControllerLookup;

	void Ensure(void *file, const ControllerLookup &lookup);
	// A file key's controller. A file without a mapping gets one (with the
	// warning naming the entity); a key outside the file's keys, or a
	// mapping that cannot be made, warns and gives -1 rather than stopping.
	int LocalToGlobal(void *file, int key, const ControllerLookup &lookup, int entityIndex, const char *className);

private:
	std::map<const void *, std::vector<int>> m_Mappings;
};

// Makes the entity's controller mapping for the file (each library's
// flexing entity defines it).
void EnsureFlexControllerMapping(CBaseFlex *entity, void *file);

// A loaded file only (the NPC code's lookup).
void *FindLoadedExpressionFile(CBaseFlex *entity, const char *name);
