// The client's saved games read back (the save machinery in the client's
// compilation). The first byte chooses:
//   bit 0x01: a level: two networked entities, a client-only one (with a
//     playing sound patch and two queued commands, a vector of integers, a
//     vector of records and an array of pointers) and a client ragdoll are
//     saved through the client's block set (entities,
//     "Physics", "ViewEffects"); the rest of the input overwrites bytes of the saved
//     image (records of a 16-bit offset and a byte), or with bit 0x02
//     replaces its bodies, or with 0x04 cuts it short by the second byte; it
//     is read back as the host does (headers, restore indices, bodies),
//     positions landmark-relative with 0x08;
//   otherwise: the rest is a data area read as the field list of a record
//     with a field of every type the client saves, a vector of records and
//     a sound patch, then as the client's block set.
// Whatever the bytes: the reader stays inside the data, every entity the
// restore made is released with the level, and every sound patch and
// command the restore made goes back to its pool.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "client/animation/clientragdoll.h"
#include "client/core/classmap.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/core/hlclient.h"
#include "clientsaveimage.h"
#include "fakeengineclient.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/save/classptrsaverestoreops.h"
#include "game_shared/save/saverestoreblockset.h"
#include "game_shared/save/utlvectordataops.h"
#include "game_shared/sound/soundenvelope.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/recipientfilter.h"
#include "client/physics/ragdoll.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

namespace
{
#define Check(condition)                                                                                               \
	do                                                                                                                 \
	{                                                                                                                  \
		if (!(condition))                                                                                              \
		{                                                                                                              \
			fprintf(stderr, "fuzz_saverestore_client: %s\n", #condition);                                             \
			abort();                                                                                                   \
		}                                                                                                              \
	} while (0)

struct CFuzzElement
{
	int32 m_nValue = 0;
	Vector m_vecPosition{0.0f, 0.0f, 0.0f};
	DECLARE_DATADESC_MAP()
};

BEGIN_SIMPLE_DATADESC(CFuzzElement)
	DEFINE_FIELD(m_nValue, FIELD_INTEGER),
	DEFINE_FIELD(m_vecPosition, FIELD_POSITION_VECTOR),
END_DATADESC()

CUtlVectorDataOps<CFuzzElement> s_ElementOps;
CUtlVectorDataOps<int32, FIELD_INTEGER> s_IntegerOps;
CClassPtrSaveRestoreOps s_PointerOps;

class C_FuzzSavedProp : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;
	DECLARE_DATADESC()
	DECLARE_PREDICTION_DESC()
	// The owner of a sound patch destroys it.
	~C_FuzzSavedProp() override { CSoundEnvelopeController::Instance().DestroyPatch(m_pLoop); }
	const char *GetDeclaredClassName() override { return "C_FuzzSavedProp"; }
	int GetCapabilityFlags() const override { return FCAP_SAVE_NON_NETWORKABLE; }
	int32 m_nCharge = 0;
	float m_flExpires = 0.0f;
	CBaseHandle m_hOther;
	CSoundPatch *m_pLoop = nullptr;
	CUtlVector<int32> m_Counts;
	CUtlVector<CFuzzElement> m_Elements;
	// Saved only as being set or not: a restore clears them all.
	void *m_pTargets[4] = {};
};

BEGIN_DATADESC(C_FuzzSavedProp)
	DEFINE_FIELD(m_nCharge, FIELD_INTEGER),
	DEFINE_FIELD(m_flExpires, FIELD_TIME),
	DEFINE_FIELD(m_hOther, FIELD_EHANDLE),
	DEFINE_SOUNDPATCH(m_pLoop),
	DEFINE_CUSTOM_FIELD(m_Counts, &s_IntegerOps),
	DEFINE_CUSTOM_FIELD(m_Elements, &s_ElementOps),
	DEFINE_FIELD_FULL(m_pTargets, FIELD_CUSTOM, 4, FDESC_SAVE, nullptr, &s_PointerOps, nullptr, 0),
END_DATADESC()

BEGIN_PREDICTION_DESC(C_FuzzSavedProp)
END_PREDICTION_DESC()

CClassMapRegistration<C_FuzzSavedProp> s_FuzzSavedProp("fuzz_saved_prop", "C_FuzzSavedProp");


struct CFuzzRecord
{
	float m_flFloat;
	string_t m_iszString;
	Vector m_vecVector;
	Quaternion m_quatRotation;
	int32 m_iInteger[3];
	bool m_bBoolean[2];
	int16 m_iShort;
	char m_chCharacters[4];
	CFuzzElement m_Nested[2];
	C_BaseEntity *m_pEntity[2];
	CBaseHandle m_hHandle;
	ServerEdict *m_pEdict;
	float m_flTime[2];
	int32 m_nTick;
	string_t m_iszModelName;
	Matrix4x4 m_VMatrixWorld;
	Matrix3x4 m_Matrix3x4World;
	int32 m_nModelIndex;
	int32 m_nMaterialIndex;
	CUtlVector<CFuzzElement> m_Elements;
	CSoundPatch *m_pLoop = nullptr;
	DECLARE_DATADESC_MAP()
};

BEGIN_SIMPLE_DATADESC(CFuzzRecord)
	DEFINE_FIELD(m_flFloat, FIELD_FLOAT),
	DEFINE_FIELD(m_iszString, FIELD_STRING),
	DEFINE_FIELD(m_vecVector, FIELD_VECTOR),
	DEFINE_FIELD(m_quatRotation, FIELD_QUATERNION),
	DEFINE_ARRAY(m_iInteger, FIELD_INTEGER, 3),
	DEFINE_ARRAY(m_bBoolean, FIELD_BOOLEAN, 2),
	DEFINE_FIELD(m_iShort, FIELD_SHORT),
	DEFINE_ARRAY(m_chCharacters, FIELD_CHARACTER, 4),
	DEFINE_FIELD_FULL(m_Nested, FIELD_EMBEDDED, 2, FDESC_SAVE, nullptr, nullptr, CFuzzElement::BuildDataDescMap(),
		static_cast<int32>(sizeof(CFuzzElement))),
	DEFINE_ARRAY(m_pEntity, FIELD_CLASSPTR, 2),
	DEFINE_FIELD(m_hHandle, FIELD_EHANDLE),
	DEFINE_FIELD(m_pEdict, FIELD_EDICT),
	DEFINE_ARRAY(m_flTime, FIELD_TIME, 2),
	DEFINE_FIELD(m_nTick, FIELD_TICK),
	DEFINE_FIELD(m_iszModelName, FIELD_MODELNAME),
	DEFINE_FIELD(m_VMatrixWorld, FIELD_VMATRIX_WORLDSPACE),
	DEFINE_FIELD(m_Matrix3x4World, FIELD_MATRIX3X4_WORLDSPACE),
	DEFINE_FIELD(m_nModelIndex, FIELD_MODELINDEX),
	DEFINE_FIELD(m_nMaterialIndex, FIELD_MATERIALINDEX),
	DEFINE_CUSTOM_FIELD(m_Elements, &s_ElementOps),
	DEFINE_SOUNDPATCH(m_pLoop),
END_DATADESC()

struct CFuzzClient
{
	CFuzzClient()
	{
		engine = &m_Engine;
		gpGlobals = &m_Globals;
		m_Globals.m_flIntervalPerTick = 0.015f;
		m_Globals.m_flCurTime = 30.0f;
		SpewOutputFunc(QuietSpew);
		AddClientSaveRestoreBlockHandlers();
	}
	CFakeEngineClient m_Engine;
	CEngineGlobals m_Globals{};
};

CFuzzClient &Client()
{
	static CFuzzClient s_Client;
	return s_Client;
}

// Every patch the input's restore made is destroyed and the controller
// emptied: nothing of one input is left for the next.
void ForgetSoundPatches(const std::vector<CSoundPatch *> &patches)
{
	CSoundEnvelopeController &controller = CSoundEnvelopeController::Instance();
	for (CSoundPatch *patch : patches)
		controller.DestroyPatch(patch);
	controller.ResetAll();
	Check(controller.PlayingCount() == 0 && controller.QueuedCount() == 0);
	Check(CSoundEnvelopeController::LivePatchCount() == 0);
}

void FuzzLevel(const uint8_t *data, size_t size, uint8_t mode)
{
	std::vector<C_BaseEntity *> level;
	for (int index = 1; index <= 2; ++index)
	{
		C_BaseEntity *entity = new C_BaseEntity;
		entity->InitNetworkedEntity(index, 1);
		entity->SetAbsoluteOrigin(Vector(static_cast<float>(index), 2.0f, 3.0f));
		entity->m_fFlags = index;
		level.push_back(entity);
	}
	auto *prop = static_cast<C_FuzzSavedProp *>(CreateClientEntityByName("fuzz_saved_prop"));
	Check(prop && prop->InitClientSideEntity(nullptr, 0));
	prop->m_nCharge = 7;
	prop->m_flExpires = 31.0f;
	prop->m_hOther = level[0]->GetEntityHandle();
	for (int32 count : {3, 0, 12})
		prop->m_Counts.AddToTail(count);
	prop->m_Elements[prop->m_Elements.AddToTail()].m_nValue = 5;
	prop->m_pTargets[2] = prop;
	CLocalPlayerFilter nobody;
	CSoundEnvelopeController &controller = CSoundEnvelopeController::Instance();
	prop->m_pLoop = controller.CreatePatch(nobody, level[0]->GetEntityIndex(), CHAN_STATIC, "fuzz/loop.wav", 0.8f);
	controller.Play(prop->m_pLoop, 0.5f, 100.0f);
	controller.QueueCommand(prop->m_pLoop, 1.0f, SOUNDCTRL_CHANGE_VOLUME, 0.5f, 1.0f);
	controller.QueueCommand(prop->m_pLoop, 2.0f, SOUNDCTRL_CHANGE_PITCH, 0.0f, 120.0f);
	level.push_back(prop);
	// A client ragdoll of two elements, the second jointed to the first.
	auto *ragdoll = static_cast<C_ClientRagdoll *>(CreateClientEntityByName("client_ragdoll"));
	Check(ragdoll && ragdoll->InitClientSideEntity(nullptr, 0) && ragdoll->m_pRagdoll);
	RagdollRecord &elements = ragdoll->m_pRagdoll->Elements();
	elements.listCount = 2;
	elements.boneIndex[0] = 0;
	elements.boneIndex[1] = 3;
	elements.list[1].parentIndex = 0;
	elements.list[1].originParentSpace = Vector(0.0f, 0.0f, 6.0f);
	ragdoll->m_bFadeOut = true;
	level.push_back(ragdoll);

	// A data area of 64 KiB holds this level many times over; the default
	// (3 MiB, cleared on allocation) cost most of an input's time.
	ClientSaveImage image = SaveClientBlocks(64 * 1024);
	Check(!image.m_bFailed && image.m_nHeaderArea > 0);
	if (mode & 0x02)
	{
		image.m_Data.resize(static_cast<size_t>(image.m_nHeaderArea));
		image.m_Data.insert(image.m_Data.end(), data, data + size);
	}
	else
	{
		for (size_t at = 0; at + 3 <= size; at += 3)
		{
			const size_t offset = (static_cast<size_t>(data[at]) | static_cast<size_t>(data[at + 1]) << 8);
			if (offset < image.m_Data.size())
				image.m_Data[offset] = data[at + 2];
		}
	}
	if ((mode & 0x04) && size > 0)
		image.m_Data.resize(image.m_Data.size() > data[0] ? image.m_Data.size() - data[0] : 0);

	std::vector<entitytable_t> table;
	RestoreClientBlocks(image, (mode & 0x08) != 0, &table);
	// Entities the restore made are client-only ones; they go with the level.
	for (const entitytable_t &record : table)
	{
		C_BaseEntity *made = record.hEnt.IsValid() ? cl_entitylist->GetEntityFromHandle(record.hEnt) : nullptr;
		if (made && made->GetEntityIndex() == -1 && made != prop && made != ragdoll)
		{
			level.push_back(made);
			// A restored pointer array holds no pointer (they are saved only
			// as set or not), and no count sized a vector past one record.
			if (auto *restored = dynamic_cast<C_FuzzSavedProp *>(made))
			{
				for (void *target : restored->m_pTargets)
					Check(target == nullptr);
				Check(restored->m_Counts.Count() <= 65535 / 4);
			}
		}
	}
	// What the client does with restored entities once they are all read; a
	// restored ragdoll holds its elements to the set.
	for (C_BaseEntity *entity : level)
	{
		if (entity->GetEntityIndex() == -1)
			entity->UpdatePartitionEntry();
		if (auto *restored = dynamic_cast<C_ClientRagdoll *>(entity); restored && restored->m_pRagdoll)
		{
			const RagdollRecord &set = restored->m_pRagdoll->Elements();
			Check(set.listCount >= 0 && set.listCount <= RAGDOLL_MAX_ELEMENTS);
			for (int i = 0; i < set.listCount; ++i)
				Check(set.list[i].parentIndex >= -1 && set.list[i].parentIndex < set.listCount);
		}
	}
	RestoredEntities().RemoveAll();
	// The restore's commands run against the patches they were read for.
	Client().m_Globals.m_flCurTime += 5.0f;
	controller.UpdateAll();
	for (C_BaseEntity *entity : level)
		entity->ReleaseObject();
	Check(cl_entitylist->CountEntities(true) == 0);
	ForgetSoundPatches({});
}

void FuzzFieldList(const uint8_t *data, size_t size)
{
	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(size > 0 ? static_cast<int>(size) : 1);
	Check(buffer);
	if (size > 0)
		memcpy(buffer->m_pBaseData, data, size);
	buffer->m_nBufferSize = static_cast<int>(size);
	CFuzzRecord record;
	{
		CRestore restore(buffer);
		restore.ReadAll(&record, CFuzzRecord::BuildDataDescMap());
		Check(restore.GetReadPos() >= 0 && restore.GetReadPos() <= buffer->m_nBufferSize);
	}
	CSoundEnvelopeController::Instance().UpdateAll();
	ForgetSoundPatches({record.m_pLoop});
	buffer->m_nUsedSize = 0;
	buffer->m_pCurrentData = buffer->m_pBaseData;
	g_pGameSaveRestoreBlockSet->PreRestore();
	{
		CRestore restore(buffer);
		g_pGameSaveRestoreBlockSet->ReadRestoreHeaders(&restore);
		g_pGameSaveRestoreBlockSet->Restore(&restore, false);
		Check(restore.GetReadPos() >= 0 && restore.GetReadPos() <= buffer->m_nBufferSize);
	}
	g_pGameSaveRestoreBlockSet->PostRestore();
	RestoredEntities().RemoveAll();
	FreeClientSaveBuffer(buffer);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	Client();
	if (size == 0)
		return 0;
	const uint8_t mode = data[0];
	if (mode & 0x01)
		FuzzLevel(data + 1, size - 1, mode);
	else
		FuzzFieldList(data + 1, size - 1);
	return 0;
}
