// C_TEEffectDispatch: a named client effect sent by the server (network
// class "CTEEffectDispatch", table "DT_TEEffectDispatch": the base temp
// entity's table and "m_EffectData", the record received through
// "DT_EffectData"). The record carries the effect's name as an index into
// the string table "EffectDispatch"; an index without a string plays
// nothing. Played effects post the tool record of kind 2 ("TE_DispatchEffect
// <effect> <surface property>") unless the record's flag 0x80000000 is set.
// Engine thread only.
#pragma once

#include "client/effects/basetempentity.h"
#include "game_shared/util/effectparams.h"

struct ReceivePropTable;

// The record flag of an effect that is never written to a tool record.
#define EFFECT_FLAG_UNRECORDED 0x80000000u

class C_TEEffectDispatch : public C_BaseTempEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_TEEffectDispatch"; }
	const char *GetNetworkClassName() override { return "C_TEEffectDispatch"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	// "DT_EffectData" on its own.
	static ReceivePropTable *GetEffectDataTable();

	// Looks the name up and plays the effect with the received record.
	void PostDataUpdate(int updateType) override;

	CEffectParams m_EffectData;
};

// The one receiver.
extern C_TEEffectDispatch g_TEEffectDispatch;

// Plays the named effect with the record, then posts its tool record (while
// the tools record and the record is not marked unrecorded).
void PlayDispatchedEffect(const char *effectName, const CEffectParams &params);
