/*
 * Receives a named client effect from the network, plays it, writes it to the tool recording and
 * plays such recordings back. Static construction builds the receive tables, an incoming message
 * fills the single g_TEEffectDispatch, and its PostDataUpdate turns the name index into a string.
 * Network messages and replays both end in PlayDispatchedEffect, which runs the effect before
 * posting the kind 2 record. The live record holds a surface index and an entity handle, while the
 * recording carries a surface name and an entity index.
 */
#include "client/effects/teeffectdispatch.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "client/core/cliententitylist.h"
#include "client/core/entity/baseentity.h"
#include "client/core/entity/receiveproxies.h"
#include "client/core/hlclient.h"
#include "client/core/receivetable.h"
#include "client/effects/clienteffects.h"
#include "client/effects/tempentreplay.h"
#include "client/physics/clientphysics.h"
#include "engine/basehandle.h"
#include "engine/inetworkstringtable.h"
#include "engine/iphysicssurfaceprops.h"
#include "game/clientclass.h"
#include "tier1/keyvalues.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// Offsets are relative to CEffectParams, not to the temp entity; the "m_EffectData" table prop
// adds the position of the record inside C_TEEffectDispatch.
#define EFFECT_DATA_OFFSET(field) static_cast<int>(offsetof(CEffectParams, field))

// "entindex": an entity index received as that slot's handle; a negative
// index (or one beyond the entity list) is no entity.
void ReceiveProxyEffectEntity(const ReceiveProxyData *data, void *, void *out)
{
	const int index = data->m_Value.m_Int;
	int32 handle = -1;
	if (index >= 0 && index < NUM_ENT_ENTRIES)
	{
		// The handle takes the serial number the slot has at the moment of receipt, so the index
		// is bound to the entity known then. Without an entity list the serial number is 0.
		const EntitySlot *slot = g_pEntityList ? g_pEntityList->GetEntry(index) : nullptr;
		handle = static_cast<int32>(CBaseHandle(index, slot ? slot->m_SerialNumber : 0).ToInt());
	}
	*static_cast<int32 *>(out) = handle;
}

// The sizes count the placeholder in front: 21 entries for 20 received props here, and 3 entries
// for 2 props in the dispatch table. A new prop needs a larger array, since the constructor fills
// them through n++ and m++ without a bounds check.
ReceiveProp s_EffectDataProps[21];
ReceivePropTable s_EffectDataTable;
ReceiveProp s_DispatchProps[3];
ReceivePropTable s_DispatchTable;

// Fills both tables during static construction. The object is declared after the arrays and tables
// it writes to, so those are initialised first.
struct EffectDispatchTables
{
	EffectDispatchTables()
	{
		ReceiveProp *p = s_EffectDataProps;
		int n = 0;
		// Entry 0 is a placeholder that is left out of the table: Setup below gets p + 1 and n -
		// 1.
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropFloat(p[n++], "m_vOrigin[0]", EFFECT_DATA_OFFSET(m_vOrigin.x), 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropFloat(p[n++], "m_vOrigin[1]", EFFECT_DATA_OFFSET(m_vOrigin.y), 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropFloat(p[n++], "m_vOrigin[2]", EFFECT_DATA_OFFSET(m_vOrigin.z), 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropFloat(p[n++], "m_vStart[0]", EFFECT_DATA_OFFSET(m_vStart.x), 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropFloat(p[n++], "m_vStart[1]", EFFECT_DATA_OFFSET(m_vStart.y), 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropFloat(p[n++], "m_vStart[2]", EFFECT_DATA_OFFSET(m_vStart.z), 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropVector(p[n++], "m_vAngles", EFFECT_DATA_OFFSET(m_vAngles), 12, 0, ReceiveProxy_VectorToVector);
		MakeReceivePropVector(p[n++], "m_vNormal", EFFECT_DATA_OFFSET(m_vNormal), 12, 0, ReceiveProxy_VectorToVector);
		MakeReceivePropInteger(p[n++], "m_fFlags", EFFECT_DATA_OFFSET(m_fFlags));
		MakeReceivePropFloat(p[n++], "m_flMagnitude", EFFECT_DATA_OFFSET(m_flMagnitude), 4, 0,
			ReceiveProxy_FloatToFloat);
		MakeReceivePropFloat(p[n++], "m_flScale", EFFECT_DATA_OFFSET(m_flScale), 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropInteger(p[n++], "m_nAttachmentIndex", EFFECT_DATA_OFFSET(m_nAttachmentIndex));
		// The field is 16 bits wide, hence the explicit size 2 and a 16-bit proxy in place of the
		// defaults.
		MakeReceivePropInteger(p[n++], "m_nSurfaceProp", EFFECT_DATA_OFFSET(m_nSurfaceProp), 2, 0,
			ReceiveProxyMinusOne16);
		MakeReceivePropInteger(p[n++], "m_iEffectName", EFFECT_DATA_OFFSET(m_iEffectName));
		MakeReceivePropInteger(p[n++], "m_nMaterial", EFFECT_DATA_OFFSET(m_nMaterial));
		MakeReceivePropInteger(p[n++], "m_nDamageType", EFFECT_DATA_OFFSET(m_nDamageType));
		MakeReceivePropInteger(p[n++], "m_nHitBox", EFFECT_DATA_OFFSET(m_nHitBox));
		// The wire carries an entity index but the field is a handle, so the proxy converts it on
		// arrival; code that reads m_hEntity must treat it as a handle.
		MakeReceivePropInteger(p[n++], "entindex", EFFECT_DATA_OFFSET(m_hEntity), 4, 0, ReceiveProxyEffectEntity);
		MakeReceivePropInteger(p[n++], "m_nColor", EFFECT_DATA_OFFSET(m_nColor), 1);
		MakeReceivePropFloat(p[n++], "m_flRadius", EFFECT_DATA_OFFSET(m_flRadius), 4, 0, ReceiveProxy_FloatToFloat);
		s_EffectDataTable.Setup(p + 1, n - 1, "DT_EffectData");

		ReceiveProp *d = s_DispatchProps;
		int m = 0;
		MakeReceivePropInteger(d[m++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(d[m++], "baseclass", 0, 0, C_BaseTempEntity::GetReceiveTable());
		// Nests the record's table at the offset of m_EffectData, which is what makes the
		// CEffectParams offsets above land in the right place.
		MakeReceivePropTable(d[m++], "m_EffectData", static_cast<int>(offsetof(C_TEEffectDispatch, m_EffectData)), 0,
			&s_EffectDataTable);
		s_DispatchTable.Setup(d + 1, m - 1, "DT_TEEffectDispatch");
	}
} s_EffectDispatchTables;

// The record's entity as an entity index; -1 when it names none.
int EntityIndexOf(int32 handle)
{
	// A handle that no longer resolves gives -1 just like the empty handle, so a recording does
	// not name an entity that is gone.
	const CBaseHandle entity(static_cast<uint32>(handle));
	return handle != -1 && ResolveClientHandle(entity) ? entity.GetEntryIndex() : -1;
}

// Falls back to an empty string, because the result goes to a %s format and to WriteString.
const char *SurfacePropertyName(int surfaceProp)
{
	const char *name = physprops ? physprops->GetPropName(surfaceProp) : nullptr;
	return name ? name : "";
}

void PostDispatchRecord(const char *effectName, const CEffectParams &params)
{
	// The flag is the top bit of a signed field, so the test is made on the unsigned value. It
	// comes first, before any name is looked up or formatted.
	if (static_cast<uint32>(params.m_fFlags) & EFFECT_FLAG_UNRECORDED)
		return;
	const char *surface = SurfacePropertyName(params.m_nSurfaceProp);
	char name[1024];
	// The display name is cut to 1023 characters when the effect and surface names are too long;
	// "effectname" and "surfaceprop" below still get the full strings.
	std::snprintf(name, sizeof(name), "TE_DispatchEffect %s %s", effectName, surface);
	KeyValues *record = BeginTempEntityRecord(2, name);
	if (!record)
		return;
	WriteTempEntityVector(record, "origin", params.m_vOrigin);
	WriteTempEntityVector(record, "start", params.m_vStart);
	WriteTempEntityVector(record, "normal", params.m_vNormal);
	WriteTempEntityVector(record, "angles", Vector(params.m_vAngles.x, params.m_vAngles.y, params.m_vAngles.z));
	record->WriteInt("flags", params.m_fFlags);
	record->WriteFloat("scale", params.m_flScale);
	record->WriteFloat("magnitude", params.m_flMagnitude);
	record->WriteFloat("radius", params.m_flRadius);
	record->WriteString("surfaceprop", surface);
	record->WriteInt("color", params.m_nColor);
	record->WriteInt("damagetype", params.m_nDamageType);
	record->WriteInt("hitbox", params.m_nHitBox);
	record->WriteString("effectname", effectName);
	record->WriteInt("attachmentindex", params.m_nAttachmentIndex);
	// The pointer value is the entity index itself, not an address, and must not be dereferenced.
	record->WritePointer("entindex", reinterpret_cast<void *>(static_cast<intptr_t>(EntityIndexOf(params.m_hEntity))));
	PostTempEntityRecord(record);
}

// The writer takes one name per vector, while reading uses one key per component, such as
// "originx", "originy" and "originz". Missing components take ReadFloat's default.
Vector ReadVector(KeyValues *record, const char *x, const char *y, const char *z)
{
	return Vector(record->ReadFloat(x), record->ReadFloat(y), record->ReadFloat(z));
}

// Kind 2: the record read back from a fresh one and dispatched.
void ReplayDispatchEffect(KeyValues *record, IRecipientFilter &)
{
	CEffectParams params;
	params.m_vOrigin = ReadVector(record, "originx", "originy", "originz");
	params.m_vStart = ReadVector(record, "startx", "starty", "startz");
	params.m_vNormal = ReadVector(record, "normalx", "normaly", "normalz");
	params.m_vAngles = QAngle(record->ReadFloat("anglesx"), record->ReadFloat("anglesy"), record->ReadFloat("anglesz"));
	params.m_fFlags = record->ReadInt("flags");
	params.m_flScale = record->ReadFloat("scale");
	params.m_flMagnitude = record->ReadFloat("magnitude");
	params.m_flRadius = record->ReadFloat("radius");
	const char *surface = record->ReadString("surfaceprop", "");
	// The surface was recorded by name, so its index is looked up again here; without the physics
	// surface list it becomes -1.
	params.m_nSurfaceProp = static_cast<int16>(physprops ? physprops->GetSurfaceIndex(surface) : -1);
	params.m_nDamageType = record->ReadInt("damagetype");
	params.m_nHitBox = record->ReadInt("hitbox");
	params.m_nColor = static_cast<uint8>(record->ReadInt("color"));
	params.m_nAttachmentIndex = record->ReadInt("attachmentindex");
	// Without "entindex", the world's handle when an entity holds slot 0.
	int32 world = -1;
	if (g_pEntityList)
	{
		const EntitySlot *slot = g_pEntityList->GetEntry(0);
		if (slot->m_pEntity)
			world = static_cast<int32>(CBaseHandle(0, slot->m_SerialNumber).ToInt());
	}
	params.m_hEntity = static_cast<int32>(reinterpret_cast<intptr_t>(
		record->ReadPointer("entindex", reinterpret_cast<void *>(static_cast<intptr_t>(world)))));
	// Replaying goes through the same path as a received effect, so it posts a new record if
	// recording is on at that time.
	PlayDispatchedEffect(record->ReadString("effectname", ""), params);
}
// The kind must match the 2 given to BeginTempEntityRecord in PostDispatchRecord.
CTempEntityReplayRegistration s_DispatchEffectReplay(2, ReplayDispatchEffect);
} // namespace

// One object receives all messages of this class, so its data holds until the next message
// overwrites it and should not be kept by reference.
C_TEEffectDispatch g_TEEffectDispatch;
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEEffectDispatch, "CTEEffectDispatch", g_TEEffectDispatch, &s_DispatchTable)

ReceivePropTable *C_TEEffectDispatch::GetReceiveTable()
{
	return &s_DispatchTable;
}

ReceivePropTable *C_TEEffectDispatch::GetEffectDataTable()
{
	return &s_EffectDataTable;
}

// Runs once the props are in m_EffectData. A missing string table and an index without a string
// both leave the name null, and then nothing is played or recorded.
void C_TEEffectDispatch::PostDataUpdate(int)
{
	const char *name = g_pStringTableEffectDispatch
		? g_pStringTableEffectDispatch->GetString(m_EffectData.m_iEffectName) : nullptr;
	if (name)
		PlayDispatchedEffect(name, m_EffectData);
}

void PlayDispatchedEffect(const char *effectName, const CEffectParams &params)
{
	if (!effectName)
		return;
	// The effect is played even when it is marked unrecorded; that flag affects the record alone.
	DispatchEffect(effectName, params);
	PostDispatchRecord(effectName, params);
}
