// The "Physics" block of both libraries' saved games. The server follows
// entity deletions so that a queued field of a deleted entity is dropped; the
// client, whose physics fields belong to its ragdolls, resolves its owners
// through its entity list instead.
#include "game_shared/physics/physicssaverestore.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "engine/imodelinfo.h"
#include "engine/iphysicscollision.h"
#include "engine/ivphysics.h"
#include "game_shared/save/datadesc.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/save/saverestoreblockset.h"
#include "sharedphysicssave.h"
#include "tier0/dbg.h"

namespace
{
// The block's header.
struct PhysBlockHeader_t
{
	DECLARE_DATADESC_MAP()
	int nSaved;
	// The world object when saved: an id, not a pointer (0 is the world).
	int pWorldObject;
};

// One queued field: the saved header and the field it came from.
struct PhysObjectHeader_t
{
	DECLARE_DATADESC_MAP()
	int type;
#ifdef CLIENT_DLL
	CBaseHandle hEntity;
#else
	CHandle<CBaseEntity> hEntity;
#endif
	string_t fieldName;
	int nObjects;
	string_t modelName;
	// Saved as "bbox.mins", "bbox.maxs" and "sphere.radius".
	struct
	{
		Vector mins;
		Vector maxs;
	} bbox;
	struct
	{
		float radius;
	} sphere;
	int iCollide;
};

struct QueuedField
{
	PhysObjectHeader_t header;
	void **pField;
	int entityIndex;
};
} // namespace

BEGIN_SIMPLE_DATADESC(PhysBlockHeader_t)
	DEFINE_FIELD(nSaved, FIELD_INTEGER),
	DEFINE_FIELD(pWorldObject, FIELD_INTEGER),
END_DATADESC()

BEGIN_SIMPLE_DATADESC(PhysObjectHeader_t)
	DEFINE_FIELD(type, FIELD_INTEGER),
	DEFINE_FIELD(hEntity, FIELD_EHANDLE),
	DEFINE_FIELD(fieldName, FIELD_STRING),
	DEFINE_FIELD(nObjects, FIELD_INTEGER),
	DEFINE_FIELD(modelName, FIELD_STRING),
	DEFINE_FIELD(bbox.mins, FIELD_VECTOR),
	DEFINE_FIELD(bbox.maxs, FIELD_VECTOR),
	DEFINE_FIELD(sphere.radius, FIELD_FLOAT),
	DEFINE_FIELD(iCollide, FIELD_INTEGER),
END_DATADESC()

namespace
{
#ifdef CLIENT_DLL
CBaseEntity *OwnerOfHeader(const PhysObjectHeader_t &header)
{
	return ResolveClientHandle(header.hEntity);
}

int OwnerIndex(CBaseEntity *entity)
{
	return entity->GetEntityIndex();
}

// The save's current entity when it is one of the entity list's: a
// networked one found at its index, else (a client-only entity) the entity
// its own handle names.
CBaseEntity *SavedOwner(CBaseEntity *current)
{
	if (!current || !cl_entitylist)
		return nullptr;
	for (int index = 0; index <= cl_entitylist->GetHighestUsedIndex(); ++index)
	{
		if (cl_entitylist->GetEntityAtIndex(index) == current)
			return current;
	}
	return cl_entitylist->GetEntityFromHandle(current->GetEntityHandle());
}
#else
CBaseEntity *OwnerOfHeader(const PhysObjectHeader_t &header)
{
	return header.hEntity.Get();
}

int OwnerIndex(CBaseEntity *entity)
{
	return entity->EntityIndex();
}

CBaseEntity *SavedOwner(CBaseEntity *current)
{
	return current;
}
#endif

// The header's fields as read back: every field written, and the three shape
// fields once more under the names that saves made before these fields took
// their dotted names carry ("bboxMins", "bboxMaxs", "sphereRadius"), so that
// such older saves still load their boxes and spheres. Nothing writes the old
// names.
const std::vector<FieldDesc> &HeaderFieldsRead()
{
	static const std::vector<FieldDesc> fields = [] {
		const DataDescMap *map = PhysObjectHeader_t::BuildDataDescMap();
		std::vector<FieldDesc> read(map->fields, map->fields + map->fieldCount);
		static const struct
		{
			const char *name;
			const char *oldName;
		} renamed[] = {{"bbox.mins", "bboxMins"}, {"bbox.maxs", "bboxMaxs"}, {"sphere.radius", "sphereRadius"}};
		for (const auto &rename : renamed)
		{
			for (int i = 0; i < map->fieldCount; ++i)
			{
				if (!strcmp(map->fields[i].fieldName, rename.name))
				{
					read.push_back(map->fields[i]);
					read.back().fieldName = rename.oldName;
				}
			}
		}
		return read;
	}();
	return fields;
}

// Largest engine record read back.
const int kMaxRecord = 1024;
// Objects of one field read back at most.
const int kMaxFieldObjects = 1024;

class CPhysSaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler,
										   public IPhysSaveRestoreManager
#ifndef CLIENT_DLL
	,
										   public IEntityListener
#endif
{
public:
	const char *GetBlockName() override { return "Physics"; }

	void PreSave(CSaveRestoreBuffer *buffer) override { m_Header = PhysBlockHeader_t{0, 0}; }

	void Save(ISave *save) override
	{
		// Records whose entity is gone are dropped; the rest go by kind, then
		// entity index.
		m_SaveQueue.erase(std::remove_if(m_SaveQueue.begin(), m_SaveQueue.end(),
							  [](const QueuedField &field) { return !OwnerOfHeader(field.header); }),
			m_SaveQueue.end());
		std::stable_sort(m_SaveQueue.begin(), m_SaveQueue.end(), [](const QueuedField &a, const QueuedField &b) {
			if (a.header.type != b.header.type)
				return a.header.type < b.header.type;
			return a.entityIndex < b.entityIndex;
		});
		m_Header.pWorldObject = 0;
		m_Header.nSaved = static_cast<int>(m_SaveQueue.size());
		const DataDescMap *map = PhysObjectHeader_t::BuildDataDescMap();
		for (QueuedField &field : m_SaveQueue)
		{
			save->WriteFields("PhysObjectHeader_t", &field.header, map, map->fields, map->fieldCount);
			save->StartBlock();
			for (int i = 0; i < field.header.nObjects; ++i)
			{
				save->StartBlock();
				if (PhysSaveEnvironment() && field.pField[i])
				{
					unsigned char record[kMaxRecord];
					int32 length = PhysSaveEnvironment()->SaveObject(field.pField[i], field.header.type, record,
						sizeof(record));
					if (length > kMaxRecord)
						length = 0;
					save->WriteInt(&length);
					if (length > 0)
						save->WriteData(record, length);
				}
				save->EndBlock();
			}
			save->EndBlock();
		}
	}

	void WriteSaveHeaders(ISave *save) override
	{
		const int16 version = PHYSICS_SAVE_VERSION;
		save->WriteShort(&version);
		const DataDescMap *map = PhysBlockHeader_t::BuildDataDescMap();
		save->WriteFields("PhysBlockHeader_t", &m_Header, map, map->fields, map->fieldCount);
	}

	void PostSave() override { m_SaveQueue.clear(); }

	void PreRestore() override
	{
#ifndef CLIENT_DLL
		gEntList.AddEntityListener(this);
#endif
		if (PhysSaveEnvironment())
			PhysSaveEnvironment()->PreRestore(0, nullptr, nullptr);
	}

	void ReadRestoreHeaders(IRestore *restore) override
	{
		int16 version = 0;
		restore->ReadShort(&version);
		m_bDoLoad = version == PHYSICS_SAVE_VERSION;
		m_Header = PhysBlockHeader_t{0, 0};
		const DataDescMap *map = PhysBlockHeader_t::BuildDataDescMap();
		restore->ReadFields("PhysBlockHeader_t", &m_Header, map, map->fields, map->fieldCount);
	}

	void Restore(IRestore *restore, bool createPlayers) override
	{
		if (!m_bDoLoad)
			return;
		if (PhysSaveEnvironment())
		{
			// The world object of the saved game (id 0) is this level's.
			void *oldWorld = nullptr;
			void *newWorld = PhysSaveWorldObject();
			PhysSaveEnvironment()->PreRestore(1, &oldWorld, &newWorld);
		}
		const DataDescMap *map = PhysObjectHeader_t::BuildDataDescMap();
		const std::vector<FieldDesc> &fields = HeaderFieldsRead();
		for (int i = 0; i < m_Header.nSaved; ++i)
		{
			PhysObjectHeader_t header = {};
			if (!restore->ReadFields("PhysObjectHeader_t", &header, map, fields.data(),
					static_cast<int>(fields.size())))
				break;
			restore->StartBlock();
			if (CBaseEntity *entity = OwnerOfHeader(header))
				RestoreEntityPhysics(restore, entity, header);
			restore->EndBlock();
		}
	}

	void PostRestore() override
	{
		if (PhysSaveEnvironment())
			PhysSaveEnvironment()->PostRestore();
		m_PendingRestores.clear();
#ifndef CLIENT_DLL
		gEntList.RemoveEntityListener(this);
#endif
	}

	// IPhysSaveRestoreManager
	// A box collide is the object's own copy: the box noted last at an
	// address is the one there now (a destroyed box's memory may hold the
	// next box).
	void NoteBoundingBox(const Vector &mins, const Vector &maxs, const CPhysCollide *model) override
	{
		if (model)
			m_Boxes[model] = {mins, maxs};
	}
	void AssociateModelCollide(IPhysicsObject *object, const CPhysCollide *model) override
	{
		m_ModelCollides[object] = model;
	}
	void AssociateModelIndex(IPhysicsObject *object, int modelIndex) override { m_ModelIndices[object] = modelIndex; }
	void ForgetModel(IPhysicsObject *object) override
	{
		if (m_ModelIndices.erase(object))
			return;
		auto collide = m_ModelCollides.find(object);
		if (collide == m_ModelCollides.end())
			return;
		// An object's box goes with it.
		m_Boxes.erase(collide->second);
		m_ModelCollides.erase(collide);
	}
	void ForgetAllModels() override
	{
		m_ModelIndices.clear();
		m_ModelCollides.clear();
		m_Boxes.clear();
	}

#ifndef CLIENT_DLL
	// IEntityListener
	void OnEntityDeleted(CBaseEntity *entity) override { m_PendingRestores.erase(entity); }
#endif

	void QueueSave(CBaseEntity *current, const FieldDesc *field, void **pointers, int kind)
	{
		CBaseEntity *entity = SavedOwner(current);
		if (!entity)
			return;
		const bool wanted = entity->WantsPhysicsSaved();
		QueuedField queued = MakeQueued(entity, field, pointers, kind, wanted ? field->elementCount : 0);
		queued.entityIndex = OwnerIndex(entity);
		if (wanted && kind == PIID_IPHYSICSOBJECT && pointers[0])
			DescribeShape(entity, static_cast<IPhysicsObject *>(pointers[0]), queued.header);
		m_SaveQueue.push_back(queued);
	}

	void QueueRestore(CBaseEntity *current, const FieldDesc *field, void **pointers, int kind)
	{
		CBaseEntity *entity = SavedOwner(current);
		if (!entity)
			return;
		QueuedField queued = MakeQueued(entity, field, pointers, kind, field->elementCount);
		m_PendingRestores[entity].push_back(queued);
		for (int i = 0; i < field->elementCount; ++i)
			pointers[i] = nullptr;
	}

private:
	static QueuedField MakeQueued(CBaseEntity *entity, const FieldDesc *field, void **pointers, int kind, int count)
	{
		QueuedField queued = {};
		queued.header.type = kind;
#ifdef CLIENT_DLL
		queued.header.hEntity = entity->GetEntityHandle();
#else
		queued.header.hEntity = entity;
#endif
		queued.header.fieldName = MakePooledString(field->fieldName);
		queued.header.nObjects = count;
		queued.pField = pointers;
		return queued;
	}

	void DescribeShape(CBaseEntity *entity, IPhysicsObject *object, PhysObjectHeader_t &header)
	{
		IModelInfo *models = PhysSaveModelInfo();
		auto model = m_ModelIndices.find(object);
		if (model != m_ModelIndices.end() && models)
		{
			header.modelName = MakePooledString(models->GetModelName(models->GetModel(model->second)));
			IPhysicsCollision *collision = PhysSaveCollisionModels();
			header.iCollide = collision ? collision->CollideIndex(object->GetCollisionModel()) : 0;
			return;
		}
		auto collide = m_ModelCollides.find(object);
		if (collide != m_ModelCollides.end())
		{
			auto box = m_Boxes.find(collide->second);
			if (box != m_Boxes.end())
			{
				header.bbox.mins = box->second.first;
				header.bbox.maxs = box->second.second;
				return;
			}
		}
		header.sphere.radius = object->GetSphereRadius();
		if (header.sphere.radius == 0.0f)
			DevMsg("Don't know how to save model for physics object (class \"%s\")\n", entity->GetClassname());
	}

	void RestoreEntityPhysics(IRestore *restore, CBaseEntity *entity, const PhysObjectHeader_t &header)
	{
		auto pending = m_PendingRestores.find(entity);
		if (pending == m_PendingRestores.end())
			return;
		if (!entity->WantsPhysicsSaved() || header.nObjects <= 0)
		{
			// The owner makes its physics itself (a client entity makes none
			// here).
#ifndef CLIENT_DLL
			entity->BuildPhysicsObject();
#endif
			return;
		}
		QueuedField *field = nullptr;
		for (QueuedField &queued : pending->second)
		{
			if (queued.header.fieldName == header.fieldName)
			{
				field = &queued;
				break;
			}
		}
		if (!field)
			return;
		const int count = std::min({field->header.nObjects, header.nObjects, kMaxFieldObjects});
		if (header.type == PIID_IPHYSICSOBJECT && count == 1)
		{
			RecreateObject(restore, entity, header, *field);
			return;
		}
		for (int i = 0; i < count; ++i)
		{
			restore->StartBlock();
			PhysRestoreObjectParams params = {nullptr, entity, ""};
			RestoreInto(restore, header.type, &field->pField[i], params);
			restore->EndBlock();
		}
	}

	// Reads one engine record of the current block and has the environment
	// make its object in the slot.
	static void RestoreInto(IRestore *restore, int kind, void **slot, const PhysRestoreObjectParams &params)
	{
		int32 length = 0;
		if (restore->ReadInt(&length, 1, 0) <= 0 || length <= 0 || length > kMaxRecord)
			return;
		unsigned char record[kMaxRecord];
		if (restore->ReadData(record, length, 0) <= 0 || !PhysSaveEnvironment())
			return;
		*slot = PhysSaveEnvironment()->RestoreObject(kind, record, length, params);
	}

	void RecreateObject(IRestore *restore, CBaseEntity *entity, const PhysObjectHeader_t &header, QueuedField &field)
	{
		restore->StartBlock();
		const CPhysCollide *model = nullptr;
		CPhysCollide *box = nullptr;
		int modelIndex = -1;
		const char *modelName = header.modelName ? static_cast<const char *>(header.modelName) : "";
		IModelInfo *models = PhysSaveModelInfo();
		IPhysicsCollision *collision = PhysSaveCollisionModels();
		if (modelName[0])
		{
			modelIndex = entity->GetModelNumber() > 0 ? entity->GetModelNumber()
													  : (models ? models->GetModelIndex(modelName) : -1);
			const PhysCollideSet *collide =
				modelIndex >= 0 && models ? models->GetCollisionModelSet(modelIndex) : nullptr;
			model = collide && header.iCollide >= 0 && header.iCollide < collide->solidCount
				? collide->solids[header.iCollide]
				: nullptr;
			if (!model)
			{
				DevMsg("Failed to reestablish collision model for object\n");
				restore->EndBlock();
				return;
			}
		}
		else if (header.bbox.mins != Vector(0.0f, 0.0f, 0.0f) || header.bbox.maxs != Vector(0.0f, 0.0f, 0.0f))
		{
			box = collision ? collision->BBoxToCollide(header.bbox.mins, header.bbox.maxs) : nullptr;
			model = box;
		}
		else if (header.sphere.radius != 0.0f)
		{
			// The engine makes the sphere again from its own record.
			if (!field.pField[0] && PhysSaveEnvironment())
				RestoreInto(restore, header.type, &field.pField[0], PhysRestoreObjectParams{nullptr, entity, ""});
			restore->EndBlock();
			return;
		}
		if (!model)
		{
			DevMsg("Failed to reestablish collision model for object\n");
			restore->EndBlock();
			return;
		}
		if (field.pField[0])
		{
			DevMsg("Physics object pointer unexpectedly non-null before restore. Should be creating physics object in "
				   "CreatePhysics()?\n");
		}
		else
		{
			RestoreInto(restore, header.type, &field.pField[0], PhysRestoreObjectParams{model, entity, modelName});
			auto *object = static_cast<IPhysicsObject *>(field.pField[0]);
			if (!object)
				DevMsg("Failed to restore physics object\n");
			else if (box)
			{
				// The object holds its own copy of the box; the record stays
				// the box's for the next save.
				NoteBoundingBox(header.bbox.mins, header.bbox.maxs, object->GetCollisionModel());
				AssociateModelCollide(object, object->GetCollisionModel());
			}
			else
				AssociateModelIndex(object, modelIndex);
		}
		if (box)
			collision->DestroyCollide(box);
		restore->EndBlock();
	}

	std::vector<QueuedField> m_SaveQueue;
	std::map<CBaseEntity *, std::vector<QueuedField>> m_PendingRestores;
	std::map<const IPhysicsObject *, int> m_ModelIndices;
	std::map<const IPhysicsObject *, const CPhysCollide *> m_ModelCollides;
	std::map<const CPhysCollide *, std::pair<Vector, Vector>> m_Boxes;
	PhysBlockHeader_t m_Header = {0, 0};
	bool m_bDoLoad = false;
};

CPhysSaveRestoreBlockHandler g_PhysSaveRestoreHandler;

// The operations of a field of one kind: they queue the field with the
// handler and read or write nothing themselves.
class CPhysObjSaveRestoreOps final : public CDefSaveRestoreOps
{
public:
	void Save(const SaveRestoreFieldInfo &info, ISave *save) override
	{
		SaveRestoreGameInfo *game = save->GetGameSaveRestoreInfo();
		if (m_nKind != PIID_UNKNOWN && game)
			g_PhysSaveRestoreHandler.QueueSave(game->pCurrentEntity, info.pTypeDesc, static_cast<void **>(info.pField),
				m_nKind);
	}
	void Restore(const SaveRestoreFieldInfo &info, IRestore *restore) override
	{
		SaveRestoreGameInfo *game = restore->GetGameSaveRestoreInfo();
		if (m_nKind != PIID_UNKNOWN && game)
			g_PhysSaveRestoreHandler.QueueRestore(game->pCurrentEntity, info.pTypeDesc,
				static_cast<void **>(info.pField), m_nKind);
	}
	bool IsEmpty(const SaveRestoreFieldInfo &info) override
	{
		void **pointers = static_cast<void **>(info.pField);
		for (int i = 0; i < info.pTypeDesc->elementCount; ++i)
		{
			if (pointers[i])
				return false;
		}
		return true;
	}
	void MakeEmpty(const SaveRestoreFieldInfo &info) override
	{
		void **pointers = static_cast<void **>(info.pField);
		for (int i = 0; i < info.pTypeDesc->elementCount; ++i)
			pointers[i] = nullptr;
	}

	int m_nKind = -1;
};

CPhysObjSaveRestoreOps s_PhysObjOps[PIID_NUM_TYPES];
} // namespace

IPhysSaveRestoreManager *g_pPhysSaveRestoreManager = &g_PhysSaveRestoreHandler;

ISaveRestoreOps *PhysObjSaveRestoreOpsFor(int kind)
{
	if (s_PhysObjOps[0].m_nKind < 0)
	{
		for (int i = 0; i < PIID_NUM_TYPES; ++i)
			s_PhysObjOps[i].m_nKind = i;
	}
	if (kind < 0 || kind >= PIID_NUM_TYPES)
		kind = PIID_UNKNOWN;
	return &s_PhysObjOps[kind];
}

ISaveRestoreBlockHandler *GetPhysSaveRestoreBlockHandler()
{
	return &g_PhysSaveRestoreHandler;
}
