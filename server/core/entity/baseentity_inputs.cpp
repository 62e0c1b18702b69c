// CBaseEntity: the core inputs, input delivery through the description, and
// line of sight.
#include <cstring>

#include "engine/ienginetrace.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "server/effects/effectdispatch.h"
#include "server/player/basecombatcharacter.h"
#include "tier0/dbg.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"

// Delivers named inputs to an entity, holds the core handlers those inputs reach, and tests
// visibility from the entity's eyes. ReceiveInput finds the input in the data description,
// converts the value to the declared type, then either calls the entry's handler with an
// inputdata_t or writes the field directly. Several handlers still check the value's type and fall
// back to a default, so they also cope with an unconverted value. The kill inputs share one
// removal routine that settles the owner first. Both sight tests trace from the eye point and pick
// their trace by ai_LOS_mode.
ConVar ai_LOS_mode("ai_LOS_mode", "0", FCVAR_REPLICATED);

ConVar ent_messages_draw("ent_messages_draw", "0", FCVAR_CHEAT, "Visualizes all entity input/output activity.");

namespace
{
// The value's text: a string value itself (empty for none), else its text form.
const char *InputText(const variant_t &value)
{
	if (value.FieldType() == FIELD_STRING)
		return value.String() ? value.String() : "";
	return value.ToText();
}
} // namespace

// ---------------------------------------------------------------------------
// Input delivery.

bool CBaseEntity::ReceiveInput(const char *inputName, CBaseEntity *activator, CBaseEntity *caller, variant_t value,
	int outputID)
{
	if (!inputName)
		inputName = "";

	if (ent_messages_draw.GetInt() != 0)
	{
		const Vector &origin = CurrentAbsOrigin();
		// Only the line and the red box need a caller; the receiver's name and green box are drawn
		// either way.
		if (caller)
		{
			const Vector &from = caller->CurrentAbsOrigin();
			DebugDraw::Line(from, origin, 255, 255, 255, false, 3.0f);
			DebugDraw::Box(from, Vector(-4, -4, -4), Vector(4, 4, 4), 255, 0, 0, 0, 3.0f);
		}
		DebugDraw::Text(origin, inputName, false, 3.0f);
		DebugDraw::Box(origin, Vector(-4, -4, -4), Vector(4, 4, 4), 0, 255, 0, 0, 3.0f);
	}

	// The first input entry of that name, own class first.
	const FieldDesc *entry = FindFieldByExternalName(GetDataDescription(), inputName, FDESC_INPUT);
	const char *label = m_iName ? m_iName : GetClassname();
	if (!entry)
	{
		DevMsg(2, "unhandled input: (%s) -> (%s,%s)\n", inputName, GetClassname(), label);
		return false;
	}

	char trace[256];
	// Taken before the conversion below, so the trace shows the value as it was sent.
	const char *valueText = InputText(value);
	float now = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	if (caller)
	{
		V_FormatToBuffer(trace, sizeof(trace), "(%0.2f) input %s: %s.%s(%s)\n", static_cast<double>(now),
			caller->GetEntityName(), label, inputName, valueText);
	}
	else
	{
		V_FormatToBuffer(trace, sizeof(trace), "(%0.2f) input <NULL>: %s.%s(%s)\n", static_cast<double>(now), label,
			inputName, valueText);
	}
	// The finished text goes in as an argument, not as the format, so a percent sign in a name or
	// value prints literally.
	DevMsg(2, "%s", trace);

	// The message history records the input as it came, also one whose
	// value then fails to convert.
	if (m_debugOverlays & OVERLAY_MESSAGE_BIT)
		LogInputMessage(inputName, caller, value);

	// The value takes the type the input declares; an empty value reaches a
	// string input as it is.
	if (value.FieldType() != entry->fieldType &&
		!(value.FieldType() == FIELD_VOID && entry->fieldType == FIELD_STRING))
	{
		// This converts the by-value parameter, so the sender's variant stays as it was. An empty
		// value sent to an integer input also comes through here; only string inputs skip the
		// conversion for it.
		if (!value.ConvertTo(static_cast<fieldtype_t>(entry->fieldType)))
		{
			Warning("!! ERROR: bad input/output link:\n!! %s(%s,%s) doesn't match type from %s(%s)\n",
				GetClassname(), label, inputName, caller ? caller->GetClassname() : "<null>",
				caller ? caller->GetEntityName() : "<null>");
			return false;
		}
	}

	// A handler takes precedence over FDESC_KEY: an entry with both only gets the call, and any
	// field write or network marking is then up to the handler.
	if (entry->function)
	{
		inputdata_t data;
		data.pActivator = activator;
		data.pCaller = caller;
		data.value = value;
		data.nOutputID = outputID;
		(this->*BasePtrToInputFunc(entry->function))(data);
		// No member is touched after the handler returns, which matters for handlers such as
		// InputKill that remove this entity.
		return true;
	}
	if (entry->flags & FDESC_KEY)
	{
		// An input that sets its field directly: the whole entity counts as
		// changed for networking.
		value.CopyToField(reinterpret_cast<char *>(this) + entry->fieldOffset);
		MarkEdictChanged();
	}
	// True means the input was found and its value accepted, even if the entry has neither a
	// handler nor FDESC_KEY and nothing was done.
	return true;
}

// ---------------------------------------------------------------------------
// Core inputs.

void CBaseEntity::InputSetTeam(inputdata_t &data)
{
	ChangeTeam(data.value.FieldType() == FIELD_INTEGER ? data.value.Int() : 0);
}

// The owner is notified while the entity still exists and is still linked to it; the link is cut
// only then, and removal comes last. The entity must not be null.
void CBaseEntity::KillEntity(CBaseEntity *entity)
{
	if (CBaseEntity *owner = entity->OwnerEntity())
	{
		owner->NoticeEntityDeath(entity);
		entity->AssignOwner(nullptr);
	}
	UTIL_RemoveEntity(entity);
}

// Removes depth first, children before their parent. If A has children B and C, and B has child D,
// the order is D, B, C, A.
void CBaseEntity::KillHierarchyOf(CBaseEntity *entity)
{
	CBaseEntity *child = entity->FirstMoveChild();
	while (child)
	{
		// The next sibling is read first, because removing the child may take it out of the peer
		// list.
		CBaseEntity *next = child->NextMovePeer();
		KillHierarchyOf(child);
		child = next;
	}
	KillEntity(entity);
}

void CBaseEntity::InputKill(inputdata_t &data)
{
	KillEntity(this);
}

void CBaseEntity::InputKillHierarchy(inputdata_t &data)
{
	KillHierarchyOf(this);
}

void CBaseEntity::InputUse(inputdata_t &data)
{
	// The output id is the identity stamp of the connection, not a use type:
	// an input "Use" toggles, as map logic expects.
	ReceiveUse(data.pActivator, data.pCaller, USE_TOGGLE, 0.0f);
}

void CBaseEntity::InputClearParent(inputdata_t &data)
{
	AttachToParent(nullptr, -1);
}

void CBaseEntity::InputSetDamageFilter(inputdata_t &data)
{
	// The name is resolved once, here, so this input does not pick up a filter entity that gets
	// the name later. A value that is not a string clears both the name and the handle.
	m_iszDamageFilterName = data.value.FieldType() == FIELD_STRING ? data.value.String() : nullptr;
	if (m_iszDamageFilterName)
		m_hDamageFilter = gEntList.FindEntityNamed(nullptr, m_iszDamageFilterName);
	else
		m_hDamageFilter.Term();
}

void CBaseEntity::InputDispatchEffect(inputdata_t &data)
{
	const char *text = InputText(data.value);
	if (!text || !text[0])
		return;
	CEffectParams effect;
	QAngle angles;
	// Needs the text with its leading number intact, so it must run before the digits are skipped.
	// With "2Sparks" the position comes from the whole text, while the effect dispatched is
	// "Sparks".
	GetInputEffectPosition(text, effect.m_vOrigin, angles);
	effect.m_vStart = effect.m_vOrigin;
	AnglesToForward(angles, effect.m_vNormal);
	effect.m_nEntIndex = EntityIndex();
	// A leading attachment number is not part of the effect's name.
	while (*text >= '0' && *text <= '9')
		++text;
	DispatchEffectToClients(text, effect);
}

void CBaseEntity::InputDispatchResponse(inputdata_t &data)
{
	DispatchConceptResponse(InputText(data.value));
}

void CBaseEntity::InputDisableShadow(inputdata_t &data)
{
	AddEffectFlags(EF_NOSHADOW);
}

void CBaseEntity::InputEnableShadow(inputdata_t &data)
{
	AndEffects(~EF_NOSHADOW);
	// While the owned counter is nonzero, the transmit state is left as it stands.
	if (m_nTransmitStateOwnedCounter == 0)
		RecomputeTransmitState();
}

void CBaseEntity::ClearEffectBit8()
{
	AndEffects(~EF_NOINTERP);
	if (m_nTransmitStateOwnedCounter == 0)
		RecomputeTransmitState();
}

void CBaseEntity::InputAddOutput(inputdata_t &data)
{
	// "<output name> <connection>", the connection's fields separated by
	// ',' or ':'.
	char text[260];
	// Works on a copy because the parsing below writes into the text; anything beyond the buffer
	// is cut off.
	V_CopyString(text, InputText(data.value), sizeof(text));

	char *blank = strchr(text, ' ');
	if (!blank)
	{
		Warning("AddOutput input fired with bad string. Format: <output name> <targetname>,<inputname>,<parameter>,"
				"<delay>,<max times to fire (-1 == infinite)>\n");
		return;
	}
	*blank = '\0';
	// Every colon after the first blank is replaced, so a parameter cannot contain one. "OnUser1
	// door:Open::2:1" becomes the key "OnUser1" with the value "door,Open,,2,1".
	for (char *c = blank + 1; *c; c++)
	{
		if (*c == ':')
			*c = ',';
	}
	ApplyKeyValue(text, blank + 1);
}

void CBaseEntity::InputFireUser1(inputdata_t &data)
{
	// The original activator is passed on, but this entity becomes the caller. The input's own
	// value is dropped.
	m_OnUser1.FireWithoutValue(data.pActivator, this, 0.0f);
}

void CBaseEntity::InputFireUser2(inputdata_t &data)
{
	m_OnUser2.FireWithoutValue(data.pActivator, this, 0.0f);
}

void CBaseEntity::InputFireUser3(inputdata_t &data)
{
	m_OnUser3.FireWithoutValue(data.pActivator, this, 0.0f);
}

void CBaseEntity::InputFireUser4(inputdata_t &data)
{
	m_OnUser4.FireWithoutValue(data.pActivator, this, 0.0f);
}

void CBaseEntity::InputAlpha(inputdata_t &data)
{
	// Clamping comes before the narrowing to uint8, which would otherwise wrap: 300 would become
	// 44 and -1 would become 255.
	int alpha = data.value.FieldType() == FIELD_INTEGER ? data.value.Int() : 0;
	if (alpha < 0)
		alpha = 0;
	else if (alpha > 255)
		alpha = 255;
	SetRenderAlpha(static_cast<uint8>(alpha));
}

void CBaseEntity::InputAlternativeSorting(inputdata_t &data)
{
	StoreAlternateSorting(data.value.FieldType() == FIELD_BOOLEAN ? data.value.Bool() : false);
}

void CBaseEntity::InputColor(inputdata_t &data)
{
	// Only red, green and blue are used; the colour's alpha is ignored, as opacity has its own
	// input.
	color32 colour = data.value.Color32();
	StoreRenderColor(colour.r, colour.g, colour.b);
}

void CBaseEntity::InputEnableDamageForces(inputdata_t &data)
{
	// The flag has the negative sense, so enabling the forces clears it.
	m_iEFlags &= ~EFL_NO_DAMAGE_FORCES;
}

void CBaseEntity::InputDisableDamageForces(inputdata_t &data)
{
	m_iEFlags |= EFL_NO_DAMAGE_FORCES;
}

// ---------------------------------------------------------------------------
// Line of sight.

bool CBaseEntity::CanSeeEntity(CBaseEntity *other, int mask, CBaseEntity **blocker)
{
	// This early exit leaves *blocker unwritten, as does every true result, so callers should
	// initialise it themselves.
	if (other->m_fFlags & FL_NOTARGET)
		return false;

	CTraceResult trace;
	Vector start = GetEyePoint();
	Vector end = other->GetEyePoint();
	if (ai_LOS_mode.GetInt() != 0)
	{
		UTIL_TraceLineIgnore(start, end, static_cast<unsigned int>(mask), this, COLLISION_GROUP_NONE, &trace);
	}
	else
	{
		// The filter is also given the target. Only an exact MASK_BLOCKLOS is widened to include
		// NPCs; any other mask is traced as passed.
		CTraceFilterLOS filter(this, COLLISION_GROUP_NONE, other);
		if (mask == MASK_BLOCKLOS)
			mask = MASK_BLOCKLOS_AND_NPCS;
		UTIL_TraceLineFilter(start, end, static_cast<unsigned int>(mask), &filter, &trace);
	}

	// Hitting the target itself counts as seeing it, since its own body can stop the trace short
	// of its eyes. A full-length trace that began inside something solid does not count as clear.
	if ((trace.m_flFraction == 1.0f && !trace.m_bStartSolid) || trace.m_pEnt == other)
		return true;
	// A player is seen through the vehicle it sits in.
	if (trace.m_pEnt && other->IsPlayerClass())
	{
		CBaseCombatCharacter *character = other->AsCombatCharacter();
		if (character && character->VehicleEntity() == trace.m_pEnt)
			return true;
	}
	if (blocker)
		*blocker = trace.m_pEnt;
	return false;
}

bool CBaseEntity::CanSeePoint(const Vector &point, int mask, CBaseEntity **blocker)
{
	CTraceResult trace;
	Vector start = GetEyePoint();
	if (ai_LOS_mode.GetInt() != 0)
	{
		UTIL_TraceLineIgnore(start, point, static_cast<unsigned int>(mask), this, COLLISION_GROUP_NONE, &trace);
	}
	else
	{
		// A bare point has no target entity to give the filter, so only an unobstructed trace
		// counts as seen below.
		CTraceFilterLOS filter(this, COLLISION_GROUP_NONE, nullptr);
		UTIL_TraceLineFilter(start, point, MASK_BLOCKLOS_AND_NPCS, &filter, &trace);
	}

	if (trace.m_flFraction == 1.0f)
		return true;
	if (blocker)
		*blocker = trace.m_pEnt;
	return false;
}
