#include "game_shared/save/entitysaverestore.h"

#include <cstddef>
#include <typeinfo>

#include "engine/ivphysics.h"
#include "game_shared/core/gamesystem.h"
#include "game_shared/core/modelcachelock.h"
#include "game_shared/save/savememory.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/save/saverestoreblockset.h"
#include "sharedsave.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

namespace
{
// The least bytes one saved record takes in the header data: its "ETABLE"
// record header and the count of its fields.
constexpr int kMinSavedRecordBytes = 8;

#define ETABLE_FIELD(name, type)                                                                                    \
	{                                                                                                               \
		type, #name, static_cast<int32>(offsetof(entitytable_t, name)), 0, 1, FDESC_SAVE, nullptr, nullptr, nullptr, \
			nullptr, static_cast<int32>(sizeof(entitytable_t::name)), nullptr, 0, 0.0f                             \
	}

// The saved fields of a record (description "entitytable_t").
FieldDesc g_EntityTableFields[] = {
	ETABLE_FIELD(id, FIELD_INTEGER),
	ETABLE_FIELD(edictindex, FIELD_INTEGER),
	ETABLE_FIELD(saveentityindex, FIELD_INTEGER),
	ETABLE_FIELD(location, FIELD_INTEGER),
	ETABLE_FIELD(size, FIELD_INTEGER),
	ETABLE_FIELD(flags, FIELD_INTEGER),
	ETABLE_FIELD(classname, FIELD_STRING),
	ETABLE_FIELD(globalname, FIELD_STRING),
	ETABLE_FIELD(landmarkModelSpace, FIELD_VECTOR),
	ETABLE_FIELD(modelname, FIELD_STRING),
};
constexpr int kEntityTableFieldCount = static_cast<int>(sizeof(g_EntityTableFields) / sizeof(g_EntityTableFields[0]));
#undef ETABLE_FIELD

// The buffer a reader reads (null for a reader of another kind).
const CSaveRestoreBuffer *BufferOf(IRestore *restore)
{
	const CRestore *reader = dynamic_cast<const CRestore *>(restore);
	return reader ? reader->GetBuffer() : nullptr;
}

CBaseEntity *EntityOfRecord(const entitytable_t &record)
{
	return SaveLookupEntity(record.hEnt);
}

#ifndef CLIENT_DLL
int EdictIndexOf(CBaseEntity *entity)
{
	return entity && entity->GetEdict() && engine ? engine->IndexOfEdict(entity->GetEdict()) : -1;
}

int MaxClients()
{
	return gpGlobals ? gpGlobals->m_nMaxClients : 0;
}

const char *CurrentMapName()
{
	return gpGlobals && gpGlobals->m_pszMapName ? gpGlobals->m_pszMapName : "";
}

bool IsClientSlot(int edictIndex)
{
	return edictIndex >= 1 && edictIndex <= MaxClients();
}
#endif

// Frees a table attached to the buffer (the engine frees the last one with
// the buffer) and attaches a cleared one of count records; false when the
// engine's save memory gives none.
bool AttachTable(SaveRestoreGameInfo *info, int count)
{
	if (info->pTable)
		SaveFreeMemory(info->pTable);
	info->pTable = nullptr;
	info->tableCount = 0;
	if (count <= 0)
		return true;
	entitytable_t *table = static_cast<entitytable_t *>(SaveAllocMemory(static_cast<size_t>(count), sizeof(entitytable_t)));
	if (!table)
		return false;
	for (int i = 0; i < count; ++i)
	{
		table[i].Clear();
		table[i].hEnt.Term();
	}
	info->pTable = table;
	info->tableCount = count;
	return true;
}

class CEntitySaveUtils final : public IEntitySaveUtils
{
public:
	void PreSave()
	{
		if (SavePhysicsEngine())
			m_pPairs = SavePhysicsEngine()->CreateObjectPairHash();
	}
	void PostSave()
	{
		if (SavePhysicsEngine() && m_pPairs)
			SavePhysicsEngine()->DestroyObjectPairHash(m_pPairs);
		m_pPairs = nullptr;
	}
	void AddLevelTransitionSaveDependency(CBaseEntity *entity1, CBaseEntity *entity2) override
	{
		if (m_pPairs && entity1 != entity2)
			m_pPairs->AddObjectPair(entity1, entity2);
	}
	int GetEntityDependencyCount(CBaseEntity *entity) override
	{
		return m_pPairs ? m_pPairs->GetPairCountForObject(entity) : 0;
	}
	int GetEntityDependencies(CBaseEntity *entity, int maxCount, CBaseEntity **list) override
	{
		return m_pPairs ? m_pPairs->GetPairListForObject(entity, maxCount, reinterpret_cast<void **>(list)) : 0;
	}

private:
	IPhysicsObjectPairHash *m_pPairs = nullptr;
};

class CEntitySaveRestoreBlockHandler final : public ISaveRestoreBlockHandler
{
public:
	const char *GetBlockName() override { return "Entities"; }

#ifdef CLIENT_DLL
	void PreSave(CSaveRestoreBuffer *buffer) override
	{
		GameSystems_SaveAll();
		m_SaveUtils.PreSave();
		const int highest = cl_entitylist ? cl_entitylist->GetHighestUsedIndex() : -1;
		SaveRestoreGameInfo *info = buffer->GetGameSaveRestoreInfo();
		const bool haveTable = AttachTable(info, cl_entitylist ? cl_entitylist->CountEntities(true) : 0);
		// Networked entities by index, then the saved client-only ones, each
		// brought up to date and given its record in one walk; the table was
		// sized for both, and a record is never added past it.
		int next = 0;
		auto addRecord = [&](C_BaseEntity *entity) {
			if (!haveTable || next >= info->tableCount)
				return;
			entitytable_t &record = info->pTable[next];
			record.id = next++;
			record.edictindex = -1;
			record.modelname = entity->GetModelNameString();
			record.restoreentityindex = -1;
			record.saveentityindex = entity->GetEntityIndex();
			record.hEnt = entity->GetEntityHandle();
			record.flags = 0;
			record.location = 0;
			record.size = 0;
			record.classname = nullptr;
		};
		C_BaseAnimating::PushBoneAccessRights(true, true);
		for (int index = 0; index <= highest; ++index)
		{
			if (C_BaseEntity *entity = cl_entitylist->GetEntityAtIndex(index))
			{
				entity->RefreshAbsoluteState();
				addRecord(entity);
			}
		}
		if (cl_entitylist)
		{
			ClientEntityIterator active;
			while (C_BaseEntity *entity = active.Next())
			{
				if (entity->GetCapabilityFlags() & FCAP_SAVE_NON_NETWORKABLE)
				{
					entity->RefreshAbsoluteState();
					addRecord(entity);
				}
			}
		}
		C_BaseAnimating::PopBoneAccessRights();
		if (!haveTable)
			Warning("Entities: no save memory for the entity table; no entity is saved\n");
	}

#else
	void PreSave(CSaveRestoreBuffer *buffer) override
	{
		GameSystems_SaveAll();
		m_SaveUtils.PreSave();
		for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
			entity->BeforeSave(&m_SaveUtils);

		SaveRestoreGameInfo *info = buffer->GetGameSaveRestoreInfo();
		if (!AttachTable(info, gEntList.NumberOfEntities()))
		{
			Warning("Entities: no save memory for the entity table; no entity is saved\n");
			return;
		}
		int i = 0;
		for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity && i < info->tableCount;
			 entity = gEntList.EntityAfter(entity), ++i)
		{
			entitytable_t &record = info->pTable[i];
			record.id = i;
			record.edictindex = entity->GetRequiredEdictSlot();
			record.restoreentityindex = -1;
			record.saveentityindex = EdictIndexOf(entity);
			record.hEnt = entity->GetEntityHandle();
			record.location = 0;
			record.size = 0;
			record.flags = 0;
			record.classname = nullptr;
		}
	}

#endif

	void Save(ISave *save) override
	{
		SaveRestoreGameInfo *info = save->GetGameSaveRestoreInfo();
#ifdef CLIENT_DLL
		// An entity's classname follows from its class alone: entities of
		// the class named last share its pooled name (within this save, as
		// the pool empties at level end).
		const std::type_info *lastClass = nullptr;
		string_t lastClassname = nullptr;
#endif
		for (int i = 0; i < info->tableCount; ++i)
		{
			entitytable_t &record = info->pTable[i];
			record.location = save->GetWritePos();
			record.size = 0;
			CBaseEntity *entity = EntityOfRecord(record);
			if (!entity || (entity->GetCapabilityFlags() & FCAP_DONT_SAVE))
				continue;
			CModelCacheLock lock;
			info->SetCurrentEntity(entity);
			entity->SaveState(*save);
			info->SetCurrentEntity(nullptr);
			record.size = save->GetWritePos() - record.location;
#ifdef CLIENT_DLL
			const std::type_info *entityClass = &typeid(*entity);
			if (entityClass != lastClass)
			{
				lastClass = entityClass;
				lastClassname = MakePooledString(entity->GetClassname());
			}
			record.classname = lastClassname;
#else
			record.classname = entity->m_iClassname;
			record.globalname = entity->m_iGlobalname;
			record.landmarkModelSpace = ModelSpaceLandmark(entity->GetModelNumber());
			if (IsClientSlot(EdictIndexOf(entity)))
				record.flags |= static_cast<int32>(FENTTABLE_PLAYER);
#endif
		}
	}

	void WriteSaveHeaders(ISave *save) override
	{
		SaveRestoreGameInfo *info = save->GetGameSaveRestoreInfo();
		const int32 count = info->tableCount;
		save->WriteInt(&count);
		for (int i = 0; i < count; ++i)
			save->WriteFields("ETABLE", &info->pTable[i], nullptr, g_EntityTableFields, kEntityTableFieldCount);
	}

	void PostSave() override { m_SaveUtils.PostSave(); }
	void PreRestore() override {}

	void ReadRestoreHeaders(IRestore *restore) override
	{
		SaveRestoreGameInfo *info = restore->GetGameSaveRestoreInfo();
		int32 count = 0;
		restore->ReadInt(&count, 1, 0);
		const CSaveRestoreBuffer *buffer = BufferOf(restore);
		const int available = buffer ? buffer->BytesAvailable() : 0;
		m_bTableBad = count < 0 || count > available / kMinSavedRecordBytes;
		if (m_bTableBad)
		{
			Warning("Entities: the saved entity table claims %d records, more than its data hold; no entity is "
					"restored\n",
				count);
			AttachTable(info, 0);
			return;
		}
		if (!AttachTable(info, count))
		{
			m_bTableBad = true;
			Warning("Entities: no save memory for %d entity records; no entity is restored\n", count);
			return;
		}
		for (int i = 0; i < count; ++i)
			restore->ReadFields("ETABLE", &info->pTable[i], nullptr, g_EntityTableFields, kEntityTableFieldCount);
	}

	void Restore(IRestore *restore, bool createPlayers) override
	{
		SaveRestoreGameInfo *info = restore->GetGameSaveRestoreInfo();
		if (m_bTableBad || !RecordsLieInTheBodies(restore, info))
		{
			for (int i = 0; i < info->tableCount; ++i)
			{
				info->pTable[i].hEnt.Term();
				info->pTable[i].restoreentityindex = -1;
			}
			return;
		}

#ifdef CLIENT_DLL
		for (int i = 0; i < info->tableCount; ++i)
		{
			entitytable_t &record = info->pTable[i];
			C_BaseEntity *entity = record.restoreentityindex >= 0 && cl_entitylist
				? cl_entitylist->GetEntityAtIndex(record.restoreentityindex)
				: nullptr;
			if (entity)
				record.hEnt = entity->GetEntityHandle();
			else
				record.hEnt.Term();
		}
		for (int i = 0; i < info->tableCount; ++i)
		{
			entitytable_t &record = info->pTable[i];
			if (!RestoreClientRecord(restore, info, record, i))
			{
				record.hEnt.Term();
				record.restoreentityindex = -1;
			}
		}
		GameSystems_RestoreAll();
		gHUD.HandleRestore();
	}
#else
		// First pass: make every entity; the world is read at once.
		for (int i = 0; i < info->tableCount; ++i)
		{
			entitytable_t &record = info->pTable[i];
			record.hEnt.Term();
			record.restoreentityindex = -1;
			if (!record.classname || record.size == 0 || (record.flags & FENTTABLE_REMOVED))
				continue;

			CBaseEntity *entity = nullptr;
			if (record.edictindex == 0)
			{
				entity = CreateEntityByName(record.classname);
				if (!entity)
					continue;
				restore->SetReadPos(record.location);
				if (RestoreEntityWithGlobals(entity, restore, &record) < 0)
				{
					UTIL_DeleteEntityNow(entity);
					continue;
				}
				AddRestoredEntity(entity);
			}
			else if (IsClientSlot(record.edictindex))
			{
				if (!(record.flags & FENTTABLE_PLAYER))
					Warning("ENTITY IS NOT A PLAYER: %d\n", i);
				if (createPlayers && engine->PEntityOfEntIndex(record.edictindex))
					entity = CreatePlayerForEdict(record.edictindex);
			}
			else
			{
				entity = CreateEntityByName(record.classname);
			}

			if (!entity)
				continue;
			record.hEnt = entity->GetEntityHandle();
			record.restoreentityindex = EdictIndexOf(entity);
			if (record.restoreentityindex == 0 && V_CompareNoCase(entity->GetClassname(), "worldspawn") != 0 &&
				!entity->ClassnameMatches("worldspawn"))
				record.restoreentityindex = -1;
		}

		// Second pass: every other entity, now that all exist.
		for (int i = 0; i < info->tableCount; ++i)
		{
			entitytable_t &record = info->pTable[i];
			if (record.edictindex == 0)
				continue;
			CBaseEntity *entity = EntityOfRecord(record);
			if (!entity)
				continue;
			restore->SetReadPos(record.location);
			if (RestoreEntityWithGlobals(entity, restore, &record) < 0)
			{
				record.hEnt.Term();
				record.restoreentityindex = -1;
				UTIL_DeleteEntityNow(entity);
			}
			else
			{
				AddRestoredEntity(entity);
			}
		}
	}
#endif

	void PostRestore() override {}

	IEntitySaveUtils *SaveUtils() { return &m_SaveUtils; }

private:
#ifdef CLIENT_DLL
	// Restores one record: into the entity at its restore index, or, with
	// index -1, into a client-only entity recreated by classname (not while
	// positions are landmark-relative). A record whose entity wrote nothing
	// has nothing to read. False when the record is not restored; an entity
	// whose saved data do not read back is reported, and one made for it is
	// released.
	static bool RestoreClientRecord(IRestore *restore, SaveRestoreGameInfo *info, entitytable_t &record, int number)
	{
		if (record.size <= 0)
			return false;
		C_BaseEntity *entity = nullptr;
		bool created = false;
		if (record.restoreentityindex >= 0)
		{
			entity = EntityOfRecord(record);
		}
		else if (!info->fUseLandmark && record.classname)
		{
			entity = CreateClientEntityByName(record.classname);
			if (entity && !entity->InitClientSideEntity(nullptr, 0))
			{
				entity->ReleaseObject();
				entity = nullptr;
			}
			created = entity != nullptr;
		}
		if (!entity)
			return false;

		restore->SetReadPos(record.location);
		bool read;
		{
			CModelCacheLock lock;
			info->SetCurrentEntity(entity);
			read = entity->RestoreState(*restore);
			info->SetCurrentEntity(nullptr);
		}
		if (!read)
		{
			Warning("Entities: saved entity %d (%s) does not read back; it is not restored\n", number,
				record.classname ? record.classname : "");
			if (created)
				entity->ReleaseObject();
			return false;
		}
		record.hEnt = entity->GetEntityHandle();
		RestoredEntities().AddToTail(record.hEnt);
		return true;
	}
#endif

	// Whether every saved record's field sets lie inside the saved bodies.
	static bool RecordsLieInTheBodies(IRestore *restore, SaveRestoreGameInfo *info)
	{
		const CSaveRestoreBuffer *buffer = BufferOf(restore);
		const int64 bodies = buffer ? buffer->m_nBufferSize : 0;
		for (int i = 0; i < info->tableCount; ++i)
		{
			const entitytable_t &record = info->pTable[i];
			if (!record.classname || record.size == 0)
				continue;
			if (record.location < 0 || record.size < 0 ||
				static_cast<int64>(record.location) + static_cast<int64>(record.size) > bodies)
			{
				Warning("Entities: saved entity %d (%s) lies outside the saved data (%d bytes at %d); no entity "
						"is restored\n",
					i, record.classname, record.size, record.location);
				return false;
			}
		}
		return true;
	}

	CEntitySaveUtils m_SaveUtils;
	bool m_bTableBad = false;
};

CEntitySaveRestoreBlockHandler g_EntitySaveRestoreBlockHandler;
} // namespace

ISaveRestoreBlockHandler *GetEntitySaveRestoreBlockHandler()
{
	return &g_EntitySaveRestoreBlockHandler;
}

IEntitySaveUtils *GetEntitySaveUtils()
{
	return g_EntitySaveRestoreBlockHandler.SaveUtils();
}

#ifndef CLIENT_DLL
// ---------------------------------------------------------------------------
// Restoring one entity, and global entities.

bool RestoreEntity(CBaseEntity *entity, IRestore *restore)
{
	CModelCacheLock lock;
	const CBaseHandle handle = entity->GetEntityHandle();
	SaveRestoreGameInfo *info = restore->GetGameSaveRestoreInfo();
	info->SetCurrentEntity(entity);
	entity->RestoreState(*restore);
	info->SetCurrentEntity(nullptr);
	if (entity->GetCapabilityFlags() & FCAP_MUST_SPAWN)
		entity->SpawnEntity();
	else
		entity->PrecacheAssets();
	return gEntList.LookupEntity(handle) != nullptr;
}

int RestoreEntityWithGlobals(CBaseEntity *entity, IRestore *restore, entitytable_t *record)
{
	if (!RestoreEntity(entity, restore) || !entity->m_iGlobalname)
		return 0;
	const int index = GlobalState_IndexOf(entity->m_iGlobalname);
	if (index < 0)
	{
		Warning("Global Entity %s (%s) not in table!!!\n", entity->m_iGlobalname, entity->GetClassname());
		GlobalState_Add(entity->m_iGlobalname, CurrentMapName(), GLOBAL_ON);
		return 0;
	}
	if (GlobalState_StateAt(index) == GLOBAL_DEAD)
		return -1;
	const char *mapName = GlobalState_MapAt(index);
	if (V_CompareNoCase(mapName ? mapName : "", CurrentMapName()) != 0)
		entity->MakeDormant();
	return 0;
}

CBaseEntity *FindGlobalEntity(string_t classname, string_t globalName)
{
	const char *wanted = globalName ? globalName : "";
	for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
	{
		const char *name = entity->m_iGlobalname ? entity->m_iGlobalname : "";
		if (V_CompareNoCase(name, wanted) != 0)
			continue;
		const char *expected = classname ? classname : "";
		if (strcmp(entity->GetClassname(), expected) == 0 || entity->ClassnameMatches(expected))
			return entity;
		Warning("Global entity found %s, wrong class %s [expects class %s]\n", wanted, entity->GetClassname(),
			expected);
		return nullptr;
	}
	return nullptr;
}

int MergeGlobalEntity(CBaseEntity *entity, CSaveRestoreBuffer *buffer, entitytable_t *record)
{
	CRestore restore(buffer);
	restore.SetGlobalMode(false);
	restore.PrecacheOnRestore(true);
	const int index = GlobalState_IndexOf(record->globalname);
	if (index < 0)
		return 0;
	const char *stateMap = GlobalState_MapAt(index);
	if (V_CompareNoCase(buffer->m_GameInfo.szCurrentMapName, stateMap ? stateMap : "") != 0)
		return 0;
	CBaseEntity *counterpart = FindGlobalEntity(record->classname, record->globalname);
	if (!counterpart)
	{
		DevMsg("Warning: No match for global entity %s found in destination level\n",
			record->globalname ? record->globalname : "");
		return 0;
	}
	restore.SetGlobalMode(true);
	SaveRestoreGameInfo *info = buffer->GetGameSaveRestoreInfo();
	info->modelSpaceOffset = record->landmarkModelSpace - ModelSpaceLandmark(counterpart->GetModelNumber());
	UTIL_RemoveEntity(entity);
	record->hEnt = counterpart->GetEntityHandle();
	counterpart->ReleasePhysicsObject();
	GlobalState_SetMap(index, CurrentMapName());
	const bool restored = RestoreEntity(counterpart, &restore);
	info->modelSpaceOffset = Vector(0.0f, 0.0f, 0.0f);
	return restored ? 1 : 0;
}

Vector ModelSpaceLandmark(int modelIndex)
{
	const EngineModel *model = modelinfo ? modelinfo->GetModel(modelIndex) : nullptr;
	if (!model || modelinfo->GetModelType(model) != MODEL_TYPE_BRUSH)
		return Vector(0.0f, 0.0f, 0.0f);
	Vector mins, maxs;
	modelinfo->GetModelRenderBounds(model, mins.Base(), maxs.Base());
	return mins;
}

// ---------------------------------------------------------------------------
// Level transitions.

void CreateEntitiesInTransitionList(CSaveRestoreBuffer *buffer, int levelMask)
{
	SaveRestoreGameInfo *info = buffer->GetGameSaveRestoreInfo();
	for (int i = 0; i < info->tableCount; ++i)
	{
		entitytable_t &record = info->pTable[i];
		record.hEnt.Term();
		if (record.size == 0 || record.edictindex == 0)
			continue;
		if (!record.classname)
		{
			Warning("Entity with data saved, but with no classname\n");
			continue;
		}
		const bool travels = (record.flags & levelMask) != 0;
		CBaseEntity *entity = nullptr;
		if (IsClientSlot(record.edictindex))
		{
			ServerEdict *edict = engine->PEntityOfEntIndex(record.edictindex);
			if (travels && edict && !edict->IsFree())
			{
				if (!(record.flags & FENTTABLE_PLAYER))
					Warning("ENTITY IS NOT A PLAYER: %d\n", i);
				entity = CreatePlayerForEdict(record.edictindex);
			}
		}
		else if (travels)
		{
			entity = CreateEntityByName(record.classname);
		}
		if (entity)
			record.hEnt = entity->GetEntityHandle();
	}
}

int MoveTransitionEntities(CSaveRestoreBuffer *buffer, int levelMask)
{
	CreateEntitiesInTransitionList(buffer, levelMask);
	SaveRestoreGameInfo *info = buffer->GetGameSaveRestoreInfo();
	int count = 0;
	CUtlVector<int> moved;
	for (int i = 0; i < info->tableCount; ++i)
	{
		entitytable_t &record = info->pTable[i];
		CBaseEntity *entity = EntityOfRecord(record);
		if (record.location >= 0 && record.location < buffer->m_nBufferSize)
			buffer->SetPosition(record.location);
		info->modelSpaceOffset = Vector(0.0f, 0.0f, 0.0f);
		if (!entity || !(record.flags & levelMask))
			continue;

		if (record.flags & FENTTABLE_GLOBAL)
		{
			DevMsg(2, "Merging changes for global: %s\n", record.classname ? record.classname : "");
			if (MergeGlobalEntity(entity, buffer, &record) > 0)
			{
				++count;
				CBaseEntity *merged = EntityOfRecord(record);
				record.restoreentityindex = EdictIndexOf(merged);
				AddRestoredEntity(merged);
			}
			else
			{
				UTIL_DeleteEntityNow(EntityOfRecord(record));
			}
		}
		else
		{
			DevMsg(2, "Transferring %s (%d)\n", record.classname ? record.classname : "", EdictIndexOf(entity));
			CRestore restore(buffer);
			restore.SetGlobalMode(false);
			restore.PrecacheOnRestore(true);
			if (RestoreEntityWithGlobals(entity, &restore, &record) < 0)
				UTIL_DeleteEntityNow(entity);
			else
				moved.AddToTail(i);
		}
		gEntList.CleanupDeleteList();
	}

	for (int m = moved.Count() - 1; m >= 0; --m)
	{
		entitytable_t &record = info->pTable[moved[m]];
		CBaseEntity *entity = EntityOfRecord(record);
		if (!entity)
			continue;
		CModelCacheLock lock;
		if (!(record.flags & FENTTABLE_PLAYER) && UTIL_EntityCentreInSolid(entity))
		{
			DevMsg(2, "Suppressing %s\n", record.classname ? record.classname : "");
			UTIL_DeleteEntityNow(entity);
			gEntList.CleanupDeleteList();
			continue;
		}
		++count;
		record.flags = static_cast<int32>(FENTTABLE_REMOVED);
		record.restoreentityindex = EdictIndexOf(entity);
		AddRestoredEntity(entity);
	}
	return count;
}
#endif
