// vgui::SettingKey: a control-settings key name whose key-value symbol is
// found once, so that reading it from a record finds the record's child by
// symbol instead of looking the name up in the symbol table every time.
// It answers what record->LookupKey(name) answers: a key the record lacks
// is looked for by name in its chained key, when it has one.
#pragma once

#include "tier1/keyvalues.h"
#include "vstdlib/ikeyvaluessystem.h"

namespace vgui
{
class SettingKey
{
public:
	explicit constexpr SettingKey(const char *name) : m_pName(name) {}

	KeyValues *In(KeyValues *record) const
	{
		// The name joins the symbol table once, as a key of that name would.
		if (m_Symbol == INVALID_KEY_SYMBOL)
			m_Symbol = KeyValuesSystem()->GetSymbolForString(m_pName, true);
		if (KeyValues *found = record->FindChildBySymbol(m_Symbol))
			return found;
		return record->GetChainedKey() ? record->LookupKey(m_pName) : nullptr;
	}
	int ReadInt(KeyValues *record, int defaultValue) const
	{
		KeyValues *key = In(record);
		return key ? key->ReadInt(nullptr, defaultValue) : defaultValue;
	}
	const char *ReadString(KeyValues *record, const char *defaultValue) const
	{
		KeyValues *key = In(record);
		return key ? key->ReadString(nullptr, defaultValue) : defaultValue;
	}

private:
	const char *m_pName;
	mutable HKeySymbol m_Symbol = INVALID_KEY_SYMBOL;
};
} // namespace vgui
