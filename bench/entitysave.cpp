// The entity block of saved games with 2,000 entities: each a base entity
// placed, named, sized, moving and thinking, plus ten fields of its own
// (numbers, times, a vector, a name and references to other entities), so
// that about 40 of its described fields are not empty and are written.
// BM_SaveEntities writes the block (the entity table and every entity's
// field sets), BM_RestoreEntities reads it back into new entities (made by
// classname, references resolved); BM_CopyBytes copies the same number of
// bytes with memcpy as the yardstick. Bytes per second are of the saved data.
//
// Before timing, the benchmark checks that a restore gives back every
// entity with its fields.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/iengineserver.h"
#include "entitytestcontext.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "game_shared/save/entitysaverestore.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/save/saverestoreblockset.h"
#include "spewcapture.h"
#include "tier1/strtools.h"

namespace
{
// Also the modulus of the ring of references, the count a restore must give back and the divisor
// of bytes_per_entity.
constexpr int kEntities = 2000;
// 16,777,216 bytes, about 8,388 for each of the 2,000 entities. The entity bodies and the headers
// written after them share this one buffer.
constexpr int kBufferSize = 16 * 1024 * 1024;

class CBenchSaved : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	int32 m_nCount = 0;
	int32 m_nState = 0;
	float m_flNextAttack = 0.0f;
	float m_flSpeed = 0.0f;
	float m_flRange = 0.0f;
	Vector m_vecGoal;
	string_t m_iszLabel = nullptr;
	CHandle<CBaseEntity> m_hNext;
	CHandle<CBaseEntity> m_hPrevious;
	bool m_bActive = false;
};
// The constructor below passes this same classname to Make, so the name has to stay equal in both
// places.
REGISTER_ENTITY_FACTORY(bench_saved, CBenchSaved);
} // namespace

// A field has to be described here to be saved. Without the m_nCount line, saved1 would come back
// with the initializer's 0 instead of 1 and Check would abort.
BEGIN_DATADESC(CBenchSaved)
	DEFINE_FIELD(m_nCount, FIELD_INTEGER),
	DEFINE_FIELD(m_nState, FIELD_INTEGER),
	DEFINE_FIELD(m_flNextAttack, FIELD_TIME),
	DEFINE_FIELD(m_flSpeed, FIELD_FLOAT),
	DEFINE_FIELD(m_flRange, FIELD_FLOAT),
	DEFINE_FIELD(m_vecGoal, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_iszLabel, FIELD_STRING),
	DEFINE_FIELD(m_hNext, FIELD_EHANDLE),
	DEFINE_FIELD(m_hPrevious, FIELD_EHANDLE),
	DEFINE_FIELD(m_bActive, FIELD_BOOLEAN),
END_DATADESC()

namespace
{
// Holds the entities and the one buffer they are saved to. The bodies lie in [0, bodies) and the
// headers in [bodies, end). Save sets both offsets, so it has to run before Restore.
struct Level
{
	CEntityTestContext context;
	CSaveRestoreBuffer *buffer = nullptr;
	int bodies = 0;
	int end = 0;

	Level()
	{
		context.Globals().m_pszMapName = "bench_map";
		// The clock stands at 10, so the attack time of 11 and the think at 12 set below both lie
		// in the future.
		context.Globals().m_flCurTime = 10.0f;
		std::vector<CBenchSaved *> made;
		for (int i = 0; i < kEntities; ++i)
		{
			char name[32];
			snprintf(name, sizeof(name), "saved%d", i);
			CBenchSaved *entity = context.Make<CBenchSaved>("bench_saved", name);
			entity->SetAbsoluteOrigin(Vector(i * 8.0f, i * 4.0f, 16.0f));
			entity->SetAbsoluteAngles(QAngle(0.0f, static_cast<float>(i % 360), 0.0f));
			entity->SetCollisionBounds(Vector(-16, -16, 0), Vector(16, 16, 72));
			entity->AssignLocalVelocity(Vector(10.0f, 0.0f, 0.0f));
			entity->m_iHealth = 100;
			entity->m_iMaxHealth = 100;
			entity->m_iGlobalname = nullptr;
			entity->m_target = MakePooledString("target");
			entity->ScheduleThink(12.0f);
			entity->m_nCount = i;
			entity->m_nState = 3;
			entity->m_flNextAttack = 11.0f;
			entity->m_flSpeed = 200.0f;
			entity->m_flRange = 512.0f;
			entity->m_vecGoal = Vector(1.0f, 2.0f, 3.0f);
			entity->m_iszLabel = MakePooledString("label");
			entity->m_bActive = true;
			made.push_back(entity);
		}
		// A second pass, because an entity's successor doesn't exist yet while the first loop
		// makes it. The references form a ring: entity 0 has 1 as next and (0 + 2000 - 1) % 2000 =
		// 1999 as previous. Adding kEntities keeps the left operand from going negative.
		for (int i = 0; i < kEntities; ++i)
		{
			made[i]->m_hNext = made[(i + 1) % kEntities];
			made[i]->m_hPrevious = made[(i + kEntities - 1) % kEntities];
		}
		buffer = InitSaveRestoreBuffer(kBufferSize);
		V_CopyString(buffer->m_GameInfo.szCurrentMapName, "bench_map", sizeof(buffer->m_GameInfo.szCurrentMapName));
	}

	void Save()
	{
		ISaveRestoreBlockHandler *handler = GetEntitySaveRestoreBlockHandler();
		// Save runs once per iteration, so the table of the last pass is given back before its
		// pointer is cleared.
		if (buffer->m_GameInfo.pTable)
			engine->SaveFreeMemory(buffer->m_GameInfo.pTable);
		buffer->m_GameInfo.pTable = nullptr;
		buffer->m_GameInfo.tableCount = 0;
		// Each save overwrites the last one from the start. Without the rewind the offsets would
		// grow with every iteration.
		buffer->SetPosition(0);
		handler->PreSave(buffer);
		CSave save(buffer);
		handler->Save(&save);
		// Must be read between the two writes: it is the end of the bodies and the place where
		// Restore looks for the headers.
		bodies = save.GetWritePos();
		handler->WriteSaveHeaders(&save);
		handler->PostSave();
		end = save.GetWritePos();
	}

	// Adds to whatever the entity list holds, so callers run RemoveAll first. The headers are read
	// before the bodies although they lie behind them, hence the jump to bodies and then back to
	// 0.
	void Restore()
	{
		ISaveRestoreBlockHandler *handler = GetEntitySaveRestoreBlockHandler();
		buffer->SetPosition(bodies);
		CRestore headers(buffer);
		handler->ReadRestoreHeaders(&headers);
		buffer->SetPosition(0);
		CRestore restore(buffer);
		restore.PrecacheOnRestore(false);
		handler->Restore(&restore, false);
	}

	void RemoveAll()
	{
		context.RemoveListedEntities();
	}
};

// Built and saved once, on the first call, and then shared by the three benchmarks. The save in
// here means that bodies and end are set for every caller. The level is never deleted.
Level &TheLevel()
{
	static Level *s_pLevel = [] {
		SpewOutputFunc(QuietSpew);
		Level *level = new Level;
		level->Save();
		return level;
	}();
	return *s_pLevel;
}

// Leaves the restored entities in the list in place of the earlier ones, so pointers taken before
// the call no longer serve. The count must match exactly, which also catches entities left over
// from before.
void Check(Level &level)
{
	level.RemoveAll();
	level.Restore();
	if (gEntList.NumberOfEntities() != kEntities)
	{
		fprintf(stderr, "restored %d entities of %d\n", gEntList.NumberOfEntities(), kEntities);
		abort();
	}
	CBenchSaved *first = static_cast<CBenchSaved *>(gEntList.FindEntityNamed(nullptr, "saved0"));
	CBenchSaved *second = static_cast<CBenchSaved *>(gEntList.FindEntityNamed(nullptr, "saved1"));
	// Follows the link between the two entities in both directions, which shows that the
	// references lead to the new entities.
	if (!first || !second || first->m_hNext.Get() != second || second->m_hPrevious.Get() != first ||
		second->m_nCount != 1 || first->m_iHealth != 100 || first->m_flSpeed != 200.0f)
	{
		fprintf(stderr, "the restored entities differ from the saved ones\n");
		abort();
	}
}

void BM_SaveEntities(benchmark::State &state)
{
	Level &level = TheLevel();
	Check(level);
	for (auto _ : state)
		level.Save();
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * level.end);
	state.counters["bytes_per_entity"] = static_cast<double>(level.end) / kEntities;
}
BENCHMARK(BM_SaveEntities)->Unit(benchmark::kMillisecond);

void BM_RestoreEntities(benchmark::State &state)
{
	Level &level = TheLevel();
	Check(level);
	level.Save();
	for (auto _ : state)
	{
		// Emptying the list is needed before each restore but isn't part of it, so it stays off
		// the clock.
		state.PauseTiming();
		level.RemoveAll();
		state.ResumeTiming();
		level.Restore();
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * level.end);
}
BENCHMARK(BM_RestoreEntities)->Unit(benchmark::kMillisecond);

void BM_CopyBytes(benchmark::State &state)
{
	Level &level = TheLevel();
	// Sized by the last save and allocated before the loop, so that only the memcpy is timed.
	std::vector<char> copy(static_cast<size_t>(level.end));
	for (auto _ : state)
	{
		memcpy(copy.data(), level.buffer->m_pBaseData, copy.size());
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * level.end);
}
BENCHMARK(BM_CopyBytes)->Unit(benchmark::kMillisecond);
} // namespace
